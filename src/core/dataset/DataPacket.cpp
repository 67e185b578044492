/*
 * Writes a dataset as an XML data packet and reads one back into a dataset. Writing builds the
 * whole packet in one string: a FIELD per field, the change log as CHANGE_LOG triples on PARAMS,
 * then a ROW per record with NULL values left out. Reading first skips leading bytes and picks the
 * encoding; UTF-8 text is converted to the code page as a whole. PacketReader then pulls tags from
 * MarkupScanner, starts the load when FIELDS ends, and appends each ROW straight into the
 * dataset's storage before endStoredLoad. loadFromFile reads a FileSnapshot and hands back bytes
 * already read through ReadPast; after any failure the dataset is closed.
 */
#include "core/dataset/DataPacket.h"

#include "core/base/Ansi.h"
#include "core/base/AtomicFile.h"
#include "core/base/Error.h"
#include "core/base/FileSnapshot.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace siops {

namespace {

// The deepest element level accepted. DATAPACKET's children count as level 2, and children()
// recurses once per level through skipContent, so this also bounds the recursion.
constexpr int maxNesting = 63;

// Every reading error goes through here as an Error; readPacket closes the dataset before passing
// it on.
[[noreturn]] void invalidPacket(const QString& detail)
{
    throw Error(QStringLiteral("Pacote de dados XML inválido: %1").arg(detail));
}

// --- Writing ------------------------------------------------------------------------------------

// The attribute name under which a field's values travel: characters that an XML name cannot
// hold become "_". Besides the ones other modules of the family replace, control characters and
// the characters of the markup itself are replaced too, so that no field name can break a ROW.
std::string attributeName(const std::string& name)
{
    std::string mangled = name;
    // Only bytes up to space are compared as control characters, so code-page bytes above 127 are
    // kept. Example: "Valor (R$)" becomes "Valor__R__".
    for (char& c : mangled)
        if (static_cast<unsigned char>(c) <= ' ' || std::strchr("!#$%()*?\"'<>/=&", c) != nullptr)
            c = '_';
    return mangled;
}

// Escapes a value for a double-quoted attribute. CR, LF and tab become character references
// because an XML reader turns literal ones in attribute values into spaces.
void appendEscaped(std::string& out, std::string_view bytes)
{
    for (char c : bytes) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '\'':
            out += "&apos;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\r':
            out += "&#013;";
            break;
        case '\n':
            out += "&#010;";
            break;
        case '\t':
            out += "&#009;";
            break;
        case '\\':
            out += "&#092;";
            break;
        // Zero bytes are dropped. A value holding one reads back shorter, and a field name holding
        // one is refused by writableAttributeNames.
        case '\0':
            break;
        default:
            out += c;
        }
    }
}

void appendInteger(std::string& out, std::int64_t number)
{
    // An int64 needs at most 20 characters with its sign, so to_chars always fits and result.ptr
    // is always valid.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
}

const char* packetType(FieldType type)
{
    switch (type) {
    case FieldType::String:
        return "string";
    case FieldType::Float:
        return "r8";
    case FieldType::Integer:
        return "i4";
    case FieldType::Date:
        return "date";
    }
    // Reached only by a value outside the enumerators; such a field is written as a string.
    return "string";
}

void appendValue(std::string& out, const Value& value, FieldType type)
{
    switch (type) {
    case FieldType::String:
        appendEscaped(out, value.bytes());
        break;
    case FieldType::Float:
        out += formatPacketFloat(value.toFloat());
        break;
    case FieldType::Integer:
        appendInteger(out, value.toInteger());
        break;
    case FieldType::Date:
        // Eight digits, year then month then day, the form readDate reads back.
        out += value.toDate().toString(QStringLiteral("yyyyMMdd")).toStdString();
        break;
    }
}

void appendField(std::string& out, const FieldDef& field)
{
    const std::string attrname = attributeName(field.name);
    out += "<FIELD";
    // fieldname travels only when mangling changed the name. The reader takes fieldname when
    // present, else attrname, so the original name comes back either way.
    if (attrname != field.name) {
        out += " fieldname=\"";
        appendEscaped(out, field.name);
        out += '"';
    }
    out += " attrname=\"";
    appendEscaped(out, attrname);
    out += "\" fieldtype=\"";
    out += packetType(field.type);
    out += '"';
    if (field.readOnly)
        out += " readonly=\"true\"";
    if (field.required)
        out += " required=\"true\"";
    // Only string fields carry WIDTH. The reader cuts string values to a positive WIDTH.
    if (field.type == FieldType::String) {
        out += " WIDTH=\"";
        appendInteger(out, field.width);
        out += '"';
    }
    out += "/>";
}

