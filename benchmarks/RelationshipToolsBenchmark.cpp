// The relationship tools on revenue pages of 25000 and 50000 accounts of the large synthetic
// municipality, every account unrelated first: the automatic relationship (its query apart from
// the work around it), a propagation from a rubric that begins the codes of a fifth of the page
// or more, and the import of a relationship file of four accounts in ten. Each walk reaches its rows through the page's
// order by account code, so the cost of a run should grow about as n log n: the figures at
// 50000 accounts against those at 25000 (goal: at most 2.2 times), and the automatic
// relationship's time outside its query against the query's own (goal: at most 25%).
//
// A bare walk over every row of the page is timed beside them as the baseline of each size.
//
// Usage: bench_relationship_tools [work folder]   (default: a temporary folder)

#include "builder/CodeLists.h"
#include "builder/EmbeddedDatabase.h"
#include "builder/FixtureDatabase.h"
#include "core/base/MessageService.h"
#include "core/dataset/DataPacket.h"
#include "core/db/ProductLogin.h"
#include "relationship/logic/CodeList.h"
#include "relationship/logic/ExportaImporta.h"
#include "relationship/logic/Propagacao.h"
#include "relationship/logic/RelacionamentoAutomatico.h"
#include "relationship/logic/RelacionarPages.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

using namespace siops;

namespace {

constexpr int kRepetitions = 7;

// The best of a few runs, in milliseconds; `prepare` runs untimed before each.
double bestOf(const std::function<void()>& prepare, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < kRepetitions; ++i) {
        prepare();
        QElapsedTimer clock;
        clock.start();
        work();
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    return best;
}

struct Figures {
    int accounts = 0;
    int derivedRows = 0;
    int propagatedRows = 0;
    int fileRows = 0;
    double bareWalk = 0;
    double query = 0;
    double automaticOutsideQuery = 0;
    double propagation = 0;
    double import = 0;
    double fileRead = 0;  // of the import: reading the file alone
};

// A relationship file with a code for `rows` of the page's accounts, spread over the page.
void writeRelationshipFile(DataSet& page, int rows, const QString& path)
{
    DataSet packet;
    packet.setFields({FieldDef::string("CONTA_SIOPS", 30), FieldDef::string("CODIGO", 30)});
    packet.createDataSet();
    const int step = std::max(1, page.recordCount() / rows);
    for (int row = 0, written = 0; row < page.recordCount() && written < rows; row += step, ++written) {
        packet.append();
        packet.setString("CONTA_SIOPS", "41112020000");
        packet.setValue("CODIGO", page.valueAt(row, page.fieldIndex("CODRE")));
        packet.post();
    }
    saveToFile(packet, path);
}

Figures measure(const QString& folder, int accounts)
{
    Figures figures;
    figures.accounts = accounts;
    const QString yearFolder = folder + QStringLiteral("/N%1").arg(accounts);
    std::fprintf(stderr, "building the municipality of %d revenue accounts...\n", accounts);
    const QString database =
        fixture::createYearDatabase(yearFolder, 2014, fixture::LargeOptions{accounts, 2000});
    {
        fixture::EmbeddedDatabase unrelated = fixture::EmbeddedDatabase::open(database);
        unrelated.execute(QStringLiteral("UPDATE RECDIS SET CONTA_SIOPS = NULL"));
        unrelated.commit();
    }
    const QString tabdef = yearFolder + QStringLiteral("/TABDEF/");
    fixture::writeLargeCodeLists(tabdef);
    const QString listFile = tabdef + relacionarKind(RelacionarTipo::Receita).codeListFile;

    Connection conexao;
    conexao.params() = productLogin(database);
    RelacionarPageDataSet page(conexao, RelacionarTipo::Receita);
    const auto reopen = [&page] {
        page.close();
        page.open();
    };
    reopen();
    figures.accounts = page.recordCount();

    figures.bareWalk = bestOf([] {}, [&page] {
        int related = 0;
        for (page.first(); !page.eof(); page.next())
            related += page.asString("CONTA_SIOPS").empty() ? 0 : 1;
        if (related < 0)
            std::abort();
    });

    // The automatic relationship: its query, and everything else the run does.
    SqlDataSet derived(conexao);
    derived.setCommandText(revenueDerivationQuery(2014));
    figures.query = bestOf([&derived] { derived.close(); }, [&derived] { derived.open(); });
    figures.derivedRows = derived.recordCount();
    DataSet codeList;
    figures.automaticOutsideQuery = bestOf(reopen, [&] {
        loadCodeList(codeList, listFile);
        relateFromDerivedCodes(page, RelacionarTipo::Receita, derived, codeList);
    });

    // F2 on the rubric 1112, whose code begins a fifth of the page's account codes.
    const CodePicker pick = [](const PickerRequest&) { return std::optional(PickedCode{"41112020000", "R01"}); };
    figures.propagation = bestOf(
        [&] {
            reopen();
            page.locate("CODRE", Value("1112"));
        },
        [&] { chooseCodeByHand(page, RelacionarTipo::Receita, listFile, pick); });
    reopen();
    figures.propagatedRows = 0;
    for (page.first(); !page.eof(); page.next())
        figures.propagatedRows += page.asString("CODRE").starts_with("1112") ? 1 : 0;

    // The import of a file naming four accounts in ten.
    const QString file = yearFolder + QStringLiteral("/relacoes.xml");
    figures.fileRows = accounts * 2 / 5;
    writeRelationshipFile(page, figures.fileRows, file);
    DataSet cdsDADOS;
    figures.fileRead = bestOf([] {}, [&] { loadFromFile(cdsDADOS, file); });
    figures.import = bestOf(reopen, [&] {
        importRelationships(page, RelacionarTipo::Receita, cdsDADOS, file, [](const std::function<void()>& work) { work(); });
    });
    return figures;
}

void printRatio(const char* what, double small, double large)
{
    std::printf("  %-40s %10.2f ms %10.2f ms   ratio %.2f\n", what, small, large, large / small);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ScopedScriptedMessages messages;  // the runs' success messages are only recorded
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    QDir().mkpath(folder);

    const Figures small = measure(folder, 25000);
    const Figures large = measure(folder, 50000);

    std::printf("Relationship tools on revenue pages (best of %d runs)\n", kRepetitions);
    std::printf("  %-40s %13d %13d\n", "page rows", small.accounts, large.accounts);
    std::printf("  %-40s %13d %13d\n", "derived codes (query rows)", small.derivedRows, large.derivedRows);
    std::printf("  %-40s %13d %13d\n", "rows under the rubric 1112", small.propagatedRows, large.propagatedRows);
    std::printf("  %-40s %13d %13d\n", "relationship file rows", small.fileRows, large.fileRows);
    printRatio("bare walk over the page (baseline)", small.bareWalk, large.bareWalk);
    printRatio("automatic relationship: query", small.query, large.query);
    printRatio("automatic relationship: outside query", small.automaticOutsideQuery, large.automaticOutsideQuery);
    printRatio("propagation from 1112", small.propagation, large.propagation);
    printRatio("import", small.import, large.import);
    printRatio("import: reading the file alone", small.fileRead, large.fileRead);
    std::printf("  automatic relationship outside its query, share of the query: %.1f%% and %.1f%%\n",
                100 * small.automaticOutsideQuery / small.query, 100 * large.automaticOutsideQuery / large.query);
    std::printf("  each run against the bare walk of its page (50000): automatic %.1fx, propagation %.1fx, "
                "import %.1fx\n",
                large.automaticOutsideQuery / large.bareWalk, large.propagation / large.bareWalk,
                large.import / large.bareWalk);
    return 0;
}
