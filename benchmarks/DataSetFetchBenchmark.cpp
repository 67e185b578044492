// Fetching a query's rows into a dataset against a bare cursor fetch of the same statement on
// the Firebird client interface (prepare, open, fetch every row into the client's buffer,
// nothing kept), in one run over the large synthetic municipality; between them, the connection
// layer's fetch that converts every value and keeps none:
// - the relationship editor's revenue page: about 20 000 accounts with their names;
// - every revenue collection with its account: about 200 000 rows.
//
// Usage: bench_dataset_fetch [folder]   the fixture database is built in the folder (a temporary one by
// default) and reused when it is already there.
#include "Timing.h"
#include "builder/FixtureDatabase.h"
#include "core/db/Connection.h"
#include "core/db/FirebirdApi.h"
#include "core/db/ProductLogin.h"
#include "core/db/SqlDataSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using siops::bench::Clock;
using Firebird::ThrowStatusWrapper;

using siops::bench::best;
using siops::bench::median;
using siops::bench::millisecondsOf;

// One line of figures: best and median of the runs, each against the baseline's.
void report(const char* title, const std::vector<double>& times, const std::vector<double>& baseline) {
    std::printf("  %-28s %9.1f ms %9.1f ms   %5.3fx bare (best)   %5.3fx (median)\n", title, best(times),
                median(times), best(times) / best(baseline), median(times) / median(baseline));
}

// The bare side: an attachment of its own with the module's login and character set, a
// read-committed transaction per fetch, as the connection layer runs a query.
class BareCursor {
public:
    explicit BareCursor(const siops::ConnectionParams& params) {
        siops::fb::call([&](ThrowStatusWrapper* st) {
            const siops::fb::XpbRef dpb(siops::fb::util()->getXpbBuilder(st, Firebird::IXpbBuilder::DPB, nullptr, 0));
            dpb->insertString(st, isc_dpb_user_name, params.userName.toUtf8().constData());
            dpb->insertString(st, isc_dpb_password, params.password.toUtf8().constData());
            dpb->insertString(st, isc_dpb_sql_role_name, params.roleName.toUtf8().constData());
            dpb->insertInt(st, isc_dpb_sql_dialect, 3);
            dpb->insertString(st, isc_dpb_lc_ctype, "WIN1252");
            const siops::fb::Ref<Firebird::IProvider> provider(siops::fb::master()->getDispatcher());
            attachment_.reset(provider->attachDatabase(st, params.database.toLocal8Bit().constData(),
                                                       dpb->getBufferLength(st), dpb->getBuffer(st)));
        });
    }
    ~BareCursor() {
        siops::fb::call([&](ThrowStatusWrapper* st) { attachment_->detach(st); });
        siops::fb::consumed(attachment_);
    }

    // Fetches every row; returns how many.
    long fetchAll(const char* sql) {
        return siops::fb::call([&](ThrowStatusWrapper* st) {
            const siops::fb::XpbRef tpb(siops::fb::util()->getXpbBuilder(st, Firebird::IXpbBuilder::TPB, nullptr, 0));
            tpb->insertTag(st, isc_tpb_write);
            tpb->insertTag(st, isc_tpb_read_committed);
            tpb->insertTag(st, isc_tpb_rec_version);
            tpb->insertTag(st, isc_tpb_wait);
            siops::fb::TransactionRef transaction(
                attachment_->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st)));
            siops::fb::StatementRef statement(attachment_->prepare(st, transaction.get(), 0, sql, 3,
                                                                   Firebird::IStatement::PREPARE_PREFETCH_METADATA));
            const siops::fb::MetadataRef output(statement->getOutputMetadata(st));
            siops::fb::ResultSetRef cursor(
                statement->openCursor(st, transaction.get(), nullptr, nullptr, output.get(), 0));
            std::vector<unsigned char> row(output->getMessageLength(st));
            long rows = 0;
            while (cursor->fetchNext(st, row.data()) == Firebird::IStatus::RESULT_OK)
                ++rows;
            cursor->close(st);
            siops::fb::consumed(cursor);
            statement->free(st);
            siops::fb::consumed(statement);
            transaction->commit(st);
            siops::fb::consumed(transaction);
            return rows;
        });
    }

private:
    siops::fb::AttachmentRef attachment_;
};

// The values converted from the client's message, then dropped: the connection layer's share.
class CountingSink : public siops::SqlRowSink {
public:
    void columns(const std::vector<siops::SqlColumn>&) override {}
    void row(std::span<siops::Value>) override { ++rows; }
    long rows = 0;
};

struct Query {
    const char* title;
    const char* sql;
};

void compare(const Query& query, BareCursor& bare, siops::Connection& connection) {
    constexpr int runs = 11;
    std::vector<double> bareTimes;
    std::vector<double> convertedTimes;
    std::vector<double> dataSetTimes;
    long rows = 0;
    for (int i = 0; i < runs + 2; ++i) {
        const double b = millisecondsOf([&] { rows = bare.fetchAll(query.sql); });
        CountingSink sink;
        const double c = millisecondsOf([&] { connection.fetch(QString::fromLatin1(query.sql), {}, sink); });
        siops::SqlDataSet dataSet(connection, QString::fromLatin1(query.sql));
        const double d = millisecondsOf([&] { dataSet.open(); });
        if (dataSet.recordCount() != rows)
            std::abort();
        if (i >= 2) {  // the first runs warm the engine's cache and the heap
            bareTimes.push_back(b);
            convertedTimes.push_back(c);
            dataSetTimes.push_back(d);
        }
    }
    std::printf("%s: %ld rows (%d alternating runs: best, median)\n", query.title, rows, runs);
    report("bare cursor fetch (baseline)", bareTimes, bareTimes);
    report("values converted, not kept", convertedTimes, bareTimes);
    report("fetch into a dataset", dataSetTimes, bareTimes);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    QString path = QDir(folder).filePath(siops::fixture::databaseFileName(2014));
    if (!QFileInfo::exists(path)) {
        std::printf("Building the large fixture database in %s ...\n", qPrintable(folder));
        path = siops::fixture::createYearDatabase(folder, 2014, siops::fixture::Size::Large);
    }
    // Freed memory stays in the heap, so that neither side pays page faults the other does not.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);

    const siops::ConnectionParams params = siops::productLogin(path);
    BareCursor bare(params);
    siops::Connection connection;
    connection.params() = params;
    const Query queries[] = {
        {"Revenue page of the relationship editor",
         "SELECT D.FICHA, D.CODRE, T.NOMRE, D.EMPRESA, D.VINGRUPO, D.CONTA_SIOPS FROM RECDIS D "
         "INNER JOIN RECTAB T ON T.CODRE = D.CODRE ORDER BY D.CODRE"},
        {"Revenue collections",
         "SELECT R.CODIGO, R.FICHA, D.CODRE, R.DTLAN, R.VAREC, D.CONTA_SIOPS FROM RECEIT R "
         "INNER JOIN RECDIS D ON D.FICHA = R.FICHA"},
    };
    for (const Query& query : queries)
        compare(query, bare, connection);
    return 0;
}