// The attribute name of every field, after checking that each field comes back from the file
// as it went: a name that is empty or holds a zero byte (which a packet drops), one whose
// attribute would be taken for the row state, and two fields whose attributes would meet are
// refused before anything is written.
std::vector<std::string> writableAttributeNames(const std::vector<FieldDef>& fields)
{
    std::vector<std::string> names;
    names.reserve(fields.size());
    std::unordered_set<std::string> seen;
    for (const FieldDef& field : fields) {
        names.push_back(attributeName(field.name));
        // seen.insert fails on a repeat, so names that mangle alike are refused. Example: "a b"
        // and "a_b" both give "a_b".
        const bool readable = !field.name.empty() && field.name.find('\0') == std::string::npos
                              && names.back() != "RowState" && seen.insert(names.back()).second;
        if (!readable)
            throw Error(QStringLiteral("O nome do campo '%1' não pode ser gravado num pacote de dados XML")
                            .arg(fromAnsi(field.name)));
    }
    return names;
}

void appendRow(std::string& out, const StoredRowRef& row, const std::vector<FieldDef>& fields,
               const std::vector<std::string>& names)
{
    out += "<ROW";
    // State 0 is left out; the reader takes a missing RowState as 0.
    if (row.state != 0) {
        out += " RowState=\"";
        appendInteger(out, row.state);
        out += '"';
    }
    for (std::size_t f = 0; f < fields.size(); ++f) {
        // NULL values have no attribute. The reader skips them when it finds the next field
        // through fieldOf.
        if (row.values[f].isNull())
            continue;
        out += ' ';
        out += names[f];
        out += "=\"";
        appendValue(out, row.values[f], fields[f].type);
        out += '"';
    }
    out += "/>";
}

// --- Reading ------------------------------------------------------------------------------------

bool isUtf8Name(std::string_view value)
{
    // OR-ing with 0x20 folds ASCII letters to lower case, so "UTF-8" and "utf-8" match. "UTF8"
    // fails on the length of 5.
    return value.size() == 5 && (value[0] | 0x20) == 'u' && (value[1] | 0x20) == 't' && (value[2] | 0x20) == 'f'
           && value[3] == '-' && value[4] == '8';
}

// Whether the declaration at the start of the text ("<?" ... "?>") says encoding="UTF-8".
bool declaresUtf8(std::string_view text)
{
    if (!text.starts_with("<?"))
        return false;
    // Without "?>", end is npos and substr keeps the whole text, so the search runs to the end.
    const std::size_t end = text.find("?>");
    std::string_view declaration = text.substr(0, end);
    // Tries each position for "encoding" in any case. A hit not followed by "=" and a quote, with
    // only spaces around "=", is passed over; the first complete one decides.
    for (std::size_t at = 0; at + 8 <= declaration.size(); ++at) {
        bool named = true;
        for (std::size_t i = 0; i < 8 && named; ++i)
            named = (declaration[at + i] | 0x20) == "encoding"[i];
        if (!named)
            continue;
        std::size_t p = at + 8;
        while (p < declaration.size() && declaration[p] == ' ')
            ++p;
        if (p >= declaration.size() || declaration[p] != '=')
            continue;
        ++p;
        while (p < declaration.size() && declaration[p] == ' ')
            ++p;
        if (p >= declaration.size() || (declaration[p] != '"' && declaration[p] != '\''))
            continue;
        const char quote = declaration[p];
        const std::size_t close = declaration.find(quote, p + 1);
        // An opening quote that is never closed ends the search as not UTF-8.
        if (close == std::string_view::npos)
            return false;
        return isUtf8Name(declaration.substr(p + 1, close - p - 1));
    }
    return false;
}

// The character a reference stands for, as a code-page byte; -1 when it stands for nothing the
// text can hold (the zero character, which the writer drops too).
int referenceByte(char32_t code)
{
    if (code == 0)
        return -1;
    if (code < 0x80)
        return static_cast<int>(code);
    // Characters beyond ASCII go through the code page. A result other than a single byte is
    // written as "?".
    const std::string bytes = toAnsi(QString::fromUcs4(&code, 1));
    return bytes.size() == 1 ? static_cast<unsigned char>(bytes[0]) : '?';
}

// Replaces the five named entities and the character references; any other "&" stays as it is.
void unescapeInto(std::string& out, std::string_view raw)
{
    // Cleared first because textOf reuses one buffer for every value.
    out.clear();
    const char* p = raw.data();
    const char* const end = p + raw.size();
    while (p < end) {
        // Copies each run up to the next "&" in one append.
        const void* amp = std::memchr(p, '&', std::size_t(end - p));
        const char* next = amp ? static_cast<const char*>(amp) : end;
        out.append(p, next);
        p = next;
        if (p == end)
            break;
        static constexpr std::string_view named[] = {"&lt;", "&gt;", "&amp;", "&apos;", "&quot;"};
        static constexpr char namedBytes[] = {'<', '>', '&', '\'', '"'};
        const std::string_view rest(p, std::size_t(end - p));
        bool done = false;
        for (std::size_t i = 0; i < std::size(named) && !done; ++i)
            if (rest.starts_with(named[i])) {
                out += namedBytes[i];
                p += named[i].size();
                done = true;
            }
        // A numeric reference, as "&#65;" or "&#x41;" for "A". Only a lowercase "x" marks hex.
        // Digits, a closing ";", a parse without overflow and a code up to 0x10FFFF are all
        // needed; otherwise the "&" is copied as text by the last step.
        if (!done && rest.size() > 1 && rest[1] == '#') {
            const bool hex = rest.size() > 2 && rest[2] == 'x';
            const char* digits = p + (hex ? 3 : 2);
            const char* last = digits;
            while (last < end
                   && (hex ? std::isxdigit(static_cast<unsigned char>(*last))
                           : std::isdigit(static_cast<unsigned char>(*last))))
                ++last;
            std::uint32_t code = 0;
            const auto parsed = std::from_chars(digits, last, code, hex ? 16 : 10);
            if (last > digits && last < end && *last == ';' && parsed.ec == std::errc() && parsed.ptr == last
                && code <= 0x10FFFF) {
                const int byte = referenceByte(code);
                if (byte >= 0)
                    out += static_cast<char>(byte);
                // The reference is consumed even when referenceByte gave -1, so a "&#0;" vanishes.
                p = last + 1;
                done = true;
            }
        }
        if (!done)
            out += *p++;
    }
}

