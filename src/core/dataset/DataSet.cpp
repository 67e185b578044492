/*
 * Keeps a dataset's rows in memory with their full edit history. Each stored version of a row
 * lives in a block-based ValueStore; rows_ maps a stable row id to its current version and to a
 * label, and order_ holds the live rows sorted by label (the default order). view_ is the filtered
 * subset of order_, sorted by the index fields, and the cursor position is an index into view_.
 * Edits go through buffer_, and posting them stores a new version and appends to changeLog_, while
 * observers hear of resets, row moves and cursor moves unless controls are disabled or a load is
 * in progress. Bulk loads must run as beginLoad, appendLoaded, endLoad, or as beginStoredLoad,
 * appendStored, endStoredLoad, in that order.
 */
#include "core/dataset/DataSet.h"

#include "core/base/Ansi.h"
#include "core/base/Error.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>

namespace siops {

namespace {

// Marks a row with no visible version (deleted, or not yet given one) and, in insertBefore_, an
// insert with no row to go before.
constexpr std::uint32_t noRow = UINT32_MAX;
// Distance between the default-order labels of rows stored one after the other; an insert takes
// the middle of the gap before the row it goes before.
constexpr std::uint64_t labelGap = std::uint64_t{1} << 20;

// Returned by reference when the cursor has no row, so it needs a lifetime beyond any call.
const Value nullValue;

// Whether a value read from elsewhere is already what the field stores.
bool fitsAsItIs(const Value& value, const FieldDef& field)
{
    // A width of zero or less means no limit; with width 5, the 6-byte text "abcdef" does not fit
    // and is passed to coerceToField.
    switch (field.type) {
    case FieldType::String:
        return value.isNull()
               || (value.isString() && (field.width <= 0 || value.bytes().size() <= std::size_t(field.width)));
    case FieldType::Float:
        return value.isNull() || value.isFloat();
    case FieldType::Integer:
        return value.isNull() || value.isInteger();
    case FieldType::Date:
        return value.isNull() || value.isDate();
    }
    // Reached only for a type value outside the listed enumerators.
    return false;
}

QString nameText(std::string_view name)
{
    // Each byte becomes one character, so any name, however encoded, can be shown in an error
    // message.
    return QString::fromLatin1(name.data(), static_cast<int>(name.size()));
}

std::string_view trimmed(std::string_view text)
{
    // Every byte up to and including space counts as blank, control bytes too.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ')
        text.remove_suffix(1);
    return text;
}

// A locate key converted to the field's type without cutting text to the width (a longer text
// must not match a stored one that was cut). False when no value of the field can equal it.
bool keyForField(const Value& key, const FieldDef& field, Value& out)
{
    // A null key stays null; for a string field any key is compared as its text, with no cut to
    // the width.
    if (key.isNull() || field.type == FieldType::String) {
        out = key.isNull() ? key : Value(key.toString());
        return true;
    }
    // An integer field can never hold 2.5, so no row can match it; 2.0 goes on to coercion and
    // becomes 2.
    if (field.type == FieldType::Integer && key.isFloat() && std::trunc(key.toFloat()) != key.toFloat())
        return false;
    // A key that coercion rejects can equal no stored value, so the search reports no match
    // instead of raising.
    try {
        out = coerceToField(key, field);
        return true;
    } catch (const Error&) {
        return false;
    }
}

} // namespace

DataSet::DataSet() = default;
DataSet::~DataSet() = default;

template <typename F>
void DataSet::notify(F&& call)
{
    // Nothing is sent while controls are disabled or a load runs; enableControls and endLoad send
    // a full reset afterwards.
    if (disabledCount_ > 0 || loading_ > 0)
        return;
    // Iterates over a copy, so an observer that adds or removes observers from inside a callback
    // does not disturb the loop.
    const std::vector<DataSetObserver*> observers = observers_;
    for (DataSetObserver* observer : observers)
        call(*observer);
}

// --- Field definitions ------------------------------------------------------------------------

void DataSet::setFields(std::vector<FieldDef> fields)
{
    // Rows are stored at the width of the field list, so changing the fields drops every row.
    close();
    assignFields(std::move(fields));
}

void DataSet::assignFields(std::vector<FieldDef> fields)
{
    fields_.clear();
    // Names seen so far in upper case: a packet may bring tens of thousands of fields.
    std::unordered_set<std::string> names;
    names.reserve(fields.size());
    for (FieldDef& field : fields) {
        std::string name = field.name;
        // Only ASCII letters are folded, so "Code" and "CODE" clash while names that differ only
        // in accented letters do not.
        for (char& c : name)
            c = c >= 'a' && c <= 'z' ? char(c - 32) : c;
        // On a duplicate, fields_ keeps only the fields before it, because it was cleared first
        // and is filled as names pass.
        if (!names.insert(std::move(name)).second)
            throw Error(QStringLiteral("Campo '%1' repetido").arg(nameText(field.name)));
        fields_.push_back(std::move(field));
    }
}

void DataSet::addField(FieldDef field)
{
    close();
    // The whole list goes through assignFields again so that the new field's name is checked
    // against all the existing ones.
    std::vector<FieldDef> fields = fields_;
    fields.push_back(std::move(field));
    assignFields(std::move(fields));
}

void DataSet::clearFields()
{
    close();
    fields_.clear();
}

int DataSet::findField(std::string_view name) const
{
    return siops::findField(fields_, name);
}

int DataSet::fieldIndex(std::string_view name) const
{
    // A negative result from findField means there is no such name.
    const int index = findField(name);
    if (index < 0)
        throw Error(QStringLiteral("Campo '%1' não encontrado").arg(nameText(name)));
    return index;
}

std::vector<int> DataSet::resolveFieldList(std::string_view names) const
{
    // Splits on ";" and trims each part: "Code ; Name" gives the indexes of Code and Name, a blank
    // string gives an empty list, and an unknown name raises.
    std::vector<int> indexes;
    while (!trimmed(names).empty()) {
        const std::size_t semicolon = names.find(';');
        indexes.push_back(fieldIndex(trimmed(names.substr(0, semicolon))));
        // The loop stops once the rest is blank, so a trailing ";" adds nothing.
        names = semicolon == std::string_view::npos ? std::string_view() : names.substr(semicolon + 1);
    }
    return indexes;
}

// --- Open and close ---------------------------------------------------------------------------

void DataSet::resetContent()
{
    // Resets the store to the current field count; state_ is left to the caller.
    store_.reset(fields_.size());
    versions_.clear();
    rows_.clear();
    order_.clear();
    view_.clear();
    changeLog_.clear();
    position_ = -1;
    bof_ = eof_ = true;
    buffer_.clear();
    modified_ = false;
}

void DataSet::createDataSet()
{
    // The index list and the filter are resolved before any notification, so a bad field name or
    // filter raises while the dataset is still as it was.
    std::vector<int> indexFields = resolveFieldList(indexFieldNames_);
    Filter::Bound bound = filtered_ ? filter_.bind(fields_) : Filter::Bound();
    notify([](DataSetObserver& o) { o.dataSetAboutToReset(); });
    resetContent();
    indexFields_ = std::move(indexFields);
    boundFilter_ = std::move(bound);
    state_ = State::Browse;
    notify([](DataSetObserver& o) { o.dataSetReset(); });
    notify([](DataSetObserver& o) { o.stateChanged(); });
    notify([](DataSetObserver& o) { o.currentRowChanged(-1); });
}

void DataSet::open()
{
    // Has no effect on an open dataset; its rows are kept.
    if (!isActive())
        createDataSet();
}

void DataSet::close()
{
    if (!isActive()) {
        resetContent(); // what a stored load that failed half-way left
        return;
    }
    // A load that failed half-way ends here: the reset it announced is the one sent below.
    loading_ = 0;
    notify([](DataSetObserver& o) { o.dataSetAboutToReset(); });
    resetContent();
    state_ = State::Inactive;
    notify([](DataSetObserver& o) { o.dataSetReset(); });
    notify([](DataSetObserver& o) { o.stateChanged(); });
}

// A pending edit is posted or cancelled first. The about-to-reset notice goes out before loading_
// rises, so only the outermost of nested loads sends it.
void DataSet::beginLoad()
{
    requireActive();
    checkBrowseMode();
    notify([](DataSetObserver& o) { o.dataSetAboutToReset(); });
    ++loading_;
}

void DataSet::appendLoaded(std::vector<Value> values)
{
    // Forwards to the span overload, which moves the values out of the vector.
    appendLoaded(std::span<Value>(values));
}

void DataSet::appendLoaded(std::span<Value> values)
{
    requireActive();
    // A row must hold exactly one value per field.
    if (values.size() != fields_.size())
        throw Error(QStringLiteral("Linha com %1 valores para %2 campos").arg(values.size()).arg(fields_.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const FieldDef& field = fields_[i];
        Value& value = values[i];
        // Values are converted in place, and the caller's span is then moved from.
        if (!fitsAsItIs(value, field))
            value = coerceToField(value, field);
    }
    // The row is labelled after the last row in default order and stored with state 0, so it is
    // not an update and gets no change-log entry.
    const std::uint32_t row = newRow(labelAtEnd());
    addVersion(row, 0, values);
    order_.push_back(row);
    // During a load the view is left alone; endLoad rebuilds it once for all rows.
    if (loading_ > 0)
        return;
    // Placed at once: the cursor stays on its row, or comes to the first row of a dataset that had none.
    const int position = insertIntoView(row);
    // A row that fails the filter is stored but not shown.
    if (position < 0)
        return;
    if (position_ < 0) {
        moveTo(position);
        bof_ = eof_ = false;
    } else if (position <= position_) {
        moveTo(position_ + 1);
    }
}

void DataSet::endLoad()
{
    // An endLoad without a matching beginLoad does nothing, and only the outermost call rebuilds
    // the view.
    if (loading_ == 0)
        return;
    if (--loading_ > 0)
        return;
    rebuildView();
    // After a load the cursor is on the first row, or on none when the view is empty.
    position_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    notify([](DataSetObserver& o) { o.dataSetReset(); });
    notify([this](DataSetObserver& o) { o.currentRowChanged(position_); });
}

void DataSet::loadStored(std::vector<FieldDef> fields, std::vector<StoredRow> rows, std::vector<ChangeLogEntry> log)
{
    // Closes the dataset and sizes the store for the given field count.
    beginStoredLoad(fields.size());
    for (StoredRow& row : rows) {
        // Closing here releases the versions already stored before the error leaves.
        if (row.values.size() != fields.size()) {
            close();
            throw Error(QStringLiteral("Pacote de dados inválido: linha com número errado de valores"));
        }
        // appendStored hands back room for fields.size() values, and the row's values are moved
        // into it.
        std::move(row.values.begin(), row.values.end(), appendStored(row.state));
    }
    endStoredLoad(std::move(fields), std::move(log));
}

void DataSet::beginStoredLoad(std::size_t fieldCount)
{
    // Runs as the first of beginStoredLoad, appendStored and endStoredLoad; the dataset stays
    // inactive until endStoredLoad opens it.
    close();
    store_.reset(fieldCount);
}

Value* DataSet::appendStored(std::uint8_t state)
{
    // The row id 0 is a placeholder until openStored assigns real rows; the values start
    // default-constructed, or the pointer is null when there are no fields.
    versions_.push_back(Version{store_.add(), 0, state});
    return versions_.back().values;
}

void DataSet::endStoredLoad(std::vector<FieldDef> fields, std::vector<ChangeLogEntry> log)
{
    try {
        // The field list must match the width the rows were stored at.
        if (fields.size() != store_.width())
            throw Error(QStringLiteral("Pacote de dados inválido: linha com número errado de valores"));
        assignFields(std::move(fields));
        openStored(std::move(log));
    } catch (...) {
        // On any failure the stored versions are dropped, and the dataset stays closed as
        // beginStoredLoad left it.
        resetContent();
        throw;
    }
}

void DataSet::openStored(std::vector<ChangeLogEntry> log)
{
    // Log records are 1-based version numbers. {record 5, earlier 3, Modified} is valid; {record
    // 3, earlier 5} is not, because a version can only supersede an earlier one. Inserted and
    // Deleted entries must have earlier 0.
    const int count = static_cast<int>(versions_.size());
    // earlier[i] is the 0-based version that version i supersedes, or -1.
    std::vector<int> earlier(versions_.size(), -1);
    for (const ChangeLogEntry& entry : log) {
        const bool recordOk = entry.record >= 1 && entry.record <= count;
        const bool kindOk =
            entry.kind == row_state::Inserted || entry.kind == row_state::Deleted
            || (entry.kind == row_state::Modified && entry.earlierRecord >= 1 && entry.earlierRecord < entry.record);
        if (!recordOk || !kindOk || (entry.kind != row_state::Modified && entry.earlierRecord != 0))
            throw Error(QStringLiteral("Pacote de dados inválido: registro de alterações incoerente"));
        if (entry.kind == row_state::Modified)
            earlier[std::size_t(entry.record - 1)] = entry.earlierRecord - 1;
    }
    // Resolved before the notice below, so an unknown index field or a bad filter raises before
    // observers hear of a reset.
    std::vector<int> indexFields = resolveFieldList(indexFieldNames_);
    Filter::Bound bound = filtered_ ? filter_.bind(fields_) : Filter::Bound();

    notify([](DataSetObserver& o) { o.dataSetAboutToReset(); });
    rows_.reserve(versions_.size());
    order_.reserve(versions_.size());
    for (std::size_t i = 0; i < versions_.size(); ++i) {
        // A version is shown when it is neither superseded nor deleted.
        const bool visible = (versions_[i].state & (row_state::Superseded | row_state::Deleted)) == 0;
        // A changed row's new version takes the place of the version it supersedes.
        std::uint32_t row = noRow;
        // A superseding version takes over the older version's row only when it is itself hidden
        // or the row has no visible version yet; a second visible claimant gets a row of its own.
        if (earlier[i] >= 0) {
            const std::uint32_t candidate = versions_[std::size_t(earlier[i])].row;
            if (!visible || rows_[candidate].current == noRow)
                row = candidate;
        }
        if (row == noRow)
            row = newRow(std::uint64_t(rows_.size() + 1) * labelGap);
        versions_[i].row = row;
        if (visible)
            rows_[row].current = static_cast<std::uint32_t>(i);
    }
    // Row ids are handed out in rising label order, so this loop leaves order_ sorted by label.
    for (std::uint32_t row = 0; row < rows_.size(); ++row)
        if (rows_[row].current != noRow)
            order_.push_back(row);
    changeLog_ = std::move(log);
    indexFields_ = std::move(indexFields);
    boundFilter_ = std::move(bound);
    state_ = State::Browse;
    rebuildView();
    // The cursor opens on the first row.
    position_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    notify([](DataSetObserver& o) { o.dataSetReset(); });
    notify([](DataSetObserver& o) { o.stateChanged(); });
    notify([this](DataSetObserver& o) { o.currentRowChanged(position_); });
}

// --- Cursor -----------------------------------------------------------------------------------

void DataSet::moveTo(int position)
{
    // Clamps the target: with 3 rows, 7 becomes 2 and -1 becomes 0; an empty view gives -1.
    // Observers are told only of a real move, which is why callers set position_ to -2 to force
    // the notice.
    const int size = static_cast<int>(view_.size());
    position = size == 0 ? -1 : std::clamp(position, 0, size - 1);
    const bool moved = position != position_;
    position_ = position;
    if (moved)
        notify([this](DataSetObserver& o) { o.currentRowChanged(position_); });
}

void DataSet::first()
{
    requireActive();
    checkBrowseMode();
    // bof is set even on an empty view; eof is set only when the view is empty.
    moveTo(0);
    bof_ = true;
    eof_ = view_.empty();
}

void DataSet::last()
{
    requireActive();
    checkBrowseMode();
    moveTo(static_cast<int>(view_.size()) - 1);
    eof_ = true;
    bof_ = view_.empty();
}

void DataSet::next()
{
    requireActive();
    checkBrowseMode();
    // On the last row the cursor stays put and only eof is set.
    if (position_ + 1 < static_cast<int>(view_.size())) {
        moveTo(position_ + 1);
        bof_ = eof_ = false;
    } else {
        eof_ = true;
    }
}

void DataSet::prior()
{
    requireActive();
    checkBrowseMode();
    // On the first row the cursor stays put and only bof is set.
    if (position_ > 0) {
        moveTo(position_ - 1);
        bof_ = eof_ = false;
    } else {
        bof_ = true;
    }
}

int DataSet::recordCount() const
{
    return isActive() ? static_cast<int>(view_.size()) : 0;
}

int DataSet::recNo() const
{
    // 1-based; 0 means inactive or no current row.
    return isActive() ? position_ + 1 : 0;
}

void DataSet::setRecNo(int recNo)
{
    requireActive();
    checkBrowseMode();
    // An out-of-range number is clamped to the first or last row, not rejected.
    moveTo(recNo - 1);
    bof_ = eof_ = view_.empty();
}

int DataSet::currentRow() const
{
    return isActive() ? position_ : -1;
}

Bookmark DataSet::bookmark() const
{
    // A bookmark holds the row id rather than the position, so it survives resorting, filtering
    // and inserts.
    if (!isActive() || position_ < 0)
        return {};
    return Bookmark{view_[std::size_t(position_)]};
}

bool DataSet::bookmarkValid(const Bookmark& mark) const
{
    // Valid only while the row is live, passes the filter and is present in the view.
    return isActive() && viewPositionOf(mark.row) >= 0;
}

bool DataSet::gotoBookmark(const Bookmark& mark)
{
    requireActive();
    checkBrowseMode();
    const int position = viewPositionOf(mark.row);
    if (position < 0)
        return false;
    moveTo(position);
    bof_ = eof_ = false;
    return true;
}

// --- Reading values ---------------------------------------------------------------------------

const Value& DataSet::value(int field) const
{
    requireActive();
    if (field < 0 || field >= fieldCount())
        throw Error(QStringLiteral("Campo número %1 não existe").arg(field));
    // While editing or inserting, reads see the unposted buffer.
    if (state_ == State::Edit || state_ == State::Insert)
        return buffer_[std::size_t(field)];
    if (position_ < 0)
        return nullValue;
    return rowValues(view_[std::size_t(position_)])[std::size_t(field)];
}

const Value& DataSet::valueAt(int row, int field) const
{
    // row is a view position, not a row id.
    if (!isActive() || row < 0 || row >= static_cast<int>(view_.size()) || field < 0 || field >= fieldCount())
        throw Error(QStringLiteral("Linha %1, campo %2 fora do conjunto de dados").arg(row).arg(field));
    return rowValues(view_[std::size_t(row)])[std::size_t(field)];
}

// --- Changing rows ----------------------------------------------------------------------------

void DataSet::requireActive() const
{
    if (!isActive())
        throw Error(QStringLiteral("Operação não permitida: o conjunto de dados está fechado"));
}

void DataSet::requireEditing() const
{
    if (state_ != State::Edit && state_ != State::Insert)
        throw Error(QStringLiteral("O conjunto de dados não está em modo de edição ou inclusão"));
}

void DataSet::setState(State state)
{
    // Observers hear only of real state changes.
    if (state_ == state)
        return;
    state_ = state;
    notify([](DataSetObserver& o) { o.stateChanged(); });
}

void DataSet::edit()
{
    requireActive();
    // Calling edit again while already editing or inserting keeps the current buffer.
    if (state_ == State::Edit || state_ == State::Insert)
        return;
    // Editing an empty dataset starts an insert instead.
    if (view_.empty()) {
        insert();
        return;
    }
    // The buffer is a copy of the current version, which remains unchanged until post.
    const Value* values = rowValues(view_[std::size_t(position_)]);
    buffer_.assign(values, values + fields_.size());
    modified_ = false;
    setState(State::Edit);
}

void DataSet::insert()
{
    startInsert(false);
}

void DataSet::append()
{
    startInsert(true);
}

void DataSet::startInsert(bool atEnd)
{
    requireActive();
    // A pending edit is ended first; beforeInsert_ may raise to abort before the state changes.
    checkBrowseMode();
    if (beforeInsert_)
        beforeInsert_(*this);
    // Remembers the row id of the current row; noRow means append at the end of the default order.
    insertBefore_ = (atEnd || position_ < 0) ? noRow : view_[std::size_t(position_)];
    buffer_.assign(fields_.size(), Value());
    modified_ = false;
    setState(State::Insert);
    if (afterInsert_)
        afterInsert_(*this);
}

void DataSet::setValue(int field, Value value)
{
    requireEditing();
    if (field < 0 || field >= fieldCount())
        throw Error(QStringLiteral("Campo número %1 não existe").arg(field));
    const FieldDef& def = fields_[std::size_t(field)];
    if (def.readOnly)
        throw Error(QStringLiteral("O campo '%1' não pode ser alterado").arg(nameText(def.name)));
    // Converted to the field's type first, so a value that does not convert raises and leaves the
    // buffer as it was.
    buffer_[std::size_t(field)] = coerceToField(value, def);
    // Set even when the new value equals the old, so checkBrowseMode will post rather than cancel.
    modified_ = true;
}

void DataSet::setText(std::string_view field, const QString& text)
{
    // The text is converted to ANSI bytes and then set through the field-name overload.
    setValue(field, Value(toAnsi(text)));
}

void DataSet::post()
{
    requireEditing();
    // Required fields are checked before anything is stored; a failure leaves the dataset in edit
    // or insert state.
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].required && buffer_[i].isNull())
            throw Error(QStringLiteral("O campo '%1' deve ter um valor").arg(nameText(fields_[i].name)));
    if (state_ == State::Insert)
        postInsert();
    else
        postEdit();
}

