// Fetching the data module's summing datasets over the large synthetic municipality: our open
// (prepare, run, fetch every row, convert each value to its field and load the dataset) beside
// a bare cursor of the client library over the same statement and parameters, which prepares,
// runs and fetches every row into one buffer and keeps nothing. The difference is what the
// dataset layer costs on top of the engine's own work.
//
// The previous exercise's database holds the large municipality (the summing procedure over
// 20 000 allocations and their 100 000 commitments, liquidations and payments); building it
// takes a while before the first figure.
#include "builder/DemoInstallation.h"
#include "builder/FixtureDatabase.h"
#include "core/Paths.h"
#include "core/db/FirebirdApi.h"
#include "core/db/ProductLogin.h"
#include "core/db/SqlParams.h"
#include "data/Udm.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace siops;
using Firebird::ThrowStatusWrapper;

constexpr int currentYear = 2014;
constexpr int previousYear = currentYear - 1;

void setPeriod(SqlDataSet& dataSet)
{
    dataSet.params().set(QStringLiteral("DATAINI"), QDate(previousYear, 1, 1));
    dataSet.params().set(QStringLiteral("DATAFIM"), QDate(previousYear, 12, 31));
}

// An installation whose current exercise is the small municipality and whose previous one
// adds the large synthetic municipality, with the data module open on it.
struct LargeInstallation {
    QTemporaryDir folder;
    std::unique_ptr<Tdm> module;

    LargeInstallation()
    {
        const QString data = folder.filePath(QStringLiteral("Dados/"));
        fixture::createYearDatabase(data + QStringLiteral("ARQ%1").arg(currentYear), currentYear);
        fixture::createYearDatabase(data + QStringLiteral("ARQ%1").arg(previousYear), previousYear,
                                    fixture::Size::Large);
        fixture::writeQoraIni(folder.path(), data, currentYear);
        setExecutableFolder(folder.path() + QStringLiteral("/"));
        module = std::make_unique<Tdm>();
        // One open of each first, so that neither side pays for the engine's cold caches.
        for (SqlDataSet* dataSet : {&module->cdsDESPESA_ANT, &module->cdsSUB_ANT}) {
            setPeriod(*dataSet);
            dataSet->open();
        }
    }
};

LargeInstallation& installation()
{
    static LargeInstallation instance;
    return instance;
}

// The summing datasets of the previous exercise whose texts are the data module's own.
SqlDataSet& summing(int which)
{
    Tdm& module = *installation().module;
    return which == 0 ? module.cdsDESPESA_ANT : module.cdsSUB_ANT;
}

const char* summingName(int which)
{
    return which == 0 ? "cdsDESPESA_ANT" : "cdsSUB_ANT";
}

void BM_DataSetFetch(benchmark::State& state)
{
    SqlDataSet& dataSet = summing(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        dataSet.close();
        dataSet.open();
    }
    state.counters["rows"] = dataSet.recordCount();
    state.SetLabel(summingName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_DataSetFetch)->Arg(0)->Arg(1)->MinTime(3)->Unit(benchmark::kMillisecond);

// The input message of the two date parameters, in the types the statement declares (DATE).
std::vector<unsigned char> periodMessage(ThrowStatusWrapper* st, Firebird::IMessageMetadata* input)
{
    std::vector<unsigned char> buffer(input->getMessageLength(st), 0);
    const ISC_DATE days[] = {fb::util()->encodeDate(previousYear, 1, 1), fb::util()->encodeDate(previousYear, 12, 31)};
    for (unsigned i = 0; i < input->getCount(st); ++i)
        std::memcpy(buffer.data() + input->getOffset(st, i), &days[i % 2], sizeof(ISC_DATE));
    return buffer;
}

void BM_BareCursorFetch(benchmark::State& state)
{
    SqlDataSet& dataSet = summing(static_cast<int>(state.range(0)));
    const PositionalSql sql = toPositional(dataSet.commandText());
    const ConnectionParams login = installation().module->ConexaoAnt.params();
    std::int64_t rows = 0;
    fb::call([&](ThrowStatusWrapper* st) {
        fb::XpbRef dpb(fb::util()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0));
        dpb->insertString(st, isc_dpb_user_name, login.userName.toUtf8().constData());
        dpb->insertString(st, isc_dpb_password, login.password.toUtf8().constData());
        dpb->insertString(st, isc_dpb_lc_ctype, "WIN1252");
        fb::Ref<Firebird::IProvider> dispatcher(fb::master()->getDispatcher());
        fb::AttachmentRef attachment(dispatcher->attachDatabase(st, login.database.toLocal8Bit().constData(),
                                                                dpb->getBufferLength(st), dpb->getBuffer(st)));
        // The transaction the connection layer gives every statement of its own.
        fb::XpbRef tpb(fb::util()->getXpbBuilder(st, Firebird::IXpbBuilder::TPB, nullptr, 0));
        for (const int tag : {isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version, isc_tpb_wait})
            tpb->insertTag(st, static_cast<unsigned char>(tag));
        for (auto _ : state) {
            fb::TransactionRef transaction(
                attachment->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st)));
            fb::StatementRef statement(attachment->prepare(st, transaction.get(), static_cast<unsigned>(sql.text.size()),
                                                           sql.text.c_str(), 3,
                                                           Firebird::IStatement::PREPARE_PREFETCH_METADATA));
            const fb::MetadataRef input(statement->getInputMetadata(st));
            const fb::MetadataRef output(statement->getOutputMetadata(st));
            std::vector<unsigned char> parameters = periodMessage(st, input.get());
            std::vector<unsigned char> row(output->getMessageLength(st));
            fb::ResultSetRef cursor(statement->openCursor(st, transaction.get(), input.get(), parameters.data(),
                                                          output.get(), 0));
            rows = 0;
            while (cursor->fetchNext(st, row.data()) == Firebird::IStatus::RESULT_OK)
                ++rows;
            cursor->close(st);
            fb::consumed(cursor);
            statement->free(st);
            fb::consumed(statement);
            transaction->commit(st);
            fb::consumed(transaction);
        }
        attachment->detach(st);
        fb::consumed(attachment);
    });
    state.counters["rows"] = static_cast<double>(rows);
    state.SetLabel(summingName(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_BareCursorFetch)->Arg(0)->Arg(1)->MinTime(3)->Unit(benchmark::kMillisecond);

} // namespace