// A number in a packet: "." as the point, an optional exponent. No digit before the first
// letter (the empty text included) means NULL.
Value readFloat(std::string_view text)
{
    // Walks to the first digit or letter. A letter first, as in "-INF" or "NAN", and a text with
    // neither both give NULL.
    bool digitFirst = false;
    for (char c : text) {
        digitFirst = std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (digitFirst || std::isalpha(static_cast<unsigned char>(c)))
            break;
    }
    if (!digitFirst)
        return {};
    std::string_view number = text;
    // from_chars takes neither leading spaces nor "+", so both are removed. A leading "-" is left
    // for it.
    while (!number.empty() && number.front() == ' ')
        number.remove_prefix(1);
    if (!number.empty() && number.front() == '+')
        number.remove_prefix(1);
    double value = 0;
    // Text after the number is ignored: "1.5x" gives 1.5. Overflow makes ec non-zero and gives
    // NULL.
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec != std::errc())
        return {};
    return Value(value);
}

Value readInteger(std::string_view text)
{
    std::int64_t value = 0;
    // No leading space or "+" is accepted. Text after the digits is ignored ("12x" gives 12), and
    // an empty or overflowing text gives NULL.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc())
        return {};
    return Value(value);
}

Value readDate(std::string_view text)
{
    // Only the first eight characters count, so anything after them is ignored. A date that does
    // not parse or does not exist gives NULL.
    const QDate day = QDate::fromString(QString::fromLatin1(text.substr(0, 8)), QStringLiteral("yyyyMMdd"));
    return day.isValid() ? Value(day) : Value();
}

FieldType typeOfPacket(std::string_view type)
{
    static constexpr std::string_view integers[] = {"i1", "i2", "i4", "i8", "ui1", "ui2", "ui4"};
    for (std::string_view name : integers)
        if (type == name)
            return FieldType::Integer;
    if (type == "date")
        return FieldType::Date;
    if (type == "r8" || type == "fixed" || type == "fixedFMT")
        return FieldType::Float;
    // Any other type name is read as a string, so its values keep their text.
    return FieldType::String;
}

// The bytes that end an element or attribute name. Every other byte may stand in a name, so
// every attribute name the writer makes is read back.
constexpr auto nameEnds = [] {
    // Built at compile time: bytes 0 to 32 and the six markup characters.
    std::array<bool, 256> ends{};
    for (int byte = 0; byte <= ' '; ++byte)
        ends[std::size_t(byte)] = true;
    for (unsigned char byte : std::string_view("/><=\"'"))
        ends[byte] = true;
    return ends;
}();

bool endsName(char byte)
{
    return nameEnds[static_cast<unsigned char>(byte)];
}

// A pull reader over a packet's markup: start and end tags with their attributes, skipping
// the text between elements, declarations "<?...?>", comments, CDATA sections and "<!...>"
// definitions. It reads the bytes where they stand and never keeps more than one tag.
class MarkupScanner {
public:
    enum class Token { Start, End, Done };
    struct Attribute {
        std::string_view name;
        std::string_view value; // raw, references not yet replaced
        bool plain = true;      // no "&": the raw value is the text
    };

    explicit MarkupScanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    // Returns at the next start or end tag. Its name and attributes stay valid until the following
    // call. The CDATA and comment openers are tested before the plain "<!", so each is skipped up
    // to its own closing.
    Token next()
    {
        while (p_ < end_) {
            if (*p_ != '<') {
                const void* open = std::memchr(p_, '<', std::size_t(end_ - p_));
                p_ = open ? static_cast<const char*>(open) : end_;
                continue;
            }
            const std::string_view rest(p_, std::size_t(end_ - p_));
            if (rest.starts_with("<?"))
                skipPast("?>", 2);
            else if (rest.starts_with("<!--"))
                skipPast("-->", 4);
            else if (rest.starts_with("<![CDATA["))
                skipPast("]]>", 9);
            else if (rest.starts_with("<!"))
                skipDefinition();
            else if (rest.starts_with("</"))
                return endTag();
            else
                return startTag();
        }
        return Token::Done;
    }