void DataSet::postInsert()
{
    // The insert goes before the remembered row in default order, or at the end if that row has
    // since been deleted.
    const int before =
        (insertBefore_ != noRow && rows_[insertBefore_].current != noRow) ? orderPositionOf(insertBefore_) : -1;
    const std::uint64_t label = before >= 0 ? labelBefore(before) : labelAtEnd();
    const std::uint32_t row = newRow(label);
    // The buffer is moved into the store, and the new version becomes the row's current one.
    const std::uint32_t version = storeVersion(std::move(buffer_), row, row_state::Inserted);
    // Log records are 1-based version numbers.
    changeLog_.push_back({int(version) + 1, 0, row_state::Inserted});
    order_.insert(before >= 0 ? order_.begin() + before : order_.end(), row);
    buffer_.clear();
    modified_ = false;
    state_ = State::Browse;
    // A row that fails the filter is stored, but the cursor stays where it was.
    const int position = insertIntoView(row);
    if (position >= 0) {
        position_ = -2; // make moveTo announce the new row, even where it took the old one's number
        moveTo(position);
    }
    bof_ = eof_ = false;
    notify([](DataSetObserver& o) { o.stateChanged(); });
}

void DataSet::postEdit()
{
    // The old version is kept and marked superseded, so the change log can reach it.
    const int oldPosition = position_;
    const std::uint32_t row = view_[std::size_t(oldPosition)];
    const std::uint32_t oldVersion = rows_[row].current;
    const std::uint8_t oldState = versions_[oldVersion].state;
    versions_[oldVersion].state = oldState | row_state::Superseded;
    const std::uint32_t newVersion =
        storeVersion(std::move(buffer_), row, std::uint8_t(row_state::Modified | (oldState & row_state::Inserted)));
    changeLog_.push_back({int(newVersion) + 1, int(oldVersion) + 1, row_state::Modified});
    buffer_.clear();
    modified_ = false;
    state_ = State::Browse;

    // The row keeps its place when it still passes the filter and still sorts between its
    // neighbours; otherwise it leaves the view and comes back where it now belongs.
    rows_[row].current = newVersion;
    const bool passes = passesFilter(row);
    // Stays in place when the row still passes the filter and sorts after its predecessor and
    // before its successor in the view; a first or last row needs only one of these checks.
    const bool staysInPlace =
        passes && (oldPosition == 0 || viewLess(view_[std::size_t(oldPosition - 1)], row))
        && (oldPosition + 1 == static_cast<int>(view_.size()) || viewLess(row, view_[std::size_t(oldPosition + 1)]));
    if (staysInPlace) {
        notify([oldPosition](DataSetObserver& o) { o.rowChanged(oldPosition); });
    } else {
        // The old version is put back for the removal, so observers told of it still see the row's
        // values as they were.
        rows_[row].current = oldVersion;
        removeFromView(oldPosition);
        rows_[row].current = newVersion;
        // A row that no longer passes the filter leaves the view, and the cursor lands on the row
        // that now holds the old position, clamped.
        const int position = passes ? insertIntoView(row) : -1;
        position_ = -2; // make moveTo announce the new current row
        moveTo(position >= 0 ? position : oldPosition);
    }
    bof_ = eof_ = false;
    notify([](DataSetObserver& o) { o.stateChanged(); });
}

