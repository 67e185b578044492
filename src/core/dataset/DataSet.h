#pragma once

#include "core/dataset/Filter.h"
#include "core/dataset/Value.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace siops {

class DataSet;

// Row-state bits of a stored row version, as the data packet files carry them.
namespace row_state {
constexpr std::uint8_t Superseded = 1; // a later version holds the row's new content
constexpr std::uint8_t Deleted = 2;
constexpr std::uint8_t Inserted = 4; // inserted after the dataset was created or loaded
constexpr std::uint8_t Modified = 8; // the new content of a changed row
} // namespace row_state

// One entry of the change log: record numbers count the stored versions from 1.
struct ChangeLogEntry {
    int record = 0;
    int earlierRecord = 0; // the version a change supersedes; 0 for insertions and deletions
    int kind = 0;          // row_state::Inserted, row_state::Modified or row_state::Deleted

    friend bool operator==(const ChangeLogEntry&, const ChangeLogEntry&) = default;
};

// A stored row version: its state and its values (one per field, in definition order).
struct StoredRow {
    std::uint8_t state = 0;
    std::vector<Value> values;
};

// A stored row version where the dataset holds it: valid until the dataset's rows change.
struct StoredRowRef {
    std::uint8_t state = 0;
    std::span<const Value> values;
};

// One pending change of a logical row, as a provider applies it to a table.
struct PendingUpdate {
    enum class Kind { Insert, Modify, Delete };
    Kind kind = Kind::Modify;
    // The row as it was read (Modify, Delete): the provider finds the table row by the original
    // values of its key fields. Empty for Insert.
    std::vector<Value> originalValues;
    // The row as it is now (Insert, Modify). Empty for Delete.
    std::vector<Value> currentValues;
    // Modify: the fields whose value differs from the original; Insert: the fields not NULL.
    std::vector<int> changedFields;
};

// Receives what a data-aware view (the grid model) needs to follow a dataset. Rows are
// positions in the visible order, counted from 0. The "about to" calls come before the dataset
// changes, the others after.
class DataSetObserver {
public:
    virtual ~DataSetObserver() = default;
    // Anything may have changed: opened, closed, loaded, index or filter changed, display resumed.
    virtual void dataSetAboutToReset() {}
    virtual void dataSetReset() {}
    virtual void rowAboutToBeInserted(int /*row*/) {}
    virtual void rowInserted(int /*row*/) {}
    virtual void rowAboutToBeRemoved(int /*row*/) {}
    virtual void rowRemoved(int /*row*/) {}
    // The values of a visible row changed where it stands.
    virtual void rowChanged(int /*row*/) {}
    // The cursor moved to another row (-1: no current row).
    virtual void currentRowChanged(int /*row*/) {}
    // Browse, edit or insert state changed.
    virtual void stateChanged() {}
};