    std::string_view name() const { return name_; }
    bool selfClosing() const { return selfClosing_; }
    const std::vector<Attribute>& attributes() const { return attributes_; }
    // Where the scanner stands: just past the last tag it gave.
    const char* position() const { return p_; }
    // Drops the last tag's name and attributes, which lie before position(), so that the bytes
    // there can be given back; returns position().
    const char* forgetTag()
    {
        name_ = {};
        attributes_.clear();
        return p_;
    }

private:
    void skipPast(std::string_view closing, std::size_t opening)
    {
        // The search starts after the opener, so that "<?>" is not closed by the "?" of its own
        // "<?".
        const std::string_view rest(p_ + opening, std::size_t(end_ - p_) - opening);
        const std::size_t at = rest.find(closing);
        if (at == std::string_view::npos)
            invalidPacket(QStringLiteral("declaração ou comentário sem fim"));
        p_ = rest.data() + at + closing.size();
    }

    // "<!DOCTYPE ...>" and the like, with "[...]" inside.
    void skipDefinition()
    {
        // Brackets are counted so that a ">" inside "[...]" does not end the definition.
        int brackets = 0;
        for (const char* q = p_ + 2; q < end_; ++q) {
            if (*q == '[')
                ++brackets;
            else if (*q == ']')
                --brackets;
            else if (*q == '>' && brackets <= 0) {
                p_ = q + 1;
                return;
            }
        }
        invalidPacket(QStringLiteral("definição sem fim"));
    }

    std::string_view readName()
    {
        // Can return an empty view when the first byte already ends a name; the callers refuse
        // that.
        const char* start = p_;
        while (p_ < end_ && !endsName(*p_))
            ++p_;
        return {start, std::size_t(p_ - start)};
    }

    void skipSpace()
    {
        while (p_ < end_ && static_cast<unsigned char>(*p_) <= ' ')
            ++p_;
    }

    Token endTag()
    {
        p_ += 2;
        name_ = readName();
        // Spaces between the name and ">" are allowed in an end tag, as in "</ROW >".
        skipSpace();
        if (name_.empty() || p_ == end_ || *p_ != '>')
            invalidPacket(QStringLiteral("marca de fim malformada"));
        ++p_;
        return Token::End;
    }

    Token startTag()
    {
        ++p_;
        name_ = readName();
        if (name_.empty())
            invalidPacket(QStringLiteral("elemento sem nome"));
        attributes_.clear();
        while (true) {
            skipSpace();
            if (p_ == end_)
                invalidPacket(QStringLiteral("elemento <%1> sem fim").arg(nameText(name_)));
            // A "/" not followed by ">" is read as an attribute name. readName stops on it at
            // once, so the name is empty and the tag is refused.
            if (*p_ == '>' || (*p_ == '/' && p_ + 1 < end_ && p_[1] == '>')) {
                selfClosing_ = *p_ == '/';
                p_ += selfClosing_ ? 2 : 1;
                return Token::Start;
            }
            Attribute attribute;
            attribute.name = readName();
            skipSpace();
            if (attribute.name.empty() || p_ == end_ || *p_ != '=')
                invalidPacket(QStringLiteral("atributo malformado em <%1>").arg(nameText(name_)));
            ++p_;
            skipSpace();
            if (p_ == end_ || (*p_ != '"' && *p_ != '\''))
                invalidPacket(QStringLiteral("valor sem aspas em <%1>").arg(nameText(name_)));
            const char quote = *p_++;
            // The value runs to the same quote that opened it, so the other quote and "<" may
            // stand inside it.
            const void* close = std::memchr(p_, quote, std::size_t(end_ - p_));
            if (close == nullptr)
                invalidPacket(QStringLiteral("valor sem fim em <%1>").arg(nameText(name_)));
            attribute.value = std::string_view(p_, std::size_t(static_cast<const char*>(close) - p_));
            // Records whether a "&" is present, so that textOf copies only values that hold
            // references.
            attribute.plain = std::memchr(p_, '&', attribute.value.size()) == nullptr;
            p_ = static_cast<const char*>(close) + 1;
            attributes_.push_back(attribute);
        }
    }

    static QString nameText(std::string_view name)
    {
        // At most 40 bytes reach a message, decoded as Latin-1 whatever they are.
        return QString::fromLatin1(name.data(), qsizetype(std::min<std::size_t>(name.size(), 40)));
    }

    const char* p_;
    const char* end_;
    // name_ and every attribute are views into the scanned bytes. They must be dropped through
    // forgetTag before those bytes are given back.
    std::string_view name_;
    bool selfClosing_ = false;
    std::vector<Attribute> attributes_;
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
};

struct PacketField {
    FieldDef def;
    std::string attrname;
    // Whether a positive WIDTH was read. If so, values are cut to it; otherwise the width grows to
    // the longest value.
    bool widthGiven = false;
};