void DataSet::cancel()
{
    if (state_ != State::Edit && state_ != State::Insert)
        return;
    // An unposted insert leaves nothing behind: no row, version or log entry.
    buffer_.clear();
    modified_ = false;
    setState(State::Browse);
}

void DataSet::checkBrowseMode()
{
    if (state_ != State::Edit && state_ != State::Insert)
        return;
    // Any change set in the buffer is posted, which may raise for a missing required field;
    // otherwise the edit is cancelled.
    if (modified_)
        post();
    else
        cancel();
}

void DataSet::deleteRow()
{
    requireActive();
    // Deleting during an insert only drops the unposted row.
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    if (view_.empty())
        throw Error(QStringLiteral("Não é possível excluir: o conjunto de dados está vazio"));
    // beforeDelete_ may raise to stop the delete before anything changes.
    if (beforeDelete_)
        beforeDelete_(*this);
    // Unposted changes to the row being deleted are discarded.
    cancel();
    const int position = position_;
    const std::uint32_t row = view_[std::size_t(position)];
    const std::uint32_t version = rows_[row].current;
    // The version is kept and only marked, so pendingUpdates can still report the original values.
    versions_[version].state |= row_state::Deleted;
    changeLog_.push_back({int(version) + 1, 0, row_state::Deleted});
    order_.erase(order_.begin() + orderPositionOf(row));
    removeFromView(position);
    rows_[row].current = noRow;
    // Forces the notice; the cursor keeps its number, which now names the next row, or the new
    // last row when the deleted row was last.
    position_ = -2;
    moveTo(position);
    eof_ = view_.empty();
    bof_ = view_.empty();
}

