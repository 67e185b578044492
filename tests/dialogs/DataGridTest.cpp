/*
 * Qt Test suite for DataGrid, which shows a DataSet through a model that is its direct child.
 * Rows, titles and widths come from the column list, and the grid's current row and the dataset's
 * record number follow each other. The model follows edits, inserts, deletes, filters, closing and
 * suspended walks. Cell colours come from a rule the caller sets, and anything the rule or the
 * paint hook throws stays inside the paint. A move the dataset refuses is reported through the
 * message service, and the grid stays where it was.
 */
#include "core/base/Error.h"
#include "core/base/MessageService.h"
#include "core/dataset/DataSet.h"
#include "dialogs/DataGrid.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

using namespace siops;

namespace {

// Defines two fields, creates the empty dataset and loads rows 1 through rows inside
// beginLoad/endLoad, giving EMPRESA n and NOME "ENTIDADE n".
void fill(DataSet& dataSet, int rows)
{
    dataSet.setFields({FieldDef::integer("EMPRESA"), FieldDef::string("NOME", 40)});
    dataSet.createDataSet();
    dataSet.beginLoad();
    for (int row = 1; row <= rows; ++row)
        dataSet.appendLoaded({Value(row), Value("ENTIDADE " + std::to_string(row))});
    dataSet.endLoad();
}

// The first test reads back NOME's width of 413.
std::vector<DataGridColumn> columns()
{
    return {{"EMPRESA", "Código", 0}, {"NOME", "Nome", 413}};
}

} // namespace

class DataGridTest : public QObject {
    Q_OBJECT
private slots:
    void showsTheDatasetRowsAndTitles()
    {
        DataSet dataSet;
        fill(dataSet, 3);
        DataGrid grid;
        grid.setDataSet(dataSet, columns());
        QCOMPARE(grid.model()->rowCount(), 3);
        QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nome"));
        QCOMPARE(grid.model()->index(2, 1).data().toString(), QStringLiteral("ENTIDADE 3"));
        QCOMPARE(grid.columnWidth(1), 413);
        // The indicator marks the current row.
        QCOMPARE(grid.model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("\u25B8"));
        QCOMPARE(grid.model()->headerData(1, Qt::Vertical).toString(), QString());
    }

    void currentRowFollowsBothWays()
    {
        DataSet dataSet;
        fill(dataSet, 5);
        DataGrid grid;
        grid.setDataSet(dataSet, columns());
        QCOMPARE(grid.currentIndex().row(), 0);

        // Record numbers start at 1 and grid rows at 0: record 4 is row 3, and row 1 is record 2.
        dataSet.setRecNo(4);
        QCOMPARE(grid.currentIndex().row(), 3);
        QVERIFY(grid.selectionModel()->isRowSelected(3, QModelIndex()));

        grid.setCurrentIndex(grid.model()->index(1, 0));
        QCOMPARE(dataSet.recNo(), 2);
    }

