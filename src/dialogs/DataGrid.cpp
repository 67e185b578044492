#include "dialogs/DataGrid.h"

#include "dialogs/QtMessageService.h"

#include <QHeaderView>
#include <QPainter>
#include <QScopedValueRollback>

namespace siops {

namespace {
constexpr int kRowHeight = 18;
constexpr int kIndicatorWidth = 12;
constexpr int kDefaultColumnWidth = 72;
const QString kIndicator = QStringLiteral("\u25B8");

// Runs what a paint asks of a window (its colour rule, its hook) and tells whether it went
// through. A paint cannot stop to tell the user anything: a box over the grid would repaint it,
// which would fail again, without end. Nor may an error run out through the view's own painting,
// which would leave it half-drawn. What fails leaves the cell as the grid draws it by itself; the
// window's own handlers (a key, a button) meet the same failure and report it.
template <class Work> bool withinPaint(Work&& work)
{
    try {
        work();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
} // namespace

// --- DataSetModel ------------------------------------------------------------------------------

DataSetModel::DataSetModel(DataSet& dataSet, std::vector<DataGridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), dataSet_(dataSet), columns_(std::move(columns))
{
    resolveFields();
    rows_ = dataSet_.recordCount();
    currentRow_ = dataSet_.currentRow();
    dataSet_.addObserver(this);
}

DataSetModel::~DataSetModel()
{
    dataSet_.removeObserver(this);
}

void DataSetModel::resolveFields()
{
    fieldOfColumn_.clear();
    for (const DataGridColumn& column : columns_)
        fieldOfColumn_.push_back(dataSet_.findField(column.field));
}

int DataSetModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    const int field = fieldOfColumn_.at(index.column());
    // While the dataset's display is suspended the view may still ask for rows it was told of.
    if (field < 0 || index.row() >= dataSet_.recordCount())
        return QVariant();
    return dataSet_.valueAt(index.row(), field).toText();
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section < int(columns_.size()) ? QVariant(columns_.at(section).title) : QVariant();
    return section == currentRow_ ? QVariant(kIndicator) : QVariant(QString());
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void DataSetModel::dataSetAboutToReset()
{
    if (resetting_)
        return;
    resetting_ = true;
    beginResetModel();
}

void DataSetModel::dataSetReset()
{
    if (!resetting_)
        beginResetModel();
    resolveFields();
    rows_ = dataSet_.recordCount();
    currentRow_ = dataSet_.currentRow();
    resetting_ = false;
    endResetModel();
    emit dataSetRowChanged(currentRow_);
}

void DataSetModel::rowAboutToBeInserted(int row)
{
    beginInsertRows(QModelIndex(), row, row);
}

void DataSetModel::rowInserted(int /*row*/)
{
    ++rows_;
    endInsertRows();
}

void DataSetModel::rowAboutToBeRemoved(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
}

void DataSetModel::rowRemoved(int /*row*/)
{
    --rows_;
    endRemoveRows();
}

void DataSetModel::rowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void DataSetModel::currentRowChanged(int row)
{
    const int previous = currentRow_;
    currentRow_ = row;
    if (previous >= 0 && previous < rows_)
        emit headerDataChanged(Qt::Vertical, previous, previous);
    if (row >= 0 && row < rows_)
        emit headerDataChanged(Qt::Vertical, row, row);
    emit dataSetRowChanged(row);
}

// --- DataGrid ------------------------------------------------------------------------------------

DataGrid::DataGrid(QWidget* parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setWordWrap(false);
    setItemDelegate(new DataGridDelegate(this));
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
    QHeaderView* indicator = verticalHeader();
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setDefaultSectionSize(kRowHeight);
    indicator->setMinimumWidth(kIndicatorWidth);
    indicator->setMaximumWidth(kIndicatorWidth);
    indicator->setDefaultAlignment(Qt::AlignCenter);
    indicator->setHighlightSections(false);
    indicator->setSectionsClickable(false);
}

void DataGrid::setDataSet(DataSet& dataSet, std::vector<DataGridColumn> columns)
{
    DataSetModel* previous = model_;
    QItemSelectionModel* previousSelection = selectionModel(); // the view leaves it to its owner
    model_ = new DataSetModel(dataSet, std::move(columns), this);
    setModel(model_);
    delete previousSelection;
    delete previous;
    for (int column = 0; column < int(model_->columns().size()); ++column) {
        const int width = model_->columns()[column].width;
        setColumnWidth(column, width > 0 ? width : kDefaultColumnWidth);
    }
    connect(model_, &DataSetModel::dataSetRowChanged, this, &DataGrid::followDataSet);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { followView(current); });
    followDataSet(dataSet.currentRow());
}

void DataGrid::followDataSet(int row)
{
    if (following_ || model_ == nullptr)
        return;
    following_ = true;
    if (row < 0 || row >= model_->rowCount()) {
        selectionModel()->clearCurrentIndex();
        selectionModel()->clearSelection();
    } else {
        const QModelIndex target = model_->index(row, qMax(0, currentIndex().column()));
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(target);
    }
    following_ = false;
}

void DataGrid::followView(const QModelIndex& current)
{
    if (following_ || !current.isValid())
        return;
    DataSet& dataSet = model_->dataSet();
    if (!dataSet.isActive() || dataSet.currentRow() == current.row())
        return;
    following_ = true;
    // Leaving a row ends its edit, which the dataset may refuse: the user hears why, and the
    // grid goes back to the row where the cursor stayed.
    const bool moved = reportingErrors([&] { dataSet.setRecNo(current.row() + 1); });
    following_ = false;
    if (!moved)
        followDataSet(dataSet.currentRow());
}

GridCell DataGrid::cellAt(const QModelIndex& index, bool selected) const
{
    GridCell cell;
    cell.row = index.row();
    cell.recNo = index.row() + 1;
    cell.column = index.column();
    cell.selected = selected;
    cell.focused = selected && hasFocus();
    return cell;
}

void DataGrid::paintEvent(QPaintEvent* event)
{
    if (paintStarted_)
        withinPaint(paintStarted_);
    const QScopedValueRollback inPaint(painting_, true);
    QTableView::paintEvent(event);
}

GridCellColors DataGrid::cellColors(const GridCell& cell) const
{
    GridCellColors own;
    own.background = cell.selected ? palette().color(QPalette::Highlight) : palette().color(QPalette::Base);
    own.text = cell.selected ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text);
    GridCellColors colors = own;
    // A rule reads the dataset, which may close (to be read again) while the view still paints
    // the rows it was told of.
    if (colorRule_ && !withinPaint([&] { colorRule_(cell, colors); }))
        return own;
    return colors;
}

void DataGrid::setTitleColors(const QColor& start, const QColor& end, const QColor& fixed, const QColor& titleText)
{
    // Titles stand 2 pixels from the edges, as the product family's grids write them, so that
    // a title as wide as its column ("FICHA" in 41 pixels) shows whole.
    titleStyle_ = QStringLiteral(
                      "QHeaderView::section:horizontal { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                      " stop:0 %1, stop:1 %2); color: %4; font-weight: bold; border: none;"
                      " border-right: 1px solid %3; border-bottom: 1px solid %3; padding: 2px; }"
                      "QHeaderView::section:vertical { background: %3; color: white; border: none;"
                      " border-bottom: 1px solid %2; }"
                      "QTableCornerButton::section { background: %3; border: none; }")
                      .arg(start.name(), end.name(), fixed.name(), titleText.name());
    applyStyleSheet();
}

void DataGrid::setBackgroundColor(const QColor& color)
{
    backgroundStyle_ = QStringLiteral("QTableView { background: %1; gridline-color: #C8C8C0; }").arg(color.name());
    applyStyleSheet();
}

void DataGrid::applyStyleSheet()
{
    setStyleSheet(backgroundStyle_ + titleStyle_);
}

// --- DataGridDelegate ----------------------------------------------------------------------------

QRect cellTextRect(const QRect& cell)
{
    return cell.adjusted(2, 0, -1, 0);
}

DataGridDelegate::DataGridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

void DataGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const GridCellColors colors = grid_->cellColors(grid_->cellAt(index, selected));
    painter->fillRect(option.rect, colors.background);
    QFont font = option.font;
    font.setBold(colors.bold);
    painter->setFont(font);
    painter->setPen(colors.text);
    const QRect text = cellTextRect(option.rect);
    const QString shown = QFontMetrics(font).elidedText(index.data().toString(), Qt::ElideRight, text.width());
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace siops
