// The relationship tools on revenue pages of 25000 and 50000 accounts of the large synthetic
// municipality, every account unrelated first: the automatic relationship (its query apart from
// the work around it), a propagation from a rubric that begins the codes of a fifth of the page
// or more, and the import of a relationship file of four accounts in ten. Each walk reaches its rows through the page's
// order by account code, so the cost of a run should grow about as n log n: the figures at
// 50000 accounts against those at 25000 (goal: at most 2.2 times), and the automatic
// relationship's time outside its query against the query's own (goal: at most 25%).
//
// A bare walk over every row of the page is timed beside them as the baseline of each size.
// Every piece runs in turn, one run of each per round, after warm-up rounds; each figure is the
// median of the rounds with their range.
//
// Usage: bench_relationship_tools [work folder]   (default: a temporary folder)

#include "Timing.h"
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

constexpr int kRounds = 7;

using bench::Spread;

struct Figures {
    int accounts = 0;
    int derivedRows = 0;
    int propagatedRows = 0;
    int fileRows = 0;
    Spread bareWalk;
    Spread query;
    Spread automaticOutsideQuery;
    Spread propagation;
    Spread import;
    Spread fileRead;  // of the import: reading the file alone
    Spread automaticShareOfQuery;  // round by round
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

    const auto bareWalk = [&page] {
        int related = 0;
        for (page.first(); !page.eof(); page.next())
            related += page.asString("CONTA_SIOPS").empty() ? 0 : 1;
        if (related < 0)
            std::abort();
    };

    // The automatic relationship: its query, and everything else the run does.
    SqlDataSet derived(conexao);
    derived.setCommandText(revenueDerivationQuery(2014));
    DataSet codeList;
    // F2 on the rubric 1112, whose code begins a fifth of the page's account codes.
    const CodePicker pick = [](const PickerRequest&) { return std::optional(PickedCode{"41112020000", "R01"}); };
    // The import of a file naming four accounts in ten.
    const QString file = yearFolder + QStringLiteral("/relacoes.xml");
    figures.fileRows = accounts * 2 / 5;
    writeRelationshipFile(page, figures.fileRows, file);
    DataSet cdsDADOS;

    const bench::Runs runs = bench::alternate(
        {{bareWalk, reopen},
         {[&derived] { derived.open(); }, [&derived] { derived.close(); }},
         {[&] {
              loadCodeList(codeList, listFile);
              relateFromDerivedCodes(page, RelacionarTipo::Receita, derived, codeList);
          },
          reopen},
         {[&] { chooseCodeByHand(page, RelacionarTipo::Receita, listFile, pick); },
          [&] {
              reopen();
              page.locate("CODRE", Value("1112"));
          }},
         {[&] { loadFromFile(cdsDADOS, file); }},
         {[&] {
              importRelationships(page, RelacionarTipo::Receita, cdsDADOS, file,
                                  [](const std::function<void()>& work) { work(); });
          },
          reopen}},
        kRounds);
    figures.bareWalk = runs.of(0);
    figures.query = runs.of(1);
    figures.automaticOutsideQuery = runs.of(2);
    figures.propagation = runs.of(3);
    figures.fileRead = runs.of(4);
    figures.import = runs.of(5);
    figures.automaticShareOfQuery = runs.ratio(2, 1);
    figures.derivedRows = derived.recordCount();
    reopen();
    figures.propagatedRows = 0;
    for (page.first(); !page.eof(); page.next())
        figures.propagatedRows += page.asString("CODRE").starts_with("1112") ? 1 : 0;
    return figures;
}

void printRatio(const char* what, const Spread& small, const Spread& large)
{
    std::printf("  %-40s %24s ms %24s ms   ratio %.2f\n", what, text(small, 2).c_str(), text(large, 2).c_str(),
                large.median / small.median);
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

    std::printf("Relationship tools on revenue pages (%d alternating rounds after 2 warm-ups: median (range); "
                "ratio of the medians)\n",
                kRounds);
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
    const auto percent = [](Spread share) { return text(Spread{100 * share.median, 100 * share.low, 100 * share.high}); };
    std::printf("  automatic relationship outside its query, share of the query: %s %% and %s %%\n",
                percent(small.automaticShareOfQuery).c_str(), percent(large.automaticShareOfQuery).c_str());
    std::printf("  each run against the bare walk of its page (50000): automatic %.1fx, propagation %.1fx, "
                "import %.1fx\n",
                large.automaticOutsideQuery.median / large.bareWalk.median,
                large.propagation.median / large.bareWalk.median, large.import.median / large.bareWalk.median);
    return 0;
}