    void followsInsertsDeletesAndFilters()
    {
        DataSet dataSet;
        fill(dataSet, 4);
        DataGrid grid;
        grid.setDataSet(dataSet, columns());
        // Qt's own checks of every notification the model sends on the way.
        QAbstractItemModelTester tester(grid.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Deleting record 2 of 4 leaves 3 rows. The appended row with EMPRESA 9 then becomes the
        // grid's current row.
        dataSet.setRecNo(2);
        dataSet.deleteRow();
        QCOMPARE(grid.model()->rowCount(), 3);
        dataSet.append();
        dataSet.setInteger("EMPRESA", 9);
        dataSet.post();
        QCOMPARE(grid.model()->rowCount(), 4);
        QCOMPARE(grid.model()->index(grid.currentIndex().row(), 0).data().toString(), QStringLiteral("9"));
        // A filter on EMPRESA = 9 leaves one row. The append that is then cancelled must not
        // change the count.
        dataSet.setFilter(Filter::equals("EMPRESA", Value(9)));
        dataSet.setFiltered(true);
        QCOMPARE(grid.model()->rowCount(), 1);
        dataSet.setFiltered(false);
        dataSet.append();
        dataSet.cancel();
        dataSet.first();
        dataSet.edit();
        dataSet.setText("NOME", QStringLiteral("RENOMEADA"));
        dataSet.post();
        QCOMPARE(grid.model()->index(0, 1).data().toString(), QStringLiteral("RENOMEADA"));
        // Closing the dataset empties the model.
        dataSet.close();
        QCOMPARE(grid.model()->rowCount(), 0);
    }

    void suspendedWalkResumesOnce()
    {
        DataSet dataSet;
        // With 50000 rows, a notification per row would show up plainly. While ControlsDisabler
        // lives no dataChanged is sent, and leaving its scope sends exactly one model reset.
        fill(dataSet, 50000);
        DataGrid grid;
        grid.setDataSet(dataSet, columns());
        QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(grid.model(), &QAbstractItemModel::dataChanged);
        {
            ControlsDisabler suspended(dataSet);
            for (dataSet.first(); !dataSet.eof(); dataSet.next()) {
                dataSet.edit();
                dataSet.setText("NOME", QStringLiteral("RENOMEADA"));
                dataSet.post();
            }
        }
        QCOMPARE(changes.count(), 0);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(grid.model()->index(49999, 1).data().toString(), QStringLiteral("RENOMEADA"));
        // After the reset, the grid's current row matches the dataset's again.
        QCOMPARE(grid.currentIndex().row(), dataSet.currentRow());
    }

    void showingAnotherDatasetLeavesNothingOfTheFirstBehind()
    {
        DataSet first;
        fill(first, 2);
        DataSet second;
        fill(second, 3);
        DataGrid grid;
        grid.setDataSet(first, columns());
        grid.setDataSet(second, columns());
        QCOMPARE(grid.model()->rowCount(), 3);
        // Replacing the dataset keeps just one model and one selection model as direct children.
        // From then on the first dataset's cursor does not move with the grid.
        QCOMPARE(grid.findChildren<QAbstractItemModel*>(Qt::FindDirectChildrenOnly).size(), 1);
        QCOMPARE(grid.findChildren<QItemSelectionModel*>(Qt::FindDirectChildrenOnly).size(), 1);
        second.setRecNo(3);
        QCOMPARE(grid.currentIndex().row(), 2);
        grid.setCurrentIndex(grid.model()->index(0, 0));
        QCOMPARE(second.recNo(), 1);
        QCOMPARE(first.recNo(), 1);
    }

    void colourRuleSeesRecordNumberAndSelection()
    {
        DataSet dataSet;
        fill(dataSet, 3);
        DataGrid grid;
        grid.setDataSet(dataSet, columns());
        // The rule receives the 1-based record number and the selection flag. Row index 0 is
        // record 1, so odd records come out white.
        grid.setCellColorRule([](const GridCell& cell, GridCellColors& colors) {
            colors.background = cell.recNo % 2 == 1 ? QColor(Qt::white) : QColor(Qt::gray);
            if (cell.selected)
                colors.bold = true;
        });
        const GridCellColors odd = grid.cellColors(grid.cellAt(grid.model()->index(0, 0), false));
        const GridCellColors even = grid.cellColors(grid.cellAt(grid.model()->index(1, 0), false));
        QCOMPARE(odd.background, QColor(Qt::white));
        QCOMPARE(even.background, QColor(Qt::gray));
        QVERIFY(grid.cellColors(grid.cellAt(grid.model()->index(1, 0), true)).bold);
    }

    // What a window's hook or colour rule raises while the grid paints stays inside the paint:
    // the cells are drawn with the grid's own colours, and no message comes up.
    void aRuleThatRaisesLeavesThePaintWhole()
    {
        ScopedScriptedMessages messages;
        DataSet dataSet;
        fill(dataSet, 3);
        DataGrid grid;
        grid.setDataSet(dataSet, columns());
        grid.resize(300, 120);
        // own is the grid's colour before any rule is set, and the throwing rule's red must not
        // reach the result.
        const QColor own = grid.cellColors(grid.cellAt(grid.model()->index(1, 0), false)).background;
        grid.setPaintStarted([] { throw Error(QStringLiteral("hook")); });
        grid.setCellColorRule([](const GridCell&, GridCellColors& colors) {
            colors.background = Qt::red;
            throw Error(QStringLiteral("rule"));
        });
        QCOMPARE(grid.cellColors(grid.cellAt(grid.model()->index(1, 0), false)).background, own);
        const QRect cell = grid.visualRect(grid.model()->index(1, 0));
        // A pixel near the cell's bottom right is taken from a real grab, so the actual paint is
        // checked and not only cellColors.
        QCOMPARE(grid.viewport()->grab().toImage().pixelColor(cell.right() - 2, cell.bottom() - 1), own);
        QVERIFY(messages.shown().empty());
    }

    // A click on another row while the current one holds an edit the dataset refuses to post:
    // the user is told why, and the grid stays on the row where the cursor stayed.
    void aMoveTheDatasetRefusesIsReportedAndTheGridStays()
    {
        ScopedScriptedMessages messages;
        DataSet dataSet;
        FieldDef name = FieldDef::string("NOME", 40);
        // NOME is required, so nulling it and then moving away makes the post fail.
        name.required = true;
        dataSet.setFields({FieldDef::integer("EMPRESA"), name});
        dataSet.createDataSet();
        for (const char* name : {"PREFEITURA", "CÂMARA"}) {
            dataSet.append();
            dataSet.setText("NOME", QString::fromUtf8(name));
            dataSet.post();
        }
        DataGrid grid;
        grid.setDataSet(dataSet, columns());
        dataSet.first();
        dataSet.edit();
        dataSet.setNull("NOME");
        // Setting the grid's current index asks the dataset to move, which posts the edit first.
        // The refusal becomes a single message, and both cursors stay on row 0.
        grid.setCurrentIndex(grid.model()->index(1, 0));
        QCOMPARE(messages.texts(), QStringList{QStringLiteral("O campo 'NOME' deve ter um valor.")});
        QCOMPARE(dataSet.currentRow(), 0);
        QCOMPARE(grid.currentIndex().row(), 0);
    }
};

QTEST_MAIN(DataGridTest)
#include "DataGridTest.moc"
