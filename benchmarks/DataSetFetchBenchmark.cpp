// Fetching a query's rows into a dataset against a bare cursor fetch of the same statement on
// the Firebird client interface (prepare, open, fetch every row into the client's buffer,
// nothing kept), in one run over the large synthetic municipality; between them, the connection
// layer's fetch that converts every value and keeps none:
// - the relationship editor's revenue page: about 20 000 accounts with their names;
// - every revenue collection with its account: about 200 000 rows.
//
// Usage: bench_dataset_fetch [folder]   the fixture database is built in the folder (a temporary one by
// default) and reused when it is already there.
#include "BareCursor.h"
#include "Timing.h"
#include "builder/FixtureDatabase.h"
#include "core/db/Connection.h"
#include "core/db/ProductLogin.h"
#include "core/db/SqlDataSet.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {

using siops::bench::BareCursor;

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
    int rounds; // many for the short fetch, so that its median stands still on a busy machine
};

void compare(const Query& query, BareCursor& bare, siops::Connection& connection)
{
    const int rounds = query.rounds;
    const QString sql = QString::fromLatin1(query.sql);
    long rows = 0;
    siops::SqlDataSet dataSet(connection, sql);
    const siops::bench::TimedRuns runs = siops::bench::alternate({{[&] { rows = bare.fetchAll(query.sql); }},
                                                                  {[&] {
                                                                      CountingSink sink;
                                                                      connection.fetch(sql, {}, sink);
                                                                  }},
                                                                  {[&] { dataSet.open(); }, [&] { dataSet.close(); }}},
                                                                 rounds);
    if (dataSet.recordCount() != rows)
        std::abort();
    std::printf("%s: %ld rows (%d alternating rounds after 2 warm-ups: median (range))\n", query.title, rows, rounds);
    const char* titles[] = {"bare cursor fetch (baseline)", "values converted, not kept", "fetch into a dataset"};
    for (std::size_t side = 0; side < 3; ++side)
        std::printf("  %-28s %24s ms   %s x bare   processor time %s x bare\n", titles[side],
                    text(runs.of(side)).c_str(), text(runs.ratio(side), 3).c_str(),
                    text(runs.processor.ratio(side), 3).c_str());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    QString path = QDir(folder).filePath(siops::fixture::databaseFileName(2014));
    if (!QFileInfo::exists(path)) {
        std::printf("Building the large fixture database in %s ...\n", qPrintable(folder));
        path = siops::fixture::createYearDatabase(folder, 2014, siops::fixture::Size::Large);
    }
    const siops::ConnectionParams params = siops::productLogin(path);
    BareCursor bare(params);
    siops::Connection connection;
    connection.params() = params;
    const Query queries[] = {
        {"Revenue page of the relationship editor",
         "SELECT D.FICHA, D.CODRE, T.NOMRE, D.EMPRESA, D.VINGRUPO, D.CONTA_SIOPS FROM RECDIS D "
         "INNER JOIN RECTAB T ON T.CODRE = D.CODRE ORDER BY D.CODRE",
         41},
        {"Revenue collections",
         "SELECT R.CODIGO, R.FICHA, D.CODRE, R.DTLAN, R.VAREC, D.CONTA_SIOPS FROM RECEIT R "
         "INNER JOIN RECDIS D ON D.FICHA = R.FICHA",
         21},
    };
    for (const Query& query : queries)
        compare(query, bare, connection);
    return 0;
}