// Told where the reader stands once it will not read again what lies before.
using ReadPast = std::function<void(const char* upTo)>;

// Reads a packet's elements into a dataset in one pass over its bytes: the fields when FIELDS
// ends, then each ROW straight into the dataset's own storage.
class PacketReader {
public:
    PacketReader(DataSet& dataSet, std::string_view text, ReadPast readPast = {}, std::size_t readPastStep = 0)
        : dataSet_(dataSet),
          text_(text),
          scanner_(text),
          readPast_(std::move(readPast)),
          readPastStep_(std::ptrdiff_t(readPastStep)),
          lastReadPast_(text.data())
    {
    }

    void read()
    {
        bool packetSeen = false;
        // Only the first DATAPACKET is read. Every other top-level element is skipped, and its
        // tags are still checked for balance.
        for (MarkupScanner::Token token; (token = scanner_.next()) != MarkupScanner::Token::Done;) {
            if (token == MarkupScanner::Token::End)
                invalidPacket(
                    QStringLiteral("marca de fim sem início: </%1>").arg(QString::fromLatin1(scanner_.name())));
            const std::string_view name = scanner_.name();
            const bool open = !scanner_.selfClosing();
            if (name == "DATAPACKET" && !packetSeen) {
                packetSeen = true;
                if (open)
                    packet();
            } else if (open) {
                skipContent(name, 1);
            }
        }
        if (!fieldsRead_)
            invalidPacket(QStringLiteral("faltam DATAPACKET, METADATA ou FIELDS"));
        // The rescan starts just after the ROWDATA start tag. rowData then reads up to its end
        // tag.
        if (deferredRows_ != nullptr) {
            // The rows stood before the fields: read them again now that the fields are known.
            scanner_ = MarkupScanner(text_.substr(std::size_t(deferredRows_ - text_.data())));
            rowData();
        }
        std::vector<FieldDef> fields;
        fields.reserve(fields_.size());
        for (PacketField& field : fields_) {
            // A string field with no WIDTH and only empty or absent values would have width 0; it
            // gets 1.
            if (field.def.type == FieldType::String && field.def.width <= 0)
                field.def.width = 1;
            fields.push_back(std::move(field.def));
        }
        dataSet_.endStoredLoad(std::move(fields), std::move(log_));
    }

private:
    // Reads the children of the element just opened until its end tag; `handle` takes a child
    // (consuming its content when it is open) or leaves it to be skipped.
    template <class Handler>
    void children(std::string_view parent, int depth, Handler&& handle)
    {
        while (true) {
            switch (scanner_.next()) {
            // invalidPacket never returns, so this case does not fall through.
            case MarkupScanner::Token::Done:
                invalidPacket(QStringLiteral("elemento <%1> não fechado").arg(QString::fromLatin1(parent)));
            case MarkupScanner::Token::End:
                if (scanner_.name() != parent)
                    invalidPacket(QStringLiteral("elementos fechados fora de ordem: </%1>")
                                      .arg(QString::fromLatin1(scanner_.name())));
                return;
            case MarkupScanner::Token::Start: {
                // Counts the child's level before it is handled, so every open child is refused at
                // the same level whether it is read or skipped.
                if (depth + 1 > maxNesting)
                    invalidPacket(QStringLiteral("elementos aninhados além de %1 níveis").arg(maxNesting));
                const std::string_view name = scanner_.name();
                const bool open = !scanner_.selfClosing();
                if (!handle(name, open) && open)
                    skipContent(name, depth + 1);
                break;
            }
            }
        }
    }

    void skipContent(std::string_view name, int depth)
    {
        children(name, depth, [](std::string_view, bool) { return false; });
    }

    void packet()
    {
        bool metadataSeen = false;
        bool rowDataSeen = false;
        children("DATAPACKET", 1, [&](std::string_view name, bool open) {
            // Only the first METADATA and the first ROWDATA are read; later ones are skipped by
            // returning false.
            if (name == "METADATA" && !metadataSeen) {
                metadataSeen = true;
                if (open)
                    metadata();
                return true;
            }
            if (name == "ROWDATA" && !rowDataSeen) {
                rowDataSeen = true;
                if (!open)
                    return true;
                // Rows before FIELDS: the position after the ROWDATA start tag is kept. Returning
                // false skips the rows now, and read() scans them again once the fields are known.
                if (!fieldsRead_) {
                    deferredRows_ = scanner_.position();
                    return false;
                }
                rowData();
                return true;
            }
            return false;
        });
    }

    void metadata()
    {
        bool paramsSeen = false;
        children("METADATA", 2, [&](std::string_view name, bool open) {
            // fieldsRead_ is set by endFields, so only the first FIELDS counts. A self-closing
            // FIELDS still ends the fields, with none.
            if (name == "FIELDS" && !fieldsRead_) {
                if (open)
                    children("FIELDS", 3, [&](std::string_view child, bool) {
                        if (child == "FIELD")
                            field();
                        return false;
                    });
                endFields();
                return true;
            }
            if (name == "PARAMS" && !paramsSeen) {
                paramsSeen = true;
                // Only the start tag's attributes are read. Returning false below skips PARAMS'
                // content.
                for (const auto& attribute : scanner_.attributes())
                    if (attribute.name == "CHANGE_LOG")
                        readChangeLog(textOf(attribute));
                return false;
            }
            return false;
        });
    }

