/*
 * Turns filter-language text into a tree of condition nodes over operands and tests rows of values
 * against it. The Parser builds the tree with field operands that hold only a name and position
 * -1. Filter::bind then copies the tree, giving each field operand its position in a list of field
 * definitions, and Bound::accepts tests rows through that copy. So bind must come before any row
 * is tested. Nodes are held by shared_ptr to const, so && and || combine trees by sharing them,
 * and the same parsed filter can be bound to several field lists.
 */
#include "core/dataset/Filter.h"

#include "core/base/Error.h"

#include <charconv>
#include <cctype>

namespace siops {

namespace filter_detail {

// A value inside a condition: a field, a constant or a function of another operand. A field or
// a constant is read where it stands; a function leaves its result in the caller's scratch.
struct Operand {
    virtual ~Operand() = default;
    // The result is a reference to the row's value, the operand's own constant, or the caller's
    // scratch, so it is only valid while those live and until the scratch is reused.
    virtual const Value& eval(std::span<const Value> row, Value& scratch) const = 0;
    // Builds a new bound operand rather than changing this one, so an unbound tree stays reusable.
    virtual std::shared_ptr<const Operand> bind(const std::vector<FieldDef>& fields) const = 0;
};

// A condition over a row.
struct Node {
    virtual ~Node() = default;
    // The row holds one value per field, in the order of the field list the node was bound to.
    virtual bool test(std::span<const Value> row) const = 0;
    virtual std::shared_ptr<const Node> bind(const std::vector<FieldDef>& fields) const = 0;
};

} // namespace filter_detail

namespace {

using filter_detail::Node;
using filter_detail::Operand;
using NodePtr = std::shared_ptr<const Node>;
using OperandPtr = std::shared_ptr<const Operand>;

// Reports the reason together with the whole expression text, not the position where parsing
// stopped.
[[noreturn]] void invalidExpression(std::string_view expression, const char* why)
{
    throw Error(QStringLiteral("Expressão de filtro inválida (%1): %2")
                    .arg(QString::fromLatin1(why), QString::fromLatin1(expression.data(), int(expression.size()))));
}

struct FieldOperand final : Operand {
    std::string name;
    int index = -1;
    FieldOperand(std::string n, int i) : name(std::move(n)), index(i) {}
    // Reads the row at the position set by bind; the scratch is never touched.
    const Value& eval(std::span<const Value> row, Value&) const override
    {
        return row[static_cast<std::size_t>(index)];
    }
    // A name that is not in the field list raises Error, so binding fails as a whole.
    OperandPtr bind(const std::vector<FieldDef>& fields) const override
    {
        const int found = findField(fields, name);
        if (found >= 0)
            return std::make_shared<FieldOperand>(name, found);
        throw Error(QStringLiteral("Campo '%1' não encontrado").arg(QString::fromLatin1(name)));
    }
};

struct ConstantOperand final : Operand {
    Value value;
    explicit ConstantOperand(Value v) : value(std::move(v)) {}
    const Value& eval(std::span<const Value>, Value&) const override { return value; }
    // The bound copy holds its own copy of the constant.
    OperandPtr bind(const std::vector<FieldDef>&) const override { return std::make_shared<ConstantOperand>(value); }
};

struct CaseOperand final : Operand {
    OperandPtr inner;
    bool upper = true;
    CaseOperand(OperandPtr i, bool u) : inner(std::move(i)), upper(u) {}
    // A NULL value passes through unchanged. Raising goes through ansiUpper byte by byte, while
    // lowering changes only the bytes A to Z (adding 32), so other bytes keep their case.
    const Value& eval(std::span<const Value> row, Value& scratch) const override
    {
        const Value& v = inner->eval(row, scratch);
        if (v.isNull())
            return v;
        // The text is copied out before scratch is overwritten, because a nested UPPER(LOWER(x))
        // passes the same scratch to the inner operand, and v may refer to it.
        std::string text = v.toString();
        for (char& c : text) {
            const auto byte = static_cast<unsigned char>(c);
            if (upper)
                c = static_cast<char>(ansiUpper(byte));
            else if (byte >= 'A' && byte <= 'Z')
                c = static_cast<char>(byte + 32);
        }
        scratch = Value(std::move(text));
        return scratch;
    }
    OperandPtr bind(const std::vector<FieldDef>& fields) const override
    {
        return std::make_shared<CaseOperand>(inner->bind(fields), upper);
    }
};

// The whole text must be consumed and must not be empty. So "12a", "" and " 12" all fail, since
// from_chars accepts no leading space or trailing bytes.
bool parseNumberText(std::string_view text, double& out)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Whether an ordering comparison holds for the sign of compareValues.
bool holds(FilterOp op, int c)
{
    // StartsWith, Contains, IsNull and IsNotNull are not ordering comparisons and land in default,
    // giving false.
    switch (op) {
    case FilterOp::Equal:
        return c == 0;
    case FilterOp::NotEqual:
        return c != 0;
    case FilterOp::Less:
        return c < 0;
    case FilterOp::LessOrEqual:
        return c <= 0;
    case FilterOp::Greater:
        return c > 0;
    case FilterOp::GreaterOrEqual:
        return c >= 0;
    default:
        return false;
    }
}

// A value as text, read where it stands when it is text already.
std::string_view textOf(const Value& value, std::string& buffer)
{
    // The view points either into the value or into buffer, so buffer must outlive it.
    if (value.isString())
        return value.bytes();
    buffer = value.toString();
    return buffer;
}

// Texts compare by their bytes, as compareValues orders them.
bool compareTexts(FilterOp op, std::string_view x, std::string_view y)
{
    // Without a wildcard operator, the sign comes from a byte-wise compare: "ab" < "b", and "B" <
    // "a".
    if (op == FilterOp::StartsWith)
        return x.starts_with(y);
    if (op == FilterOp::Contains)
        return x.find(y) != std::string_view::npos;
    return holds(op, x.compare(y));
}

// Compares two operand values; false when either is NULL or they cannot be compared.
bool compare(FilterOp op, const Value& left, const Value& right, bool ignoreCase)
{
    // The null tests come first because they read only the left operand; the right one is a NULL
    // constant.
    if (op == FilterOp::IsNull)
        return left.isNull();
    if (op == FilterOp::IsNotNull)
        return !left.isNull();
    if (left.isNull() || right.isNull())
        return false;
    // StartsWith and Contains always compare as text, even for numbers: the number 123 contains
    // '2'. Two texts also compare as text.
    if (op == FilterOp::StartsWith || op == FilterOp::Contains || (left.isString() && right.isString())) {
        // Case-insensitive comparison raises both sides with ansiUpper; only filters built by
        // where with FilterCase::Insensitive set it, since the parser always passes false.
        if (ignoreCase)
            return compareTexts(op, ansiUpper(left.toString()), ansiUpper(right.toString()));
        std::string leftText;
        std::string rightText;
        return compareTexts(op, textOf(left, leftText), textOf(right, rightText));
    }
    // Exactly one side is a number. The other side must be text that reads wholly as a number:
    // "10" against 9 gives Greater, while "ten" gives false for every operator, NotEqual included.
    if (left.isNumber() != right.isNumber()) {
        // A number against a text: the text must read as a number.
        const Value& text = left.isNumber() ? right : left;
        double number = 0;
        if (!text.isString() || !parseNumberText(text.bytes(), number))
            return false;
        // The parsed number stays on the side the text was on, so Less keeps its direction: 9 <
        // "10" compares 9 with 10.0.
        return holds(op, left.isNumber() ? compareValues(left, Value(number)) : compareValues(Value(number), right));
    }
    return holds(op, compareValues(left, right));
}

struct CompareNode final : Node {
    FilterOp op;
    OperandPtr left;
    OperandPtr right;
    bool ignoreCase;
    CompareNode(FilterOp o, OperandPtr l, OperandPtr r, bool i)
        : op(o), left(std::move(l)), right(std::move(r)), ignoreCase(i)
    {
    }
    bool test(std::span<const Value> row) const override
    {
        // Each side gets its own scratch, because the reference the left operand returns must
        // survive the evaluation of the right one.
        Value leftScratch;
        Value rightScratch;
        return compare(op, left->eval(row, leftScratch), right->eval(row, rightScratch), ignoreCase);
    }
    NodePtr bind(const std::vector<FieldDef>& fields) const override
    {
        return std::make_shared<CompareNode>(op, left->bind(fields), right->bind(fields), ignoreCase);
    }
};

struct LikeNode final : Node {
    OperandPtr left;
    OperandPtr pattern;
    bool negate;
    LikeNode(OperandPtr l, OperandPtr p, bool n) : left(std::move(l)), pattern(std::move(p)), negate(n) {}
    // NULL on either side gives false before negate is applied, so NOT LIKE is false for a NULL
    // field too.
    bool test(std::span<const Value> row) const override
    {
        Value textScratch;
        Value maskScratch;
        const Value& text = left->eval(row, textScratch);
        const Value& mask = pattern->eval(row, maskScratch);
        if (text.isNull() || mask.isNull())
            return false;
        std::string textBuffer;
        std::string maskBuffer;
        return likeMatches(textOf(text, textBuffer), textOf(mask, maskBuffer)) != negate;
    }
    NodePtr bind(const std::vector<FieldDef>& fields) const override
    {
        return std::make_shared<LikeNode>(left->bind(fields), pattern->bind(fields), negate);
    }
};

struct LogicNode final : Node {
    enum Kind { And, Or, Not } kind;
    NodePtr a;
    NodePtr b;
    LogicNode(Kind k, NodePtr x, NodePtr y = {}) : kind(k), a(std::move(x)), b(std::move(y)) {}
    // And and Or short-circuit, so b is not evaluated once a decides. Not uses only a.
    bool test(std::span<const Value> row) const override
    {
        switch (kind) {
        case And:
            return a->test(row) && b->test(row);
        case Or:
            return a->test(row) || b->test(row);
        case Not:
            return !a->test(row);
        }
        return false;
    }
    NodePtr bind(const std::vector<FieldDef>& fields) const override
    {
        // A Not node has no b, so b is bound only when present.
        return std::make_shared<LogicNode>(kind, a->bind(fields), b ? b->bind(fields) : NodePtr());
    }
};

// Recursive-descent parser of the filter language.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    NodePtr parseAll()
    {
        NodePtr node = parseOr();
        skipSpaces();
        if (pos_ != text_.size())
            invalidExpression(text_, "texto a mais");
        return node;
    }

private:
    // Bounds the recursion. Each parenthesised group passes through parseNot and each function
    // argument through parseOperand, so very deep nesting raises Error instead of exhausting the
    // stack.
    static constexpr int maxDepth = 200;

