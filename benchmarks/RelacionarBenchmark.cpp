// The relationship editor on a page of 50 000 revenue accounts judged against a code list of
// 2 000 revenue codes: how long the page takes to open (query, fetch, dataset, index) beside a
// bare cursor of the client library over the same statement, and what the code check adds to
// painting a screen of the grid, at the top of the page and at its end. The sides of each
// comparison run in turn after warm-up rounds; each figure is the median of the rounds with
// their range, each ratio taken round by round.

#include "BareCursor.h"
#include "Timing.h"
#include "builder/CodeLists.h"
#include "builder/DemoInstallation.h"
#include "builder/FixtureDatabase.h"
#include "core/Paths.h"
#include "core/base/MessageService.h"
#include "data/Udm.h"
#include "relationship/URelacionar.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>

using namespace siops;

namespace {

// Paints the grid's visible rows as the screen would show them.
void paintScreen(DataGrid* grid, QImage& image)
{
    QPainter painter(&image);
    grid->viewport()->render(&painter);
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

    const QString commandText = relacionarCommandText(RelacionarTipo::Receita);
    bench::BareCursor bare(data.Conexao.params());
    const bench::TimedRuns open = bench::alternate(
        {{[&] { bare.fetchAll(commandText.toStdString()); }},
         {[&] { editor.cdsRECEITA.open(); }, [&] { editor.cdsRECEITA.close(); }},
         {[&] { data.Conexao.select(commandText); }}},
        9);
    std::printf("open the page (query, fetch, dataset, index):  %s ms   %s x bare  (goal <= 1.10)\n",
                text(open.of(1)).c_str(), text(open.ratio(1), 3).c_str());
    std::printf("open the page, processor time:                 %s x bare\n", text(open.processor.ratio(1), 3).c_str());
    std::printf("bare cursor over the same statement:           %s ms\n", text(open.of(0)).c_str());
    std::printf("the connection's select (rows of values):      %s ms   %s x bare\n", text(open.of(2)).c_str(),
                text(open.ratio(2), 3).c_str());
    std::printf("open the page / the connection's select:       %s\n", text(open.ratio(1, 2), 3).c_str());

    DataGrid* grid = editor.DBGridR_BIM;
    const DataGrid::CellColorRule checked = grid->cellColorRule();
    const DataGrid::CellColorRule unchecked = [](const GridCell& cell, GridCellColors& colors) {
        colors = relacionarCellColors(cell, false);
    };
    QScrollBar* scroll = grid->verticalScrollBar();
    QImage image(grid->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const auto screen = [&](int scrolledTo, const DataGrid::CellColorRule& rule) {
        return bench::Side{[&] { paintScreen(grid, image); }, [=, &rule] {
                               grid->setCellColorRule(rule);
                               scroll->setValue(scrolledTo == 0 ? 0 : scroll->maximum());
                           }};
    };
    const int rowsShown = grid->rowAt(grid->viewport()->height() - 1) - grid->rowAt(0) + 1;
    const bench::Runs paint = bench::alternate(
        {screen(0, unchecked), screen(0, checked), screen(1, unchecked), screen(1, checked)}, 101, 5);
    std::printf("one screen (%d rows), code check off, top:      %s ms\n", rowsShown, text(paint.of(0), 3).c_str());
    std::printf("one screen, code check on, top:                 %s ms\n", text(paint.of(1), 3).c_str());
    std::printf("check on / off, top:                            %s  (goal <= 1.5)\n", text(paint.ratio(1, 0), 3).c_str());
    std::printf("one screen, code check off, last rows:          %s ms\n", text(paint.of(2), 3).c_str());
    std::printf("one screen, code check on, last rows:           %s ms\n", text(paint.of(3), 3).c_str());
    std::printf("check on / off, last rows:                      %s  (goal <= 1.5)\n", text(paint.ratio(3, 2), 3).c_str());
    std::printf("last rows / top, check on:                      %s  (no work grows with the page)\n",
                text(paint.ratio(3, 1), 3).c_str());

    editor.btncancelar->click();
    setExecutableFolder(QString());
    return 0;
}