// --- Stored rows, order and view --------------------------------------------------------------

std::uint32_t DataSet::storeVersion(std::vector<Value> values, std::uint32_t row, std::uint8_t state)
{
    // Moves the buffer's values into the store.
    return addVersion(row, state, values);
}

std::uint32_t DataSet::addVersion(std::uint32_t row, std::uint8_t state, std::span<Value> from)
{
    // Values are moved from the span, or default-constructed when it is empty.
    versions_.push_back(Version{store_.add(from), row, state});
    const auto index = static_cast<std::uint32_t>(versions_.size() - 1);
    rows_[row].current = index;
    return index;
}

DataSet::ValueStore& DataSet::ValueStore::operator=(ValueStore&& other) noexcept
{
    // Frees this store's blocks and takes the other's; the other is left with no blocks, so its
    // own release frees nothing.
    if (this != &other) {
        release();
        width_ = other.width_;
        used_ = other.used_;
        blockSize_ = other.blockSize_;
        blocks_ = std::move(other.blocks_);
        other.blocks_.clear();
    }
    return *this;
}

void DataSet::ValueStore::release() noexcept
{
    // Only the last block is partly used (used_ values); the earlier ones are full. Values are
    // destroyed before the raw memory is freed.
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        std::destroy_n(blocks_[i], i + 1 == blocks_.size() ? used_ : blockSize_);
        ::operator delete(blocks_[i]);
    }
    blocks_.clear();
}