    void skipSpaces()
    {
        // Every byte up to and including the space, control bytes among them, counts as white
        // space.
        while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ')
            ++pos_;
    }
    bool peekChar(char c)
    {
        skipSpaces();
        return pos_ < text_.size() && text_[pos_] == c;
    }
    bool acceptChar(char c)
    {
        if (!peekChar(c))
            return false;
        ++pos_;
        return true;
    }
    static bool isWordByte(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
    // Accepts a keyword (any case) that is a whole word.
    bool acceptKeyword(std::string_view word)
    {
        skipSpaces();
        // Both the comparison and the size check stay within the text, since pos_ never passes its
        // end.
        if (text_.size() - pos_ < word.size() || !sameNameNoCase(text_.substr(pos_, word.size()), word))
            return false;
        // Keeps a keyword from matching the start of a longer word: "ORDER" is not OR, and "ANDY"
        // is not AND.
        if (pos_ + word.size() < text_.size() && isWordByte(text_[pos_ + word.size()]))
            return false;
        pos_ += word.size();
        return true;
    }
    void enter()
    {
        if (++depth_ > maxDepth)
            invalidExpression(text_, "aninhamento excessivo");
    }

    // Precedence from loosest to tightest: OR, AND, NOT, then a single condition. "a=1 OR b=2 AND
    // c=3" groups as a=1 OR (b=2 AND c=3). Chains of the same operator group to the left.
    NodePtr parseOr()
    {
        NodePtr node = parseAnd();
        while (acceptKeyword("OR"))
            node = std::make_shared<LogicNode>(LogicNode::Or, node, parseAnd());
        return node;
    }
    NodePtr parseAnd()
    {
        NodePtr node = parseNot();
        while (acceptKeyword("AND"))
            node = std::make_shared<LogicNode>(LogicNode::And, node, parseNot());
        return node;
    }
    NodePtr parseNot()
    {
        enter();
        NodePtr node;
        if (acceptKeyword("NOT"))
            node = std::make_shared<LogicNode>(LogicNode::Not, parseNot());
        else
            node = parseCondition();
        --depth_;
        return node;
    }
    NodePtr parseCondition()
    {
        // A parenthesised group restarts at the loosest level.
        if (acceptChar('(')) {
            NodePtr inner = parseOr();
            if (!acceptChar(')'))
                invalidExpression(text_, "falta ')'");
            return inner;
        }
        OperandPtr left = parseOperand();
        // Accepts "x IS NULL" and "x IS NOT NULL". The NULL constant on the right is never read.
        if (acceptKeyword("IS")) {
            const bool negate = acceptKeyword("NOT");
            if (!acceptKeyword("NULL"))
                invalidExpression(text_, "esperado NULL");
            return std::make_shared<CompareNode>(negate ? FilterOp::IsNotNull : FilterOp::IsNull, left,
                                                 std::make_shared<ConstantOperand>(Value()), false);
        }
        // NOT after an operand is allowed only in "NOT LIKE"; "x NOT = 1" raises Error.
        const bool negate = acceptKeyword("NOT");
        if (acceptKeyword("LIKE"))
            return std::make_shared<LikeNode>(left, parseOperand(), negate);
        if (negate)
            invalidExpression(text_, "esperado LIKE");
        const FilterOp op = parseComparison();
        return std::make_shared<CompareNode>(op, left, parseOperand(), false);
    }
    FilterOp parseComparison()
    {
        skipSpaces();
        const std::string_view rest = text_.substr(pos_);
        struct Symbol {
            std::string_view text;
            FilterOp op;
        };
        // The two-byte symbols are listed before their one-byte prefixes. This way "<=" is not
        // read as "<" followed by a stray "=".
        static constexpr Symbol symbols[] = {
            {"<>", FilterOp::NotEqual},       {"!=", FilterOp::NotEqual}, {"<=", FilterOp::LessOrEqual},
            {">=", FilterOp::GreaterOrEqual}, {"=", FilterOp::Equal},     {"<", FilterOp::Less},
            {">", FilterOp::Greater},
        };
        for (const Symbol& symbol : symbols)
            if (rest.starts_with(symbol.text)) {
                pos_ += symbol.text.size();
                return symbol.op;
            }
        invalidExpression(text_, "esperado um operador");
    }
    OperandPtr parseOperand()
    {
        enter();
        OperandPtr operand = parsePlainOperand();
        --depth_;
        return operand;
    }
    OperandPtr parsePlainOperand()
    {
        skipSpaces();
        // Also catches an operator with nothing after it, such as "x =".
        if (pos_ >= text_.size())
            invalidExpression(text_, "expressão incompleta");
        const char c = text_[pos_];
        if (c == '\'')
            return std::make_shared<ConstantOperand>(Value(parseQuoted()));
        // A leading '-' or '.' always starts a number, so "-x" raises "número inválido" rather
        // than reading a field.
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.')
            return std::make_shared<ConstantOperand>(parseNumber());
        // A bracketed name may hold any bytes but ']', including spaces and operator signs.
        if (c == '[') {
            const std::size_t end = text_.find(']', pos_);
            if (end == std::string_view::npos)
                invalidExpression(text_, "falta ']'");
            std::string name(text_.substr(pos_ + 1, end - pos_ - 1));
            pos_ = end + 1;
            return std::make_shared<FieldOperand>(std::move(name), -1);
        }
        if (!std::isalpha(static_cast<unsigned char>(c)) && c != '_')
            invalidExpression(text_, "operando inválido");
        const std::size_t start = pos_;
        while (pos_ < text_.size() && isWordByte(text_[pos_]))
            ++pos_;
        std::string word(text_.substr(start, pos_ - start));
        // A word followed by '(' is a function call; only UPPER and LOWER exist, in any case.
        if (acceptChar('(')) {
            const bool upper = sameNameNoCase(word, "UPPER");
            if (!upper && !sameNameNoCase(word, "LOWER"))
                invalidExpression(text_, "função desconhecida");
            OperandPtr inner = parseOperand();
            if (!acceptChar(')'))
                invalidExpression(text_, "falta ')'");
            return std::make_shared<CaseOperand>(inner, upper);
        }
        // A field actually named NULL has to be written in brackets.
        if (sameNameNoCase(word, "NULL"))
            return std::make_shared<ConstantOperand>(Value());
        return std::make_shared<FieldOperand>(std::move(word), -1);
    }
    // Inside quotes, a doubled quote stands for one quote: 'd''agua' gives d'agua. No other
    // escapes exist.
    std::string parseQuoted()
    {
        std::string text;
        ++pos_;
        while (true) {
            if (pos_ >= text_.size())
                invalidExpression(text_, "texto sem aspa final");
            const char c = text_[pos_++];
            if (c != '\'') {
                text += c;
            } else if (pos_ < text_.size() && text_[pos_] == '\'') {
                text += '\'';
                ++pos_;
            } else {
                return text;
            }
        }
    }
    Value parseNumber()
    {
        const std::size_t start = pos_;
        if (text_[pos_] == '-')
            ++pos_;
        while (pos_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '.'))
            ++pos_;
        const std::string_view digits = text_.substr(start, pos_ - start);
        // Text without '.' becomes an integer when it fits in 64 bits: "123" gives an integer.
        // "1.5", or an integer too large for 64 bits, goes on to be read as a double.
        if (digits.find('.') == std::string_view::npos) {
            std::int64_t whole = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), whole);
            if (error == std::errc() && end == digits.data() + digits.size())
                return Value(whole);
        }
        double number = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // Text such as "-", "." or "1.2.3" reads as neither and raises Error.
        if (error != std::errc() || end != digits.data() + digits.size())
            invalidExpression(text_, "número inválido");
        return Value(number);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

} // namespace

