#pragma once

#include "core/dataset/DataSet.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QString>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <string>
#include <vector>

namespace siops {

// A column of a data-aware grid: the dataset field it shows, its title and its width in pixels
// (0: the grid's default width, 72 pixels).
struct DataGridColumn {
    std::string field;
    QString title;
    int width = 0;
};

// Translates a dataset into rows and columns for a view: row i is the dataset's visible row i,
// in its index order and filter. The dataset keeps the rows, the cursor and the filter; the
// model only follows the dataset's notifications, so painting never walks the rows.
class DataSetModel : public QAbstractTableModel, private DataSetObserver {
    Q_OBJECT
public:
    DataSetModel(DataSet& dataSet, std::vector<DataGridColumn> columns, QObject* parent = nullptr);
    ~DataSetModel() override;

    DataSet& dataSet() const { return dataSet_; }
    const std::vector<DataGridColumn>& columns() const { return columns_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The dataset's cursor moved to row (-1: no current row).
    void dataSetRowChanged(int row);

private:
    void dataSetAboutToReset() override;
    void dataSetReset() override;
    void rowAboutToBeInserted(int row) override;
    void rowInserted(int row) override;
    void rowAboutToBeRemoved(int row) override;
    void rowRemoved(int row) override;
    void rowChanged(int row) override;
    void currentRowChanged(int row) override;

    void resolveFields();

    DataSet& dataSet_;
    std::vector<DataGridColumn> columns_;
    std::vector<int> fieldOfColumn_;
    int rows_ = 0;        // the row count the view was last told
    int currentRow_ = -1; // the row the indicator marks
    bool resetting_ = false;
};

// What a window's colour rule sees of one cell being painted.
struct GridCell {
    int row = 0;           // visible row, from 0
    int recNo = 0;         // the dataset's record number of that row, from 1
    int column = 0;
    bool selected = false; // the row is the grid's current (selected) row
    bool focused = false;  // the row is current and the grid holds the focus
};

// The colours a rule chooses for a cell, starting from the grid's own.
struct GridCellColors {
    QColor background;
    QColor text;
    bool bold = false;
};

// A read-only data-aware grid over one dataset: titles, column lines, an indicator column
// marking the current row, whole-row selection, and the grid's current row kept in step with the
// dataset's cursor both ways. A window gives it a colour rule to paint its cells.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    using CellColorRule = std::function<void(const GridCell&, GridCellColors&)>;

    explicit DataGrid(QWidget* parent = nullptr);

    // Shows dataSet with these columns (replacing what the grid showed). The grid follows the
    // dataset until the grid is freed, so the dataset must outlive it: a window whose datasets
    // are members frees its grids first.
    void setDataSet(DataSet& dataSet, std::vector<DataGridColumn> columns);
    DataSetModel* dataModel() const { return model_; }

    void setCellColorRule(CellColorRule rule) { colorRule_ = std::move(rule); }
    // Called at the start of every paint of the cells, before the rule is asked for any of them:
    // what a rule takes from outside the dataset (where the configuration places a file) is
    // worked out there once a paint, not once a cell.
    void setPaintStarted(std::function<void()> hook) { paintStarted_ = std::move(hook); }
    // True while the grid paints its cells.
    bool painting() const { return painting_; }
    const CellColorRule& cellColorRule() const { return colorRule_; }
    // The colours the rule gives a cell (the grid's own when there is no rule).
    GridCellColors cellColors(const GridCell& cell) const;
    GridCell cellAt(const QModelIndex& index, bool selected) const;

    // The title row: a vertical gradient from start to end with text in titleText.
    void setTitleColors(const QColor& start, const QColor& end, const QColor& fixed, const QColor& titleText);
    void setBackgroundColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void followDataSet(int row);
    void followView(const QModelIndex& current);
    void applyStyleSheet();

    DataSetModel* model_ = nullptr;
    CellColorRule colorRule_;
    std::function<void()> paintStarted_;
    bool painting_ = false;
    QString titleStyle_;
    QString backgroundStyle_;
    bool following_ = false;
};

// Where a cell's text goes: from 2 pixels inside the cell's left edge to the pixel before its
// grid line, as the product family's grids write it, so that a code as wide as its column
// ("95101721010200" in 88 pixels of Tahoma) shows whole.
QRect cellTextRect(const QRect& cell);

// Paints a grid's cells with the grid's colour rule.
class DataGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DataGridDelegate(DataGrid* grid);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    DataGrid* grid_;
};

} // namespace siops