void DataSet::ValueStore::reset(std::size_t width)
{
    // About 16 000 values a block: few blocks for long datasets, little waste for short ones.
    constexpr std::size_t valuesPerBlock = 16384;
    release();
    width_ = width;
    // Blocks hold whole rows: width 10 gives 1638 rows (16 380 values), and width 20 000 gives one
    // row a block. A width of 0 stores nothing.
    blockSize_ = width == 0 ? 0 : std::max<std::size_t>(1, valuesPerBlock / width) * width;
    // Marking the block full makes the first add allocate.
    used_ = blockSize_;
}

Value* DataSet::ValueStore::add(std::span<Value> from)
{
    // With no fields there is nothing to store, and rows carry a null pointer.
    if (width_ == 0)
        return nullptr;
    if (used_ == blockSize_) {
        blocks_.push_back(static_cast<Value*>(::operator new(blockSize_ * sizeof(Value))));
        used_ = 0;
    }
    Value* values = blocks_.back() + used_;
    if (from.empty())
        std::uninitialized_value_construct_n(values, width_);
    else
        std::uninitialized_move_n(from.begin(), width_, values);
    used_ += width_;
    return values;
}

std::uint32_t DataSet::newRow(std::uint64_t label)
{
    // A new row has no visible version until one is stored for it.
    rows_.push_back(Row{label, noRow});
    return static_cast<std::uint32_t>(rows_.size() - 1);
}