// A place in a dataset that survives changes of order, filter and row content.
struct Bookmark {
    std::uint32_t row = UINT32_MAX;
    bool isValid() const { return row != UINT32_MAX; }
    friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

// Options of a locate.
enum class LocateOption : unsigned {
    None = 0,
    Partial = 1,         // the last field's text need only begin with the value
    CaseInsensitive = 2, // text compared without regard to case
};
constexpr LocateOption operator|(LocateOption a, LocateOption b)
{
    return static_cast<LocateOption>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasOption(LocateOption set, LocateOption option)
{
    return (static_cast<unsigned>(set) & static_cast<unsigned>(option)) != 0;
}

// The in-memory dataset (client dataset) that every window works on: field definitions made at
// run time, every stored version of its rows with their states and the change log, a cursor
// over the visible rows, an optional index order and an optional filter.
//
// The visible rows are the stored versions without the superseded or deleted bit. Their default
// order is the order in which rows were stored (an inserted row stands before the row that was
// current when the insert began; a changed row keeps its place). An index (one or several
// fields) orders them by value instead. A filter hides rows. Every cursor position and count
// below is in this visible, filtered order.
class DataSet {
public:
    enum class State { Inactive, Browse, Edit, Insert };

    // Runs before a row is inserted or deleted; throwing (siops::Abort for silence) refuses.
    using Hook = std::function<void(DataSet&)>;

    DataSet();
    virtual ~DataSet();
    DataSet(const DataSet&) = delete;
    DataSet& operator=(const DataSet&) = delete;

    // --- Field definitions --------------------------------------------------------------
    // Replacing the fields closes the dataset.
    void setFields(std::vector<FieldDef> fields);
    void addField(FieldDef field);
    void clearFields();
    const std::vector<FieldDef>& fields() const { return fields_; }
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    // Position of a field by name, without regard to case; -1 when there is none.
    int findField(std::string_view name) const;
    // As findField, but raises siops::Error for an unknown name.
    int fieldIndex(std::string_view name) const;

    // --- Open and close -------------------------------------------------------------------
    // Opens an empty dataset over the field definitions, logging its changes (CreateDataSet).
    void createDataSet();
    // Opens the dataset empty when it is closed; an open dataset stays as it is. A dataset
    // over a query fetches its rows here instead.
    virtual void open();
    // Drops every row, the change log and the cursor; field definitions stay.
    void close();
    bool isActive() const { return state_ != State::Inactive; }
    State state() const { return state_; }

    // Rows read from elsewhere (a query result): stored as they are read, state 0, not logged.
    // Between beginLoad and endLoad the order, the filter and the observers catch up once, at
    // endLoad, which also goes to the first row; outside them each row is placed at once, the
    // cursor keeping its row (or coming to the new row when the dataset showed none).
    void beginLoad();
    void appendLoaded(std::vector<Value> values);
    // The same, taking the values out of a row that the reader keeps (and reuses).
    void appendLoaded(std::span<Value> values);
    void endLoad();

    // Replaces the whole content with stored versions and a change log, as a data packet holds
    // them, and opens on the first visible row. Raises siops::Error when the log names records
    // that do not exist; the dataset is then closed.
    void loadStored(std::vector<FieldDef> fields, std::vector<StoredRow> rows, std::vector<ChangeLogEntry> log);

    // The same, one stored version after the other, for a reader that builds each version's
    // values where the dataset keeps them: beginStoredLoad closes and empties the dataset;
    // appendStored stores a version of the state and gives its values, one per field, all
    // NULL, to be set in place; endStoredLoad gives the fields (as many as beginStoredLoad
    // said) and the change log, and opens as loadStored does, or raises siops::Error and leaves
    // the dataset closed and empty.
    void beginStoredLoad(std::size_t fieldCount);
    Value* appendStored(std::uint8_t state);
    void endStoredLoad(std::vector<FieldDef> fields, std::vector<ChangeLogEntry> log);

    // --- Cursor ---------------------------------------------------------------------------
    // Each move first ends a pending edit or insert (posted when a value was set, else cancelled).
    void first();
    void last();
    void next();
    void prior();
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    bool isEmpty() const { return recordCount() == 0; }
    int recordCount() const;
    // Current row's place in the visible order, counted from 1; 0 when there is no row.
    int recNo() const;
    void setRecNo(int recNo);
    // Current row's position counted from 0, or -1.
    int currentRow() const;

    Bookmark bookmark() const;
    // False when the bookmarked row is not visible (deleted or filtered out); the cursor stays.
    bool gotoBookmark(const Bookmark& mark);
    bool bookmarkValid(const Bookmark& mark) const;

    // --- Reading values -------------------------------------------------------------------
    // The current row's value (the edit buffer while editing or inserting).
    const Value& value(int field) const;
    const Value& value(std::string_view field) const { return value(fieldIndex(field)); }
    bool isNull(std::string_view field) const { return value(field).isNull(); }
    std::string asString(std::string_view field) const { return value(field).string(); }
    QString asText(std::string_view field) const { return value(field).toText(); }
    double asFloat(std::string_view field) const { return value(field).toFloat(); }
    std::int64_t asInteger(std::string_view field) const { return value(field).toInteger(); }
    QDate asDate(std::string_view field) const { return value(field).toDate(); }

    // Any visible row's value without moving the cursor (for views).
    const Value& valueAt(int row, int field) const;

    // --- Changing rows --------------------------------------------------------------------
    // Puts the current row in edit state; on an empty dataset it starts an insert instead.
    void edit();
    // Starts a new row before the current one / at the end. The before-insert hook runs first.
    void insert();
    void append();
    // Stores the edited or inserted row (required fields checked) and logs the change.
    void post();
    void cancel();
    // Deletes the current row after the before-delete hook; the cursor goes to the next row.
    void deleteRow();
    // Post when a value was set, cancel otherwise (what a move or a save does first).
    void checkBrowseMode();
    bool isModified() const { return modified_; }

    // Assign a field of the row being edited or inserted; text is cut to the field's width.
    void setValue(int field, Value value);
    void setValue(std::string_view field, Value value) { setValue(fieldIndex(field), std::move(value)); }
    void setString(std::string_view field, std::string_view bytes) { setValue(field, Value(bytes)); }
    void setText(std::string_view field, const QString& text);
    void setFloat(std::string_view field, double number) { setValue(field, Value(number)); }
    void setInteger(std::string_view field, std::int64_t number) { setValue(field, Value(number)); }
    void setDate(std::string_view field, QDate day) { setValue(field, Value(day)); }
    void setNull(std::string_view field) { setValue(field, Value()); }

    void setBeforeInsert(Hook hook) { beforeInsert_ = std::move(hook); }
    void setAfterInsert(Hook hook) { afterInsert_ = std::move(hook); }
    void setBeforeDelete(Hook hook) { beforeDelete_ = std::move(hook); }

    // --- Order, filter, locate --------------------------------------------------------------
    // Field names separated by ";" ("" for the default order). Text is compared by its bytes.
    void setIndexFieldNames(std::string_view names);
    const std::string& indexFieldNames() const { return indexFieldNames_; }

    // The filter text (filter language) and whether filtering is on, as separate settings.
    // A text that is not a valid expression raises siops::Error here. A change of the filter in
    // force goes to the first row it shows (a change of index keeps the current row).
    void setFilterText(std::string_view expression);
    const std::string& filterText() const { return filterText_; }
    // A structured filter; replaces the filter text.
    void setFilter(Filter filter);
    void setFiltered(bool on);
    bool isFiltered() const { return filtered_; }

    // Moves to the first visible row whose fields ("CODIGO" or "CODIGO;CHAVE") hold the values.
    // Returns false and leaves the cursor when there is none. On the leading fields of the index
    // it searches the order instead of reading every row.
    bool locate(std::string_view fields, const std::vector<Value>& values, LocateOption options = LocateOption::None);
    bool locate(std::string_view field, const Value& value, LocateOption options = LocateOption::None)
    {
        return locate(field, std::vector<Value>{value}, options);
    }

    // --- Change log -----------------------------------------------------------------------
    // Pending changes: the entries of the change log.
    int changeCount() const { return static_cast<int>(changeLog_.size()); }
    const std::vector<ChangeLogEntry>& changeLog() const { return changeLog_; }
    // Every stored version, in stored order (record number = position + 1).
    int storedCount() const { return static_cast<int>(versions_.size()); }
    StoredRowRef storedRow(int record) const; // record counted from 1
    // The visible rows' record numbers in the default order (what a packet without log holds).
    std::vector<int> visibleRecordsInDefaultOrder() const;

    // The pending changes per logical row, in the order of their first logged change. A row
    // inserted and then deleted gives nothing. The log stays as it is.
    std::vector<PendingUpdate> pendingUpdates() const;
    // Makes the current content the original: drops superseded and deleted versions, clears the
    // states and the log. A provider calls it only after its transaction committed.
    void mergeChangeLog();

    // --- Observers ------------------------------------------------------------------------
    void addObserver(DataSetObserver* observer);
    void removeObserver(DataSetObserver* observer);
    // Suspends the observers' notifications (nested); the last resume sends one reset.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disabledCount_ > 0; }

private:
    struct Version {
        Value* values = nullptr; // one per field, in the store
        std::uint32_t row = 0;   // the logical row this version belongs to
        std::uint8_t state = 0;
    };
    // The values of every stored version, one per field, in blocks that never move: a version
    // costs no allocation of its own, and its values stay where they are while others are added.
    // A block's values are made only when a version takes them, just before they are set.
    class ValueStore {
    public:
        ValueStore() = default;
        ValueStore(ValueStore&& other) noexcept { *this = std::move(other); }
        ValueStore& operator=(ValueStore&& other) noexcept;
        ~ValueStore() { release(); }

        void reset(std::size_t width);
        // width() values: taken from `from`, or NULL when it is empty.
        Value* add(std::span<Value> from = {});
        std::size_t width() const { return width_; }

    private:
        void release() noexcept;

        std::size_t width_ = 0;
        std::size_t used_ = 0;      // values made in the last block
        std::size_t blockSize_ = 0; // values per block, a whole number of versions
        std::vector<Value*> blocks_;
    };
    struct Row {
        std::uint64_t label = 0;            // place in the default order
        std::uint32_t current = UINT32_MAX; // visible version, UINT32_MAX when deleted
    };

    void requireActive() const;
    void requireEditing() const;
    void startInsert(bool atEnd);
    void postInsert();
    void postEdit();
    void resetContent();
    std::uint32_t storeVersion(std::vector<Value> values, std::uint32_t row, std::uint8_t state);
    std::uint32_t addVersion(std::uint32_t row, std::uint8_t state, std::span<Value> from = {});
    std::span<const Value> versionValues(std::uint32_t version) const
    {
        return {versions_[version].values, fields_.size()};
    }
    std::vector<Value> valuesOf(std::uint32_t version) const
    {
        const std::span<const Value> values = versionValues(version);
        return {values.begin(), values.end()};
    }
    void assignFields(std::vector<FieldDef> fields);
    void openStored(std::vector<ChangeLogEntry> log);
    std::uint32_t newRow(std::uint64_t label);
    std::uint64_t labelBefore(int orderPosition);
    std::uint64_t labelAtEnd() const;
    std::vector<int> resolveFieldList(std::string_view names) const;
    void refreshView(std::vector<int> indexFields, Filter::Bound filter, bool keepCurrentRow);
    int findPosition(const std::vector<int>& fields, const std::vector<Value>& keys, LocateOption options) const;
    void relabel();
    int orderPositionOf(std::uint32_t row) const;
    bool viewLess(std::uint32_t a, std::uint32_t b) const;
    bool passesFilter(std::uint32_t row) const;
    int insertIntoView(std::uint32_t row);
    void removeFromView(int position);
    int viewPositionOf(std::uint32_t row) const;
    void rebuildView();
    void moveTo(int position);
    void setState(State state);
    bool rowMatches(std::uint32_t row, const std::vector<int>& fields, const std::vector<Value>& values,
                    LocateOption options) const;
    const Value* rowValues(std::uint32_t row) const { return versions_[rows_[row].current].values; }

    template <typename F>
    void notify(F&& call);

    std::vector<FieldDef> fields_;
    ValueStore store_;
    std::vector<Version> versions_;
    std::vector<Row> rows_;
    std::vector<std::uint32_t> order_; // visible rows, default order
    std::vector<std::uint32_t> view_;  // visible rows passing the filter, index order
    std::vector<ChangeLogEntry> changeLog_;

    State state_ = State::Inactive;
    int position_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    std::vector<Value> buffer_;
    bool modified_ = false;
    std::uint32_t insertBefore_ = UINT32_MAX; // row the pending insert goes before; none: at the end
    int loading_ = 0;

    std::string indexFieldNames_;
    std::vector<int> indexFields_;
    std::string filterText_;
    Filter filter_;
    Filter::Bound boundFilter_;
    bool filtered_ = false;

    Hook beforeInsert_;
    Hook afterInsert_;
    Hook beforeDelete_;

    std::vector<DataSetObserver*> observers_;
    int disabledCount_ = 0;
};

// RAII form of disableControls / enableControls: a walk over a dataset suspends its grid.
class ControlsDisabler {
public:
    explicit ControlsDisabler(DataSet& dataSet) : dataSet_(dataSet) { dataSet_.disableControls(); }
    ~ControlsDisabler() { dataSet_.enableControls(); }
    ControlsDisabler(const ControlsDisabler&) = delete;
    ControlsDisabler& operator=(const ControlsDisabler&) = delete;

private:
    DataSet& dataSet_;
};

} // namespace siops