    void field()
    {
        PacketField field;
        std::string fieldname;
        for (const auto& attribute : scanner_.attributes()) {
            const std::string_view name = attribute.name;
            const std::string_view text = textOf(attribute);
            if (name == "attrname")
                field.attrname = text;
            else if (name == "fieldname")
                fieldname = text;
            else if (name == "fieldtype")
                field.def.type = typeOfPacket(text);
            else if (name == "WIDTH") {
                int parsed = 0;
                const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed);
                // An unparsable, zero or negative WIDTH leaves the width at 0, to be grown from
                // the values.
                field.widthGiven = result.ec == std::errc() && parsed > 0;
                field.def.width = field.widthGiven ? parsed : 0;
            } else if (name == "required")
                field.def.required = attribute.value == "true";
            else if (name == "readonly")
                field.def.readOnly = attribute.value == "true";
        }
        if (field.attrname.empty())
            invalidPacket(QStringLiteral("campo sem nome"));
        // A packet may omit fieldname when the name needed no mangling; see appendField.
        field.def.name = fieldname.empty() ? field.attrname : fieldname;
        fields_.push_back(std::move(field));
    }

    // Each field must come back under its own name and its own attribute, or values would
    // land in the wrong field when the dataset is saved and read again.
    void endFields()
    {
        fieldsRead_ = true;
        std::unordered_set<std::string> written;
        written.reserve(fields_.size());
        fieldByName_.reserve(fields_.size());
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            // A repeated attrname would send two fields' values into one. fieldByName_ keeps the
            // first index.
            const bool newAttribute = fieldByName_.emplace(fields_[i].attrname, i).second;
            // The mangled name must also be new. Otherwise a later save would write two attributes
            // with one name, as with fieldnames "a b" and "a_b".
            if (!newAttribute || !written.insert(attributeName(fields_[i].def.name)).second)
                invalidPacket(QStringLiteral("campo repetido: %1").arg(fromAnsi(fields_[i].def.name)));
        }
        // When a field's attribute is named RowState, the ROW attribute of that name is its value,
        // and the row state stays 0.
        stateIsField_ = fieldByName_.contains("RowState");
        // Must run before any row is appended, since row() writes straight into the stored rows.
        dataSet_.beginStoredLoad(fields_.size());
    }

    void readChangeLog(std::string_view text)
    {
        std::vector<int> numbers;
        const char* p = text.data();
        const char* end = p + text.size();
        while (true) {
            // Numbers are separated by any bytes up to space. from_chars takes a leading "-" but
            // not "+".
            while (p < end && static_cast<unsigned char>(*p) <= ' ')
                ++p;
            if (p == end)
                break;
            int number = 0;
            const auto result = std::from_chars(p, end, number);
            if (result.ec != std::errc())
                invalidPacket(QStringLiteral("CHANGE_LOG com valor não numérico"));
            numbers.push_back(number);
            p = result.ptr;
        }
        if (numbers.size() % 3 != 0)
            invalidPacket(QStringLiteral("CHANGE_LOG incompleto"));
        log_.clear();
        for (std::size_t i = 0; i < numbers.size(); i += 3)
            log_.push_back({numbers[i], numbers[i + 1], numbers[i + 2]});
    }

    void rowData()
    {
        // ROWDATA is a child of DATAPACKET, so its children are at level 3.
        constexpr int rowDataDepth = 2;
        children("ROWDATA", rowDataDepth, [&](std::string_view name, bool open) {
            // A ROW's values are all in its start tag. The content of an open ROW, and any other
            // child, is skipped.
            if (name == "ROW")
                row();
            if (open)
                skipContent(name, rowDataDepth + 1);
            // Only here, between two children of ROWDATA, does the reader hold no view into the
            // bytes behind it: the row's name, which its end tag is compared with, and everything
            // inside it have been looked at for the last time.
            tellReadPast();
            return true;
        });
    }

    // The field an attribute names: mostly the one after the last or close after it, as
    // attributes stand in field order with the NULL ones left out; fields_.size() for none.
    std::size_t fieldOf(std::string_view name, std::size_t expected) const
    {
        constexpr std::size_t nearby = 4;
        // Example: fields A, B, C, D and a row holding A and C, with B NULL. A is found at 0,
        // expected becomes 1, and C is found at 2 within the window. An attribute naming no field
        // gives fields_.size() and is ignored.
        for (std::size_t f = expected; f < fields_.size() && f < expected + nearby; ++f)
            if (fields_[f].attrname == name)
                return f;
        const auto found = fieldByName_.find(name);
        return found == fieldByName_.end() ? fields_.size() : found->second;
    }

    void row()
    {
        const auto& attributes = scanner_.attributes();
        std::uint8_t state = 0;
        if (!stateIsField_)
            for (const auto& attribute : attributes)
                if (attribute.name == "RowState")
                    state = static_cast<std::uint8_t>(readInteger(textOf(attribute)).toInteger());
        // The row is added before its values, which are built in its slots.
        Value* values = dataSet_.appendStored(state);
        std::size_t expected = 0;
        for (const auto& attribute : attributes) {
            const std::size_t f = fieldOf(attribute.name, expected);
            if (f < fields_.size()) {
                makeInPlace(values[f], [&] { return readValue(textOf(attribute), fields_[f]); });
                // The next lookup starts after this field, so rows in field order are matched in
                // the window without a hash lookup.
                expected = f + 1;
            }
        }
    }

    // Every megabyte or so of rows, the bytes before the element just read are done with.
    void tellReadPast()
    {
        // readPast_ is empty when reading from memory or from converted UTF-8 text, so nothing is
        // given back then.
        if (readPast_ && scanner_.position() - lastReadPast_ >= readPastStep_) {
            // Views into the bytes before this position are dropped before the callback may
            // release them.
            lastReadPast_ = scanner_.forgetTag();
            readPast_(lastReadPast_);
        }
    }

    // An attribute's value with its references replaced; where it stands when it has none.
    std::string_view textOf(const MarkupScanner::Attribute& attribute)
    {
        if (attribute.plain)
            return attribute.value;
        // The result points into text_buffer_. It is valid only until the next attribute with a
        // reference is unescaped.
        unescapeInto(text_buffer_, attribute.value);
        return text_buffer_;
    }

    Value readValue(std::string_view text, PacketField& field)
    {
        switch (field.def.type) {
        case FieldType::String:
            if (field.widthGiven)
                return Value(text.substr(0, std::size_t(field.def.width)));
            // Without a WIDTH, the width becomes the length of the longest value read.
            field.def.width = std::max(field.def.width, static_cast<int>(text.size()));
            return Value(text);
        case FieldType::Float:
            return readFloat(text);
        case FieldType::Integer:
            return readInteger(text);
        case FieldType::Date:
            return readDate(text);
        }
        return {};
    }

    DataSet& dataSet_;
    std::string_view text_;
    MarkupScanner scanner_;
    std::vector<PacketField> fields_;
    // Maps each field's attrname to its index in fields_.
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> fieldByName_;
    bool stateIsField_ = false;
    bool fieldsRead_ = false;
    std::vector<ChangeLogEntry> log_;
    const char* deferredRows_ = nullptr; // where the rows begin when they stood before the fields
    std::string text_buffer_;            // a value with its references replaced
    ReadPast readPast_;
    std::ptrdiff_t readPastStep_;
    const char* lastReadPast_;
};