Filter Filter::parse(std::string_view expression)
{
    // Text that is empty or made only of bytes up to the space gives the empty filter, which
    // accepts every row.
    bool blank = true;
    for (char c : expression)
        blank = blank && static_cast<unsigned char>(c) <= ' ';
    if (blank)
        return {};
    return Filter(Parser(expression).parseAll());
}

// With UpperField only the field side is raised; the constant is compared exactly as the caller
// gives it. With Insensitive, compare raises both sides instead.
Filter Filter::where(std::string field, FilterOp op, Value value, FilterCase textCase)
{
    OperandPtr fieldOperand = std::make_shared<FieldOperand>(std::move(field), -1);
    if (textCase == FilterCase::UpperField)
        fieldOperand = std::make_shared<CaseOperand>(std::move(fieldOperand), true);
    return Filter(std::make_shared<CompareNode>(op, std::move(fieldOperand),
                                                std::make_shared<ConstantOperand>(std::move(value)),
                                                textCase == FilterCase::Insensitive));
}

Filter operator&&(const Filter& a, const Filter& b)
{
    // An empty side is neutral, so combining with the empty filter returns the other filter
    // unchanged.
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return Filter(std::make_shared<LogicNode>(LogicNode::And, a.root_, b.root_));
}

Filter operator||(const Filter& a, const Filter& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return Filter(std::make_shared<LogicNode>(LogicNode::Or, a.root_, b.root_));
}

