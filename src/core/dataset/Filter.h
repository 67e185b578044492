#pragma once

#include "core/dataset/Value.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace siops {

namespace filter_detail {
struct Node;
}

// How a structured condition compares a field with its value.
enum class FilterOp {
    Equal,
    NotEqual,
    Less,
    LessOrEqual,
    Greater,
    GreaterOrEqual,
    StartsWith, // text fields: the field's text begins with the value
    Contains,   // text fields: the value stands anywhere in the field's text
    IsNull,
    IsNotNull,
};

// Whether text comparisons of a structured condition see upper and lower case as one, the way
// the filter language's Upper(...) does (Windows-1252 letters).
enum class FilterCase {
    Sensitive,
    Insensitive,
    UpperField, // only the field's text is upper-cased, as "Upper(FIELD) like '...'" compares
};

// Which rows of a dataset are visible. Either a text in the in-memory dataset's filter language
// (for the fixed expressions the windows build, such as "CODRE LIKE '1112%'" or
// " Upper(Descricao) like '%SAUDE%'"), or structured conditions whose values are plain data, so
// that a quote or a percent sign typed by the user or read from a file is only a character.
//
// The filter language: conditions joined with AND, OR, NOT and parentheses; a condition compares
// two operands with =, <>, <, >, <=, >=, [NOT] LIKE (with % for any run of characters and _ for
// one) or tests IS [NOT] NULL. An operand is a field name (upper and lower case alike, or
// [in brackets]), a text in single quotes ('' stands for one quote), a number, or Upper(...) /
// Lower(...) of an operand. A comparison with NULL is false.
class Filter {
public:
    // The empty filter: every row.
    Filter() = default;

    // Compiles a filter-language text; raises siops::Error when it is not a valid expression.
    // Field names are checked when a dataset applies the filter.
    static Filter parse(std::string_view expression);

    // A structured condition: field <op> value (value is ignored by IsNull / IsNotNull).
    static Filter where(std::string field, FilterOp op, Value value = {}, FilterCase textCase = FilterCase::Sensitive);
    static Filter equals(std::string field, Value value)
    {
        return where(std::move(field), FilterOp::Equal, std::move(value));
    }
    static Filter startsWith(std::string field, std::string prefix)
    {
        return where(std::move(field), FilterOp::StartsWith, Value(std::move(prefix)));
    }
    static Filter contains(std::string field, std::string text, FilterCase textCase = FilterCase::Sensitive)
    {
        return where(std::move(field), FilterOp::Contains, Value(std::move(text)), textCase);
    }

    // Both conditions / either condition. An empty filter on one side leaves the other.
    friend Filter operator&&(const Filter& a, const Filter& b);
    friend Filter operator||(const Filter& a, const Filter& b);

    bool isEmpty() const { return !root_; }

    // A filter with its field names resolved against a dataset's fields, ready to test rows.
    class Bound {
    public:
        bool accepts(std::span<const Value> row) const;
        bool isEmpty() const { return !root_; }

    private:
        friend class Filter;
        std::shared_ptr<const filter_detail::Node> root_;
    };

    // Resolves the field names (without regard to case); raises siops::Error for a name that is
    // not a field.
    Bound bind(const std::vector<FieldDef>& fields) const;

private:
    explicit Filter(std::shared_ptr<const filter_detail::Node> root) : root_(std::move(root)) {}
    std::shared_ptr<const filter_detail::Node> root_;
};

// Tests a text against a LIKE pattern: % any run of bytes, _ one byte, everything else itself.
bool likeMatches(std::string_view text, std::string_view pattern);

} // namespace siops