// Skips what may stand before the first "<" and tells whether the text is UTF-8.
std::string_view significantText(std::string_view packet, bool& utf8)
{
    utf8 = false;
    while (!packet.empty()) {
        const auto byte = static_cast<unsigned char>(packet.front());
        // Bytes 1 to 32 and the UTF-8 byte order mark are skipped in any order. A zero byte stops
        // the skip, so the "<" check fails on it.
        if (byte >= 1 && byte <= 32) {
            packet.remove_prefix(1);
        } else if (packet.starts_with("\xEF\xBB\xBF")) {
            utf8 = true;
            packet.remove_prefix(3);
        } else {
            break;
        }
    }
    if (packet.empty() || packet.front() != '<')
        invalidPacket(QStringLiteral("o conteúdo não começa com \"<\""));
    return packet;
}

bool isValidUtf8(std::string_view text)
{
    // The text is decoded in full only to learn whether any sequence was invalid.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    return !decoder.hasError();
}

} // namespace

std::string formatPacketFloat(double value)
{
    // Also catches -0, which is written without a sign.
    if (value == 0)
        return "0";
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // 16 significant digits, rounded to nearest: d.ddddddddddddddde±x
    char buffer[40];
    // Precision 15 after the point gives 16 significant digits. Example: 1234.5 gives
    // "1.234500000000000e+03".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 15);
    std::string_view scientific(buffer, std::size_t(result.ptr - buffer));
    const std::size_t e = scientific.find('e');
    int exponent = 0;
    // The exponent follows "e". A "+" is skipped because from_chars does not accept it.
    std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1), scientific.data() + scientific.size(),
                    exponent);
    const bool negative = scientific.front() == '-';
    std::string digits;
    // Keeps only the digits, with sign and point dropped; trailing zeros are trimmed next.
    // Example: "12345" from the one above.
    for (char c : scientific.substr(0, e))
        if (c >= '0' && c <= '9')
            digits += c;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = negative ? "-" : "";
    // Exponents from -4 to 15 are written without one. 1234.5 gives whole = 4 and "1234.5". 100
    // gives "1" and two zeros. 0.00012 (exponent -4) gives "0.00012".
    if (exponent >= -4 && exponent <= 15) {
        if (exponent < 0) {
            out += "0.";
            out.append(std::size_t(-exponent - 1), '0');
            out += digits;
        } else {
            const std::size_t whole = std::size_t(exponent) + 1;
            if (digits.size() <= whole) {
                out += digits;
                out.append(whole - digits.size(), '0');
            } else {
                out += digits.substr(0, whole);
                out += '.';
                out += digits.substr(whole);
            }
        }
        return out;
    }
    // Other magnitudes keep an exponent of at least two digits: 1.5e-7 gives "1.5e-07", and 1e20
    // gives "1e+20".
    out += digits[0];
    if (digits.size() > 1) {
        out += '.';
        out += digits.substr(1);
    }
    out += exponent < 0 ? "e-" : "e+";
    const int magnitude = std::abs(exponent);
    if (magnitude < 10)
        out += '0';
    appendInteger(out, magnitude);
    return out;
}