std::uint64_t DataSet::labelAtEnd() const
{
    // The first label is labelGap; after a last label of 3·labelGap the next is 4·labelGap.
    return order_.empty() ? labelGap : rows_[order_.back()].label + labelGap;
}

std::uint64_t DataSet::labelBefore(int orderPosition)
{
    const auto gapAt = [&] {
        const std::uint64_t high = rows_[order_[std::size_t(orderPosition)]].label;
        // The gap before the first row starts at 0.
        const std::uint64_t low = orderPosition > 0 ? rows_[order_[std::size_t(orderPosition - 1)]].label : 0;
        return std::pair(low, high);
    };
    auto [low, high] = gapAt();
    // With labels 1 048 576 and 2 097 152 the new label is 1 572 864. When no integer lies
    // strictly between them, all rows are spread back to multiples of labelGap and the gap is
    // measured again.
    if (high - low < 2) {
        relabel();
        std::tie(low, high) = gapAt();
    }
    return low + (high - low) / 2;
}

void DataSet::relabel()
{
    // Keeps the current default order, only spacing the labels out again.
    for (std::size_t i = 0; i < order_.size(); ++i)
        rows_[order_[i]].label = std::uint64_t(i + 1) * labelGap;
}

int DataSet::orderPositionOf(std::uint32_t row) const
{
    const std::uint64_t label = rows_[row].label;
    // Binary search by label, valid because labels rise strictly along order_; for a row not in
    // order_ it gives the place where the row would go.
    const auto it = std::lower_bound(order_.begin(), order_.end(), label,
                                     [this](std::uint32_t r, std::uint64_t l) { return rows_[r].label < l; });
    return static_cast<int>(it - order_.begin());
}

bool DataSet::viewLess(std::uint32_t a, std::uint32_t b) const
{
    // Index fields are compared first; ties fall back to the label, so the order is total and with
    // no index it is the default order.
    if (!indexFields_.empty()) {
        const Value* x = rowValues(a);
        const Value* y = rowValues(b);
        for (int field : indexFields_) {
            const int c = compareValues(x[std::size_t(field)], y[std::size_t(field)]);
            if (c != 0)
                return c < 0;
        }
    }
    return rows_[a].label < rows_[b].label;
}

bool DataSet::passesFilter(std::uint32_t row) const
{
    // An empty bound filter is taken to accept every row.
    return boundFilter_.accepts({rowValues(row), fields_.size()});
}

int DataSet::insertIntoView(std::uint32_t row)
{
    if (!passesFilter(row))
        return -1;
    // Since viewLess is a total order, lower_bound gives the one right place; observers are told
    // before and after the insert.
    const auto it = std::lower_bound(view_.begin(), view_.end(), row,
                                     [this](std::uint32_t a, std::uint32_t b) { return viewLess(a, b); });
    const int position = static_cast<int>(it - view_.begin());
    notify([position](DataSetObserver& o) { o.rowAboutToBeInserted(position); });
    view_.insert(it, row);
    notify([position](DataSetObserver& o) { o.rowInserted(position); });
    return position;
}

void DataSet::removeFromView(int position)
{
    notify([position](DataSetObserver& o) { o.rowAboutToBeRemoved(position); });
    view_.erase(view_.begin() + position);
    notify([position](DataSetObserver& o) { o.rowRemoved(position); });
}

int DataSet::viewPositionOf(std::uint32_t row) const
{
    // Ids outside rows_, deleted rows and rows the filter rejects have no position.
    if (row >= rows_.size() || rows_[row].current == noRow || !passesFilter(row))
        return -1;
    const auto it = std::lower_bound(view_.begin(), view_.end(), row,
                                     [this](std::uint32_t a, std::uint32_t b) { return viewLess(a, b); });
    // The found slot must hold this exact row, or the row is not in the view.
    return (it != view_.end() && *it == row) ? static_cast<int>(it - view_.begin()) : -1;
}

void DataSet::rebuildView()
{
    if (boundFilter_.isEmpty()) {
        // With no filter the view starts as a copy of the default order.
        view_ = order_;
    } else {
        view_.clear();
        view_.reserve(order_.size());
        for (std::uint32_t row : order_)
            if (passesFilter(row))
                view_.push_back(row);
    }
    if (indexFields_.empty())
        return;
    // A query that ordered its rows as the index does (a page reopened) needs one pass, not a sort.
    const auto less = [this](std::uint32_t a, std::uint32_t b) { return viewLess(a, b); };
    // Sorting is skipped when the rows already follow the index.
    if (!std::is_sorted(view_.begin(), view_.end(), less))
        std::sort(view_.begin(), view_.end(), less);
}

