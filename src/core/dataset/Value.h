#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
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
    int width = 0;          // text fields: the most bytes a value keeps
    bool required = false;  // a post refuses the row while the field is NULL
    bool readOnly = false;  // values come from the database; assignments are refused

    static FieldDef string(std::string name, int width) { return {std::move(name), FieldType::String, width}; }
    static FieldDef float64(std::string name) { return {std::move(name), FieldType::Float, 0}; }
    static FieldDef integer(std::string name) { return {std::move(name), FieldType::Integer, 0}; }
    static FieldDef date(std::string name) { return {std::move(name), FieldType::Date, 0}; }

    FieldDef& withRequired(bool on = true) { required = on; return *this; }
    FieldDef& withReadOnly(bool on = true) { readOnly = on; return *this; }
};

// Whether two names (of fields, of keywords) are the same with upper and lower case alike.
// Names are ASCII: other bytes compare as they are.
bool sameNameNoCase(std::string_view a, std::string_view b);

// Position of the field of a name, without regard to case; -1 when there is none.
int findField(const std::vector<FieldDef>& fields, std::string_view name);

// A field value: NULL or one of the four kinds. NULL is distinct from the empty text.
class Value {
public:
    Value() = default;
    Value(std::string text) : data_(std::move(text)) {}
    Value(std::string_view text) : data_(std::string(text)) {}
    Value(const char* text) : data_(std::string(text)) {}
    Value(double number) : data_(number) {}
    Value(int number) : data_(std::int64_t{number}) {}
    Value(std::int64_t number) : data_(number) {}
    Value(QDate day) : data_(day) {}

    static Value null() { return {}; }

    bool isNull() const { return std::holds_alternative<std::monostate>(data_); }
    bool isString() const { return std::holds_alternative<std::string>(data_); }
    bool isFloat() const { return std::holds_alternative<double>(data_); }
    bool isInteger() const { return std::holds_alternative<std::int64_t>(data_); }
    bool isDate() const { return std::holds_alternative<QDate>(data_); }
    bool isNumber() const { return isFloat() || isInteger(); }

    // The stored text bytes; the empty text for NULL and for other kinds.
    const std::string& string() const;
    // The value as text bytes whatever its kind ("" for NULL), as a data-aware control shows it.
    std::string toString() const;
    // The value as Unicode text, for the GUI.
    QString toText() const;
    // A number as double; 0 for NULL and for text that is not a number.
    double toFloat() const;
    // A number as integer (a double is truncated); 0 for NULL and for text that is not a number.
    std::int64_t toInteger() const;
    // A date; the invalid date for NULL and for other kinds.
    QDate toDate() const;

    friend bool operator==(const Value&, const Value&) = default;

private:
    std::variant<std::monostate, std::string, double, std::int64_t, QDate> data_;
};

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