std::string writeDataPacket(DataSet& dataSet)
{
    if (!dataSet.isActive())
        throw Error(QStringLiteral("Operação não permitida: o conjunto de dados está fechado"));
    dataSet.checkBrowseMode();
    const std::vector<FieldDef>& fields = dataSet.fields();
    // The names are checked before anything is built, so a field that cannot be written fails the
    // whole call.
    const std::vector<std::string> names = writableAttributeNames(fields);

    std::string out;
    // A size estimate only: the string grows past it when needed.
    out.reserve(256 + std::size_t(dataSet.storedCount()) * (16 + fields.size() * 16));
    out += "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (const FieldDef& field : fields)
        appendField(out, field);
    out += "</FIELDS><PARAMS";
    const std::vector<ChangeLogEntry>& log = dataSet.changeLog();
    if (!log.empty()) {
        // Triples of record, earlier record and kind, all separated by single spaces, as
        // readChangeLog expects.
        out += " CHANGE_LOG=\"";
        for (std::size_t i = 0; i < log.size(); ++i) {
            if (i > 0)
                out += ' ';
            appendInteger(out, log[i].record);
            out += ' ';
            appendInteger(out, log[i].earlierRecord);
            out += ' ';
            appendInteger(out, log[i].kind);
        }
        out += '"';
    }
    out += "/></METADATA><ROWDATA>";
    // With a log every stored version travels, so that the history can be rebuilt; without one
    // the visible rows in their default order are the whole dataset.
    if (!log.empty()) {
        // Stored records are numbered from 1 up to storedCount.
        for (int record = 1; record <= dataSet.storedCount(); ++record)
            appendRow(out, dataSet.storedRow(record), fields, names);
    } else {
        for (int record : dataSet.visibleRecordsInDefaultOrder())
            appendRow(out, dataSet.storedRow(record), fields, names);
    }
    out += "</ROWDATA></DATAPACKET>";
    return out;
}

namespace {

void readPacket(DataSet& dataSet, std::string_view packet, const ReadPast& readPast, std::size_t readPastStep)
{
    // Closed first, so that a failure leaves the dataset closed rather than half loaded.
    dataSet.close();
    try {
        bool utf8 = false;
        std::string_view text = significantText(packet, utf8);
        std::string converted;
        // UTF-8 when the text starts with the byte order mark, or when it declares UTF-8 and
        // decodes without error. A declared but invalid text is read as code-page bytes.
        if (utf8 || (declaresUtf8(text) && isValidUtf8(text))) {
            converted = toAnsi(QString::fromUtf8(text.data(), qsizetype(text.size())));
            // The reader works on the converted copy, so every byte of the original can be given
            // back before reading starts.
            if (readPast)
                readPast(packet.data() + packet.size());
            PacketReader(dataSet, converted).read();
        } else {
            PacketReader(dataSet, text, readPast, readPastStep).read();
        }
    } catch (...) {
        dataSet.close();
        throw;
    }
}

} // namespace

void readDataPacket(DataSet& dataSet, std::string_view packet)
{
    // Nothing is given back when reading from memory held by the caller.
    readPacket(dataSet, packet, {}, 0);
}

void saveToFile(DataSet& dataSet, const QString& path)
{
    // The whole packet is built before the file is touched, so an error while building it leaves
    // the file as it was.
    const std::string packet = writeDataPacket(dataSet);
    writeFileAtomically(path, packet);
}

void loadFromFile(DataSet& dataSet, const QString& path, std::size_t giveBackStep)
{
    dataSet.close();
    // Checked before FileSnapshot opens the file, so a missing file or a directory gets its own
    // message.
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("Arquivo não encontrado: %1").arg(path));
    FileSnapshot file(path);
    try {
        // Every giveBackStep bytes of rows, the callback tells the snapshot where reading stands;
        // bytes before that are no longer read.
        readPacket(dataSet, file.bytes(), [&file](const char* upTo) { file.giveBackBefore(upTo); }, giveBackStep);
    } catch (const Error& error) {
        dataSet.close();
        throw Error(QStringLiteral("%1 (arquivo %2)").arg(error.text(), path));
    }
}

} // namespace siops