void DataSet::refreshView(std::vector<int> indexFields, Filter::Bound filter, bool keepCurrentRow)
{
    // The bookmark is taken before the view changes, so the cursor can find its row again
    // afterwards.
    const Bookmark mark = keepCurrentRow ? bookmark() : Bookmark{};
    notify([](DataSetObserver& o) { o.dataSetAboutToReset(); });
    indexFields_ = std::move(indexFields);
    boundFilter_ = std::move(filter);
    rebuildView();
    const int position = viewPositionOf(mark.row);
    // When that row is gone, the cursor goes to the first row and bof is set.
    position_ = position >= 0 ? position : (view_.empty() ? -1 : 0);
    bof_ = position < 0;
    eof_ = view_.empty();
    notify([](DataSetObserver& o) { o.dataSetReset(); });
    notify([this](DataSetObserver& o) { o.currentRowChanged(position_); });
}

// --- Order, filter, locate --------------------------------------------------------------------

void DataSet::setIndexFieldNames(std::string_view names)
{
    // While closed, only the names are kept; they are resolved at open.
    if (!isActive()) {
        indexFieldNames_ = names;
        return;
    }
    // Resolved before the pending edit is posted, so an unknown name raises without side effects.
    std::vector<int> indexFields = resolveFieldList(names);
    checkBrowseMode();
    indexFieldNames_ = names;
    refreshView(std::move(indexFields), boundFilter_, true);
}

void DataSet::setFilterText(std::string_view expression)
{
    setFilter(Filter::parse(expression));
    // Set after setFilter, which clears the text, so the text stays paired with the parsed filter.
    filterText_ = expression;
}

void DataSet::setFilter(Filter filter)
{
    // The filter is bound to the fields only when active and filtered; otherwise binding waits for
    // open or setFiltered.
    Filter::Bound bound = (isActive() && filtered_) ? filter.bind(fields_) : Filter::Bound();
    filter_ = std::move(filter);
    filterText_.clear();
    if (isActive() && filtered_) {
        checkBrowseMode();
        refreshView(indexFields_, std::move(bound), false);
    }
}

void DataSet::setFiltered(bool on)
{
    if (!isActive()) {
        filtered_ = on;
        return;
    }
    // Bound before the pending edit is posted, so a filter that does not fit the fields raises
    // first.
    Filter::Bound bound = on ? filter_.bind(fields_) : Filter::Bound();
    checkBrowseMode();
    filtered_ = on;
    refreshView(indexFields_, std::move(bound), false);
}

bool DataSet::rowMatches(std::uint32_t row, const std::vector<int>& fields, const std::vector<Value>& keys,
                         LocateOption options) const
{
    // A null key matches only a null value.
    const Value* values = rowValues(row);
    const bool ignoreCase = hasOption(options, LocateOption::CaseInsensitive);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Value& value = values[std::size_t(fields[i])];
        const Value& key = keys[i];
        if (key.isNull() || value.isNull()) {
            if (key.isNull() != value.isNull())
                return false;
            continue;
        }
        // Partial applies only to the last field and compares text prefixes: the key "AB" matches
        // "ABC". CaseInsensitive compares ANSI upper case, and only for string values.
        const bool partial = hasOption(options, LocateOption::Partial) && i + 1 == fields.size();
        if (partial || (ignoreCase && value.isString())) {
            std::string text = value.toString();
            std::string wanted = key.toString();
            if (ignoreCase) {
                text = ansiUpper(text);
                wanted = ansiUpper(wanted);
            }
            if (partial ? !text.starts_with(wanted) : text != wanted)
                return false;
        } else if (compareValues(value, key) != 0) {
            return false;
        }
    }
    return true;
}

int DataSet::findPosition(const std::vector<int>& fields, const std::vector<Value>& keys, LocateOption options) const
{
    const bool partial = hasOption(options, LocateOption::Partial);
    // How many leading locate fields are the leading fields of the index: on those the view is
    // sorted, so the first candidate is found by halving instead of reading every row.
    std::size_t sorted = 0;
    // A case-insensitive search does not use the index and reads every row.
    if (!hasOption(options, LocateOption::CaseInsensitive))
        while (sorted < fields.size() && sorted < indexFields_.size() && fields[sorted] == indexFields_[sorted])
            ++sorted;
    // A prefix on a non-string field cannot use the sort: among 1, 2 and 10, the prefix "1"
    // matches 1 and 10, which are not adjacent.
    if (sorted == fields.size() && partial && fields_[std::size_t(fields.back())].type != FieldType::String)
        --sorted;
    if (sorted == 0) {
        for (std::size_t position = 0; position < view_.size(); ++position)
            if (rowMatches(view_[position], fields, keys, options))
                return static_cast<int>(position);
        return -1;
    }
    // The last sorted field is then matched as a prefix when bounding the range.
    const bool prefixOnSorted = partial && sorted == fields.size();
    const auto compareSorted = [&](std::uint32_t row) {
        const Value* values = rowValues(row);
        for (std::size_t i = 0; i < sorted; ++i) {
            const int c = compareValues(values[std::size_t(fields[i])], keys[i]);
            if (c != 0)
                return c;
        }
        return 0;
    };
    // The first row not less than the keys on the sorted fields. For a prefix key "AB", "AA" sorts
    // before it while "AB" and "ABC" do not.
    const auto start =
        std::partition_point(view_.begin(), view_.end(), [&](std::uint32_t row) { return compareSorted(row) < 0; });
    std::vector<int> sortedFields(fields.begin(), fields.begin() + std::ptrdiff_t(sorted));
    std::vector<Value> sortedKeys(keys.begin(), keys.begin() + std::ptrdiff_t(sorted));
    const LocateOption sortedOptions = prefixOnSorted ? LocateOption::Partial : LocateOption::None;
    for (auto it = start; it != view_.end(); ++it) {
        // Rows past the candidates' range no longer match on the sorted fields.
        if (!rowMatches(*it, sortedFields, sortedKeys, sortedOptions))
            break;
        if (rowMatches(*it, fields, keys, options))
            return static_cast<int>(it - view_.begin());
    }
    return -1;
}