Filter::Bound Filter::bind(const std::vector<FieldDef>& fields) const
{
    Bound bound;
    // An empty filter binds to a Bound without a root, which accepts everything.
    if (root_)
        bound.root_ = root_->bind(fields);
    return bound;
}

bool Filter::Bound::accepts(std::span<const Value> row) const
{
    return !root_ || root_->test(row);
}

// '_' matches any one byte and '%' any run of bytes, the empty run included. There is no escape,
// and bytes compare exactly, with case. Tracing "abc" against "a%c": 'a' matches; '%' records the
// text position 1; 'b' fails against 'c', so '%' takes one more byte; 'c' matches; the pattern is
// used up, giving true.
bool likeMatches(std::string_view text, std::string_view pattern)
{
    // Greedy match with one backtrack point: the last % seen.
    std::size_t t = 0;
    std::size_t p = 0;
    std::size_t starPattern = std::string_view::npos;
    std::size_t starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == '_' || (pattern[p] != '%' && pattern[p] == text[t]))) {
            ++t;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '%') {
            starPattern = p++;
            starText = t;
        } else if (starPattern != std::string_view::npos) {
            p = starPattern + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    // Trailing '%' signs match the empty rest, so "ab" matches "ab%".
    while (p < pattern.size() && pattern[p] == '%')
        ++p;
    return p == pattern.size();
}

} // namespace siops
