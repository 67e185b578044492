// The relationship editor on a page of 50 000 revenue accounts judged against a code list of
// 2 000 revenue codes: how long the page takes to open beside the bare query that feeds it, and
// what the code check adds to painting a screen of the grid, at the top of the page and at its
// end. Every figure is the median of several runs of the same process, so the ratios compare
// like with like on whatever machine runs it.

#include "builder/CodeLists.h"
#include "builder/DemoInstallation.h"
#include "builder/FixtureDatabase.h"
#include "core/Paths.h"
#include "core/base/MessageService.h"
#include "data/Udm.h"
#include "relationship/URelacionar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace siops;

namespace {

double medianMilliseconds(int runs, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Paints the grid's visible rows as the screen would show them.
double paintScreen(DataGrid* grid, int runs)
{
    QImage image(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    return medianMilliseconds(runs, [&] {
        QPainter painter(&image);
        grid->viewport()->render(&painter);
    });
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ScopedScriptedMessages messages;

    QTemporaryDir folder;
    const QString root = folder.path() + QStringLiteral("/");
    const QString dataFolder = root + QStringLiteral("QORA_8/Dados/");
    std::printf("building a municipality of 50000 revenue accounts ...\n");
    std::fflush(stdout);
    fixture::LargeOptions large;
    large.revenueAccounts = 50000;
    large.expenseAllocations = 2000;
    fixture::createYearDatabase(dataFolder + QStringLiteral("ARQ2014"), 2014, large);
    fixture::writeLargeCodeLists(root + QStringLiteral("QORA_8/TABDEF/"));
    fixture::writeQoraIni(root, dataFolder, 2014);
    setExecutableFolder(root);

    Tdm data;
    TFRelacionar editor(data);
    prepareRelacionar(editor, relacionarKind(RelacionarTipo::Receita));
    editor.show();
    QCoreApplication::processEvents();
    std::printf("page: %d accounts, code list: %d codes\n", editor.cdsRECEITA.recordCount(),
                editor.cdsXML.recordCount());

    // The two are timed in alternation, so that a busy moment of the machine falls on both.
    const QString commandText = relacionarCommandText(RelacionarTipo::Receita);
    std::vector<double> bareTimes, openTimes;
    for (int round = 0; round < 7; ++round) {
        bareTimes.push_back(medianMilliseconds(1, [&] { data.Conexao.select(commandText); }));
        openTimes.push_back(medianMilliseconds(1, [&] {
            editor.cdsRECEITA.close();
            editor.cdsRECEITA.open();
        }));
    }
    std::sort(bareTimes.begin(), bareTimes.end());
    std::sort(openTimes.begin(), openTimes.end());
    const double bare = bareTimes[bareTimes.size() / 2];
    const double open = openTimes[openTimes.size() / 2];
    std::printf("open the page (query, fetch, dataset, index): %8.1f ms\n", open);
    std::printf("bare query and fetch:                         %8.1f ms\n", bare);
    std::printf("open / bare:                                  %8.3f  (goal <= 1.10)\n", open / bare);

    DataGrid* grid = editor.DBGridR_BIM;
    const DataGrid::CellColorRule checked = grid->cellColorRule();
    const DataGrid::CellColorRule unchecked = [](const GridCell& cell, GridCellColors& colors) {
        colors = relacionarCellColors(cell, false);
    };
    const int paintRuns = 200;
    const int rowsShown = grid->rowAt(grid->viewport()->height() - 1) - grid->rowAt(0) + 1;
    const double top = paintScreen(grid, paintRuns);
    grid->setCellColorRule(unchecked);
    const double topUnchecked = paintScreen(grid, paintRuns);
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    const double endUnchecked = paintScreen(grid, paintRuns);
    grid->setCellColorRule(checked);
    const double end = paintScreen(grid, paintRuns);
    std::printf("one screen (%d rows), code check on, top:      %8.3f ms\n", rowsShown, top);
    std::printf("one screen, code check off, top:               %8.3f ms\n", topUnchecked);
    std::printf("check on / off, top:                           %8.3f  (goal <= 1.5)\n", top / topUnchecked);
    std::printf("one screen, code check on, last rows:          %8.3f ms\n", end);
    std::printf("one screen, code check off, last rows:         %8.3f ms\n", endUnchecked);
    std::printf("check on / off, last rows:                     %8.3f  (goal <= 1.5)\n", end / endUnchecked);
    std::printf("last rows / top, check on:                     %8.3f  (no work grows with the page)\n", end / top);

    editor.btncancelar->click();
    setExecutableFolder(QString());
    return 0;
}