bool DataSet::locate(std::string_view fieldNames, const std::vector<Value>& values, LocateOption options)
{
    requireActive();
    checkBrowseMode();
    const std::vector<int> fields = resolveFieldList(fieldNames);
    // There must be at least one field, and exactly one value per field.
    if (fields.empty() || fields.size() != values.size())
        throw Error(QStringLiteral("Localização com %1 campos e %2 valores").arg(fields.size()).arg(values.size()));
    std::vector<Value> keys(values.size());
    // A key that no value of its field can equal means no match, and the cursor stays put.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!keyForField(values[i], fields_[std::size_t(fields[i])], keys[i]))
            return false;
    const int position = findPosition(fields, keys, options);
    if (position < 0)
        return false;
    moveTo(position);
    bof_ = eof_ = false;
    return true;
}

// --- Change log -------------------------------------------------------------------------------

StoredRowRef DataSet::storedRow(int record) const
{
    // record is a 1-based version number and covers superseded and deleted versions too.
    if (record < 1 || record > storedCount())
        throw Error(QStringLiteral("Registro %1 não existe").arg(record));
    const auto version = std::uint32_t(record - 1);
    return {versions_[version].state, versionValues(version)};
}

std::vector<int> DataSet::visibleRecordsInDefaultOrder() const
{
    // Records of the current versions, in default order.
    std::vector<int> records;
    records.reserve(order_.size());
    for (std::uint32_t row : order_)
        records.push_back(int(rows_[row].current) + 1);
    return records;
}

std::vector<PendingUpdate> DataSet::pendingUpdates() const
{
    // Collapses the log to at most one update per row, in the order each row first appears in the
    // log.
    std::vector<int> earlier(versions_.size(), -1);
    std::vector<int> latest(rows_.size(), -1);
    std::vector<std::uint32_t> rowsInLogOrder;
    for (const ChangeLogEntry& entry : changeLog_) {
        const auto version = std::size_t(entry.record - 1);
        if (entry.kind == row_state::Modified)
            earlier[version] = entry.earlierRecord - 1;
        const std::uint32_t row = versions_[version].row;
        if (latest[row] < 0)
            rowsInLogOrder.push_back(row);
        // latest holds the row's newest logged version.
        latest[row] = std::max(latest[row], int(version));
    }
    std::vector<PendingUpdate> updates;
    for (std::uint32_t row : rowsInLogOrder) {
        int original = latest[row];
        // Follows the chain of superseded versions back to the version before any change.
        while (earlier[std::size_t(original)] >= 0)
            original = earlier[std::size_t(original)];
        const Version& root = versions_[std::size_t(original)];
        const bool inserted = (root.state & row_state::Inserted) != 0;
        const bool deleted = rows_[row].current == noRow;
        PendingUpdate update;
        // A row inserted and then deleted has nothing to report.
        if (inserted && deleted)
            continue;
        if (inserted) {
            update.kind = PendingUpdate::Kind::Insert;
            update.currentValues = valuesOf(rows_[row].current);
            for (std::size_t f = 0; f < fields_.size(); ++f)
                if (!update.currentValues[f].isNull())
                    update.changedFields.push_back(int(f));
        } else if (deleted) {
            update.kind = PendingUpdate::Kind::Delete;
            update.originalValues = valuesOf(std::uint32_t(original));
        } else {
            update.kind = PendingUpdate::Kind::Modify;
            update.originalValues = valuesOf(std::uint32_t(original));
            update.currentValues = valuesOf(rows_[row].current);
            for (std::size_t f = 0; f < fields_.size(); ++f)
                if (!(update.originalValues[f] == update.currentValues[f]))
                    update.changedFields.push_back(int(f));
            // A row edited back to its original values has nothing to report.
            if (update.changedFields.empty())
                continue;
        }
        updates.push_back(std::move(update));
    }
    return updates;
}

void DataSet::mergeChangeLog()
{
    if (!isActive())
        return;
    // A pending edit is ended first so that it is merged too.
    checkBrowseMode();
    std::vector<Version> kept;
    kept.reserve(order_.size());
    ValueStore store;
    store.reset(fields_.size());
    // Keeps only the current versions, renumbered in storage order with state 0 and moved into a
    // new store; superseded and deleted versions are dropped, and the old store is freed when
    // store_ is replaced.
    for (std::size_t i = 0; i < versions_.size(); ++i) {
        Row& row = rows_[versions_[i].row];
        if (row.current != i)
            continue;
        Value* values = store.add();
        std::move(versions_[i].values, versions_[i].values + fields_.size(), values);
        row.current = static_cast<std::uint32_t>(kept.size());
        kept.push_back(Version{values, versions_[i].row, 0});
    }
    versions_ = std::move(kept);
    store_ = std::move(store);
    // With the log empty, pendingUpdates reports nothing until the next change.
    changeLog_.clear();
}

// --- Observers --------------------------------------------------------------------------------

void DataSet::addObserver(DataSetObserver* observer)
{
    // An observer added twice is kept once.
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void DataSet::removeObserver(DataSetObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void DataSet::disableControls()
{
    // Calls nest; notices resume only when every disable has been matched.
    ++disabledCount_;
}

void DataSet::enableControls()
{
    // A call without a matching disable is ignored; the last enable sends a full reset so that
    // observers catch up on what they missed.
    if (disabledCount_ == 0 || --disabledCount_ > 0)
        return;
    notify([](DataSetObserver& o) { o.dataSetAboutToReset(); });
    notify([](DataSetObserver& o) { o.dataSetReset(); });
    notify([this](DataSetObserver& o) { o.currentRowChanged(currentRow()); });
}

} // namespace siops
