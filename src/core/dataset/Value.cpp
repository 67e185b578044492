/*
 * Implements the Value kinds' conversions, equality and ordering, plus field lookup and
 * Windows-1252 upper-casing for datasets. A text of up to inlineBytes lives inside the payload
 * union and a longer one in a heap block of exactly its size; setText and copyFrom keep that
 * split, and release frees the block. Numbers are read from text only when the whole text parses.
 * coerceToField builds on those conversions to turn a value into a field's type or raise Error.
 */
#include "core/dataset/Value.h"

#include "core/base/Ansi.h"
#include "core/base/Error.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace siops {

namespace {

// Reads a whole text as a number; false when it is not one.
template <typename Number>
bool parseNumber(std::string_view text, Number& out)
{
    // Blanks, tabs and one leading '+' are dropped because from_chars accepts none of them, so "
    // +12 " reads as 12.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    // Succeeds only when every byte was consumed: "12abc" stops at 'a' and is refused, and a
    // number out of range reports an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

std::string integerText(std::int64_t number)
{
    // 24 bytes hold the longest int64 text, "-9223372036854775808", which is 20 characters.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, result.ptr);
}

std::string floatText(double number)
{
    // to_chars without a format writes the shortest text that reads back to the same double, so
    // 0.1 gives "0.1".
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    return std::string(buffer, result.ptr);
}

template <typename T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

// Nothing is released here, so callers must release an earlier heap block first; the size is
// stored in 32 bits.
void Value::setText(std::string_view text)
{
    kind_ = Kind::Text;
    size_ = static_cast<std::uint32_t>(text.size());
    if (size_ <= inlineBytes) {
        std::memcpy(payload_.inlineText, text.data(), text.size());
        return;
    }
    payload_.heap = new char[text.size()];
    std::memcpy(payload_.heap, text.data(), text.size());
}

void Value::copyFrom(const Value& other)
{
    // A long text gets a block of its own so two values never share one and never free it twice;
    // every other kind copies the union as it is.
    if (other.kind_ == Kind::Text && other.size_ > inlineBytes) {
        setText(other.bytes());
        return;
    }
    payload_ = other.payload_;
    size_ = other.size_;
    kind_ = other.kind_;
}

bool operator==(const Value& a, const Value& b)
{
    if (a.kind_ != b.kind_)
        return false;
    switch (a.kind_) {
    case Value::Kind::Null:
        return true;
    case Value::Kind::Text:
        return a.bytes() == b.bytes();
    case Value::Kind::Float:
        // Floats compare with ==, so NaN never equals itself; an Integer 2 and a Float 2.0 differ
        // because their kinds differ.
        return a.payload_.number == b.payload_.number;
    case Value::Kind::Integer:
    case Value::Kind::Date:
        return a.payload_.integer == b.payload_.integer;
    }
    return false;
}

std::string Value::toString() const
{
    switch (kind_) {
    case Kind::Text:
        return string();
    case Kind::Float:
        return floatText(payload_.number);
    case Kind::Integer:
        return integerText(payload_.integer);
    case Kind::Date:
        return toDate().toString(QStringLiteral("dd/MM/yyyy")).toStdString();
    case Kind::Null:
        break;
    }
    return {};
}

QString Value::toText() const
{
    // Text bytes go straight to fromAnsi; other kinds are first written as toString text.
    return isString() ? fromAnsi(bytes()) : fromAnsi(toString());
}

double Value::toFloat() const
{
    if (isFloat())
        return payload_.number;
    if (isInteger())
        return static_cast<double>(payload_.integer);
    double parsed = 0;
    if (isString() && parseNumber(bytes(), parsed))
        return parsed;
    return 0;
}

std::int64_t Value::toInteger() const
{
    if (isInteger())
        return payload_.integer;
    if (isFloat()) {
        // 9.2e18 stays just below the int64 maximum (about 9.22e18), so the cast is defined; NaN,
        // infinities and larger magnitudes give 0.
        if (!std::isfinite(payload_.number) || std::fabs(payload_.number) >= 9.2e18)
            return 0;
        return static_cast<std::int64_t>(payload_.number);
    }
    std::int64_t parsed = 0;
    if (isString() && parseNumber(bytes(), parsed))
        return parsed;
    return 0;
}

int compareValues(const Value& a, const Value& b)
{
    // NULL sorts first: a NULL against a non-NULL gives threeWay(false, true) = -1, and two NULLs
    // give 0.
    if (a.isNull() || b.isNull())
        return threeWay(!a.isNull(), !b.isNull());
    if (a.isString() && b.isString())
        return threeWay(a.bytes().compare(b.bytes()), 0);
    if (a.isInteger() && b.isInteger())
        return threeWay(a.toInteger(), b.toInteger());
    // A mixed integer and float pair compares as doubles: 2 against 2.5 gives -1.
    if (a.isNumber() && b.isNumber())
        return threeWay(a.toFloat(), b.toFloat());
    if (a.isDate() && b.isDate())
        return threeWay(a.toDate(), b.toDate());
    // Any remaining pair of different kinds ranks text 1, numbers 2, dates 3, so a text sorts
    // before a date.
    const auto kind = [](const Value& v) { return v.isString() ? 1 : v.isNumber() ? 2 : 3; };
    return threeWay(kind(a), kind(b));
}

Value coerceToField(const Value& value, const FieldDef& field)
{
    if (value.isNull())
        return value;
    const auto refuse = [&](const char* kind) -> Value {
        throw Error(QStringLiteral("'%1' não é um valor %2 válido para o campo '%3'")
                        .arg(value.toText(), QString::fromLatin1(kind), QString::fromStdString(field.name)));
    };
    switch (field.type) {
    case FieldType::String: {
        // A width of 0 or less means no limit: npos makes substr keep the whole text.
        const std::size_t width = field.width > 0 ? static_cast<std::size_t>(field.width) : std::string_view::npos;
        if (value.isString())
            return value.bytes().size() > width ? Value(value.bytes().substr(0, width)) : value;
        // Other kinds are written as text and then cut, so 12345 in a field of width 3 becomes
        // "123".
        return Value(std::string_view(value.toString()).substr(0, width));
    }
    case FieldType::Float: {
        if (value.isNumber())
            return Value(value.toFloat());
        double number = 0;
        if (value.isString() && parseNumber(value.bytes(), number))
            return Value(number);
        return refuse("numérico");
    }
    case FieldType::Integer: {
        if (value.isInteger())
            return value;
        // Unlike toInteger, which truncates, this rounds half away from zero: 2.5 becomes 3, -2.5
        // becomes -3.
        if (value.isFloat() && std::isfinite(value.toFloat()) && std::fabs(value.toFloat()) < 9.2e18)
            return Value(static_cast<std::int64_t>(std::llround(value.toFloat())));
        std::int64_t number = 0;
        if (value.isString() && parseNumber(value.bytes(), number))
            return Value(number);
        return refuse("inteiro");
    }
    case FieldType::Date:
        if (value.isDate())
            return value;
        if (value.isString()) {
            // Only day/month/year text becomes a date; an impossible day gives an invalid QDate
            // and is refused.
            const QDate day = QDate::fromString(QString::fromLatin1(value.string()), QStringLiteral("dd/MM/yyyy"));
            if (day.isValid())
                return Value(day);
        }
        return refuse("de data");
    }
    return value;
}

bool sameNameNoCase(std::string_view a, std::string_view b)
{
    const auto upper = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 'a' && byte <= 'z' ? byte - 32 : byte;
    };
    return a.size() == b.size()
           && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

int findField(const std::vector<FieldDef>& fields, std::string_view name)
{
    // The first field of the name wins, so a later field with the same name is never found.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (sameNameNoCase(fields[i].name, name))
            return static_cast<int>(i);
    return -1;
}

unsigned char ansiUpper(unsigned char byte)
{
    if (byte >= 'a' && byte <= 'z')
        return static_cast<unsigned char>(byte - 32);
    // Windows-1252: à..þ except ÷ map 32 below; š, œ, ž and ÿ have their capitals elsewhere.
    if (byte >= 0xE0 && byte != 0xF7 && byte != 0xFF)
        return static_cast<unsigned char>(byte - 32);
    // These four lower-case letters have capitals that are not 32 below them, so each is mapped
    // one by one.
    switch (byte) {
    case 0x9A:
        return 0x8A; // š
    case 0x9C:
        return 0x8C; // œ
    case 0x9E:
        return 0x8E; // ž
    case 0xFF:
        return 0x9F; // ÿ
    default:
        return byte;
    }
}

std::string ansiUpper(std::string_view text)
{
    // Upper-cases each byte of a copy, so the length always stays the same.
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(ansiUpper(static_cast<unsigned char>(c)));
    return upper;
}

} // namespace siops
