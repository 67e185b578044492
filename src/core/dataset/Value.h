#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace siops {

// The types a dataset field can have. Text is the code page's single bytes (Windows-1252),
// never Unicode; amounts are doubles; integers and dates come from the product databases
// (entity numbers, allocation numbers) and live only in memory.
enum class FieldType { String, Float, Integer, Date };

// One field of a dataset, defined at run time.
struct FieldDef {
    std::string name;
    FieldType type = FieldType::String;
    int width = 0;         // text fields: the most bytes a value keeps
    bool required = false; // a post refuses the row while the field is NULL
    bool readOnly = false; // values come from the database; assignments are refused

    static FieldDef string(std::string name, int width) { return {std::move(name), FieldType::String, width}; }
    static FieldDef float64(std::string name) { return {std::move(name), FieldType::Float, 0}; }
    static FieldDef integer(std::string name) { return {std::move(name), FieldType::Integer, 0}; }
    static FieldDef date(std::string name) { return {std::move(name), FieldType::Date, 0}; }

    FieldDef& withRequired(bool on = true)
    {
        required = on;
        return *this;
    }
    FieldDef& withReadOnly(bool on = true)
    {
        readOnly = on;
        return *this;
    }
};

// Whether two names (of fields, of keywords) are the same with upper and lower case alike.
// Names are ASCII: other bytes compare as they are.
bool sameNameNoCase(std::string_view a, std::string_view b);

// Position of the field of a name, without regard to case; -1 when there is none.
int findField(const std::vector<FieldDef>& fields, std::string_view name);

// A field value: NULL or one of the four kinds. NULL is distinct from the empty text.
//
// A dataset holds one value per field of every stored row, so a value is kept small: a text
// of up to 16 bytes (codes, keys, flags) lives inside the value itself, a longer one in a block
// of its own of exactly its size; numbers and dates take no block at all.
class Value {
public:
    Value() = default;
    Value(std::string_view text) { setText(text); }
    Value(const std::string& text) : Value(std::string_view(text)) {}
    Value(const char* text) : Value(std::string_view(text)) {}
    Value(double number) : kind_(Kind::Float) { payload_.number = number; }
    Value(int number) : Value(std::int64_t{number}) {}
    Value(std::int64_t number) : kind_(Kind::Integer) { payload_.integer = number; }
    Value(QDate day) : kind_(Kind::Date) { payload_.integer = day.toJulianDay(); }

    Value(const Value& other) { copyFrom(other); }
    Value(Value&& other) noexcept : payload_(other.payload_), size_(other.size_), kind_(other.kind_)
    {
        other.kind_ = Kind::Null;
        other.size_ = 0;
    }
    Value& operator=(const Value& other)
    {
        if (this != &other) {
            release();
            copyFrom(other);
        }
        return *this;
    }
    Value& operator=(Value&& other) noexcept
    {
        if (this != &other) {
            release();
            payload_ = other.payload_;
            size_ = other.size_;
            kind_ = other.kind_;
            other.kind_ = Kind::Null;
            other.size_ = 0;
        }
        return *this;
    }
    ~Value() { release(); }

    static Value null() { return {}; }

    bool isNull() const { return kind_ == Kind::Null; }
    bool isString() const { return kind_ == Kind::Text; }
    bool isFloat() const { return kind_ == Kind::Float; }
    bool isInteger() const { return kind_ == Kind::Integer; }
    bool isDate() const { return kind_ == Kind::Date; }
    bool isNumber() const { return isFloat() || isInteger(); }

    // The stored text bytes; empty for NULL and for other kinds. The view lives as long as the
    // value is neither changed nor destroyed.
    std::string_view bytes() const
    {
        if (kind_ != Kind::Text)
            return {};
        return {size_ <= inlineBytes ? payload_.inlineText : payload_.heap, size_};
    }
    // The stored text bytes as a string of their own; the empty text for NULL and other kinds.
    std::string string() const { return std::string(bytes()); }
    // The value as text bytes whatever its kind ("" for NULL), as a data-aware control shows it.
    std::string toString() const;
    // The value as Unicode text, for the GUI.
    QString toText() const;
    // A number as double; 0 for NULL and for text that is not a number.
    double toFloat() const;
    // A number as integer (a double is truncated); 0 for NULL and for text that is not a number.
    std::int64_t toInteger() const;
    // A date; the invalid date for NULL and for other kinds.
    QDate toDate() const { return isDate() ? QDate::fromJulianDay(payload_.integer) : QDate(); }

    friend bool operator==(const Value& a, const Value& b);

private:
    enum class Kind : std::uint8_t { Null, Text, Float, Integer, Date };
    static constexpr std::uint32_t inlineBytes = 16;

    void setText(std::string_view text);
    void copyFrom(const Value& other);
    void release() noexcept
    {
        if (kind_ == Kind::Text && size_ > inlineBytes)
            delete[] payload_.heap;
    }

    union Payload {
        double number;
        std::int64_t integer; // integers; dates as their Julian day
        char* heap;           // a text longer than inlineBytes
        char inlineText[inlineBytes];
    } payload_{};
    std::uint32_t size_ = 0; // bytes of a text
    Kind kind_ = Kind::Null;
};

// Replaces the value in `slot` by the one `make` returns, made where the slot stands instead of
// moved in: a reader that fills many values in a row does not then read back, whole, a value it
// has just written field by field (which stalls on its own stores).
template <class Make>
void makeInPlace(Value& slot, Make&& make)
{
    slot.~Value();
    try {
        ::new (static_cast<void*>(&slot)) Value(make());
    } catch (...) {
        ::new (static_cast<void*>(&slot)) Value();
        throw;
    }
}

// Orders two values of one field: NULL first, text by its bytes (unsigned), numbers by size,
// dates by day. Values of different kinds compare by kind.
int compareValues(const Value& a, const Value& b);

// Converts a value to what a field of the given definition stores: text is cut to the field's
// width, numbers and text are converted where the field's type asks for it. Raises siops::Error
// when the value cannot become the field's type (a text that is not a number, for example).
Value coerceToField(const Value& value, const FieldDef& field);

// Windows-1252 upper case of one byte: a-z and the accented lower-case letters of the code page.
unsigned char ansiUpper(unsigned char byte);
std::string ansiUpper(std::string_view text);

} // namespace siops
