#include "core/dataset/DataPacket.h"

#include "core/base/Ansi.h"
#include "core/base/AtomicFile.h"
#include "core/base/Error.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <pugixml.hpp>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace siops {

namespace {

constexpr int maxNesting = 63;

[[noreturn]] void invalidPacket(const QString& detail) {
    throw Error(QStringLiteral("Pacote de dados XML inválido: %1").arg(detail));
}

// What the XML reader found wrong in a text, told in the user's language.
QString xmlFault(pugi::xml_parse_status status) {
    switch (status) {
    case pugi::status_out_of_memory: return QStringLiteral("memória insuficiente");
    case pugi::status_unrecognized_tag: return QStringLiteral("marcação não reconhecida");
    case pugi::status_bad_pi: return QStringLiteral("instrução de processamento malformada");
    case pugi::status_bad_comment: return QStringLiteral("comentário malformado");
    case pugi::status_bad_cdata: return QStringLiteral("seção CDATA malformada");
    case pugi::status_bad_doctype: return QStringLiteral("declaração de tipo de documento malformada");
    case pugi::status_bad_pcdata: return QStringLiteral("texto malformado");
    case pugi::status_bad_start_element: return QStringLiteral("marca de abertura de elemento malformada");
    case pugi::status_bad_attribute: return QStringLiteral("atributo malformado");
    case pugi::status_bad_end_element: return QStringLiteral("marca de fechamento de elemento malformada");
    case pugi::status_end_element_mismatch:
        return QStringLiteral("marca de fechamento diferente da marca de abertura");
    case pugi::status_no_document_element: return QStringLiteral("nenhum elemento no documento");
    default: break;
    }
    return QStringLiteral("falha do leitor de XML (%1)").arg(int(status));
}

// --- Writing ------------------------------------------------------------------------------------

// The attribute name under which a field's values travel: characters that an XML name cannot
// hold become "_". Besides the ones other modules of the family replace, control characters and
// the characters of the markup itself are replaced too, so that no field name can break a ROW.
std::string attributeName(const std::string& name) {
    std::string mangled = name;
    for (char& c : mangled)
        if (static_cast<unsigned char>(c) <= ' ' || std::strchr("!#$%()*?\"'<>/=&", c) != nullptr)
            c = '_';
    return mangled;
}

void appendEscaped(std::string& out, std::string_view bytes) {
    for (char c : bytes) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '"': out += "&quot;"; break;
        case '\r': out += "&#013;"; break;
        case '\n': out += "&#010;"; break;
        case '\t': out += "&#009;"; break;
        case '\\': out += "&#092;"; break;
        case '\0': break;
        default: out += c;
        }
    }
}

void appendInteger(std::string& out, std::int64_t number) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    out.append(buffer, result.ptr);
}

const char* packetType(FieldType type) {
    switch (type) {
    case FieldType::String: return "string";
    case FieldType::Float: return "r8";
    case FieldType::Integer: return "i4";
    case FieldType::Date: return "date";
    }
    return "string";
}

void appendValue(std::string& out, const Value& value, FieldType type) {
    switch (type) {
    case FieldType::String: appendEscaped(out, value.string()); break;
    case FieldType::Float: out += formatPacketFloat(value.toFloat()); break;
    case FieldType::Integer: appendInteger(out, value.toInteger()); break;
    case FieldType::Date: out += value.toDate().toString(QStringLiteral("yyyyMMdd")).toStdString(); break;
    }
}

void appendField(std::string& out, const FieldDef& field) {
    const std::string attrname = attributeName(field.name);
    out += "<FIELD";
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
    if (field.type == FieldType::String) {
        out += " WIDTH=\"";
        appendInteger(out, field.width);
        out += '"';
    }
    out += "/>";
}

void appendRow(std::string& out, const StoredRow& row, const std::vector<FieldDef>& fields,
               const std::vector<std::string>& names) {
    out += "<ROW";
    if (row.state != 0) {
        out += " RowState=\"";
        appendInteger(out, row.state);
        out += '"';
    }
    for (std::size_t f = 0; f < fields.size(); ++f) {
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

bool isUtf8Name(std::string_view value) {
    return value.size() == 5 && (value[0] | 0x20) == 'u' && (value[1] | 0x20) == 't' &&
           (value[2] | 0x20) == 'f' && value[3] == '-' && value[4] == '8';
}

// Whether the declaration at the start of the text ("<?" ... "?>") says encoding="UTF-8".
bool declaresUtf8(std::string_view text) {
    if (!text.starts_with("<?"))
        return false;
    const std::size_t end = text.find("?>");
    std::string_view declaration = text.substr(0, end);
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
        if (close == std::string_view::npos)
            return false;
        return isUtf8Name(declaration.substr(p + 1, close - p - 1));
    }
    return false;
}

// The character a reference stands for, as a code-page byte; -1 when it stands for nothing the
// text can hold (the zero character, which the writer drops too).
int referenceByte(char32_t code) {
    if (code == 0)
        return -1;
    if (code < 0x80)
        return static_cast<int>(code);
    const std::string bytes = toAnsi(QString::fromUcs4(&code, 1));
    return bytes.size() == 1 ? static_cast<unsigned char>(bytes[0]) : '?';
}

// Replaces the five named entities and the character references; any other "&" stays as it is.
std::string unescape(const char* raw) {
    const char* amp = std::strchr(raw, '&');
    if (amp == nullptr)
        return std::string(raw);
    std::string out(raw, amp);
    const char* p = amp;
    while (*p != '\0') {
        if (*p != '&') {
            out += *p++;
            continue;
        }
        static constexpr struct { const char* name; std::size_t length; char byte; } named[] = {
            {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&amp;", 5, '&'}, {"&apos;", 6, '\''}, {"&quot;", 6, '"'},
        };
        bool done = false;
        for (const auto& entity : named)
            if (std::strncmp(p, entity.name, entity.length) == 0) {
                out += entity.byte;
                p += entity.length;
                done = true;
                break;
            }
        if (!done && p[1] == '#') {
            const bool hex = p[2] == 'x';
            const char* digits = p + (hex ? 3 : 2);
            const char* end = digits;
            while (hex ? std::isxdigit(static_cast<unsigned char>(*end)) : std::isdigit(static_cast<unsigned char>(*end)))
                ++end;
            std::uint32_t code = 0;
            const auto parsed = std::from_chars(digits, end, code, hex ? 16 : 10);
            if (end > digits && *end == ';' && parsed.ec == std::errc() && parsed.ptr == end && code <= 0x10FFFF) {
                const int byte = referenceByte(code);
                if (byte >= 0)
                    out += static_cast<char>(byte);
                p = end + 1;
                done = true;
            }
        }
        if (!done)
            out += *p++;
    }
    return out;
}

// A number in a packet: "." as the point, an optional exponent. No digit before the first
// letter (the empty text included) means NULL.
Value readFloat(std::string_view text) {
    bool digitFirst = false;
    for (char c : text) {
        digitFirst = std::isdigit(static_cast<unsigned char>(c)) != 0;
        if (digitFirst || std::isalpha(static_cast<unsigned char>(c)))
            break;
    }
    if (!digitFirst)
        return {};
    std::string_view number = text;
    while (!number.empty() && number.front() == ' ')
        number.remove_prefix(1);
    if (!number.empty() && number.front() == '+')
        number.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec != std::errc())
        return {};
    return Value(value);
}

Value readInteger(const std::string& text) {
    std::int64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc())
        return {};
    return Value(value);
}

Value readDate(const std::string& text) {
    const QDate day = QDate::fromString(QString::fromLatin1(text.substr(0, 8)), QStringLiteral("yyyyMMdd"));
    return day.isValid() ? Value(day) : Value();
}

FieldType typeOfPacket(std::string_view type) {
    static constexpr std::string_view integers[] = {"i1", "i2", "i4", "i8", "ui1", "ui2", "ui4"};
    for (std::string_view name : integers)
        if (type == name)
            return FieldType::Integer;
    if (type == "date")
        return FieldType::Date;
    if (type == "r8" || type == "fixed" || type == "fixedFMT")
        return FieldType::Float;
    return FieldType::String;
}

// Deepest element nesting of the document, walked without recursion.
int elementDepth(const pugi::xml_node& document) {
    int deepest = 0;
    int depth = 0;
    pugi::xml_node node = document.first_child();
    while (node) {
        if (node.type() == pugi::node_element)
            deepest = std::max(deepest, depth + 1);
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
            if (node == document)
                return deepest;
        }
        if (node)
            node = node.next_sibling();
    }
    return deepest;
}

struct PacketField {
    FieldDef def;
    std::string attrname;
    bool widthGiven = false;
};

std::vector<PacketField> readFields(const pugi::xml_node& fieldsNode) {
    std::vector<PacketField> fields;
    for (pugi::xml_node node = fieldsNode.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element || std::strcmp(node.name(), "FIELD") != 0)
            continue;
        PacketField field;
        std::string fieldname;
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view name = a.name();
            if (name == "attrname")
                field.attrname = unescape(a.value());
            else if (name == "fieldname")
                fieldname = unescape(a.value());
            else if (name == "fieldtype")
                field.def.type = typeOfPacket(unescape(a.value()));
            else if (name == "WIDTH") {
                const std::string width = unescape(a.value());
                int parsed = 0;
                const auto result = std::from_chars(width.data(), width.data() + width.size(), parsed);
                field.widthGiven = result.ec == std::errc() && parsed > 0;
                field.def.width = field.widthGiven ? parsed : 0;
            } else if (name == "required")
                field.def.required = std::string_view(a.value()) == "true";
            else if (name == "readonly")
                field.def.readOnly = std::string_view(a.value()) == "true";
        }
        if (field.attrname.empty())
            invalidPacket(QStringLiteral("campo sem nome"));
        field.def.name = fieldname.empty() ? field.attrname : fieldname;
        fields.push_back(std::move(field));
    }
    // Each field must come back under its own name and its own attribute, or values would
    // land in the wrong field when the dataset is saved and read again.
    for (std::size_t i = 0; i < fields.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (fields[i].attrname == fields[j].attrname ||
                attributeName(fields[i].def.name) == attributeName(fields[j].def.name))
                invalidPacket(QStringLiteral("campo repetido: %1").arg(fromAnsi(fields[i].def.name)));
    return fields;
}

std::vector<ChangeLogEntry> readChangeLog(const pugi::xml_node& params) {
    std::vector<ChangeLogEntry> log;
    const pugi::xml_attribute attribute = params.attribute("CHANGE_LOG");
    if (!attribute)
        return log;
    const std::string text = unescape(attribute.value());
    std::vector<int> numbers;
    const char* p = text.data();
    const char* end = p + text.size();
    while (true) {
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
    for (std::size_t i = 0; i < numbers.size(); i += 3)
        log.push_back({numbers[i], numbers[i + 1], numbers[i + 2]});
    return log;
}

Value readValue(const char* raw, PacketField& field) {
    if (field.def.type == FieldType::Float && std::strchr(raw, '&') == nullptr)
        return readFloat(raw);  // numbers seldom hold references: no copy
    std::string text = unescape(raw);
    switch (field.def.type) {
    case FieldType::String:
        if (field.widthGiven && text.size() > std::size_t(field.def.width))
            text.resize(std::size_t(field.def.width));
        else if (!field.widthGiven)
            field.def.width = std::max(field.def.width, static_cast<int>(text.size()));
        return Value(std::move(text));
    case FieldType::Float: return readFloat(text);
    case FieldType::Integer: return readInteger(text);
    case FieldType::Date: return readDate(text);
    }
    return {};
}

std::vector<StoredRow> readRows(const pugi::xml_node& rowData, std::vector<PacketField>& fields) {
    std::vector<StoredRow> rows;
    std::size_t count = 0;
    for (pugi::xml_node node = rowData.first_child(); node; node = node.next_sibling())
        ++count;
    rows.reserve(count);
    for (pugi::xml_node node = rowData.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element || std::strcmp(node.name(), "ROW") != 0)
            continue;
        StoredRow row;
        row.values.resize(fields.size());
        std::size_t expected = 0;  // attributes mostly stand in field order
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            std::size_t f = expected < fields.size() && fields[expected].attrname == name ? expected : fields.size();
            for (std::size_t i = 0; f == fields.size() && i < fields.size(); ++i)
                if (fields[i].attrname == name)
                    f = i;
            if (f < fields.size()) {
                row.values[f] = readValue(a.value(), fields[f]);
                expected = f + 1;
            } else if (std::strcmp(name, "RowState") == 0) {
                row.state = static_cast<std::uint8_t>(readInteger(unescape(a.value())).toInteger());
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Skips what may stand before the first "<" and tells whether the text is UTF-8.
std::string_view significantText(std::string_view packet, bool& utf8) {
    utf8 = false;
    while (!packet.empty()) {
        const auto byte = static_cast<unsigned char>(packet.front());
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

bool isValidUtf8(std::string_view text) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(QByteArrayView(text.data(), qsizetype(text.size())));
    return !decoder.hasError();
}

} // namespace

std::string formatPacketFloat(double value) {
    if (value == 0)
        return "0";
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    // 16 significant digits, rounded to nearest: d.ddddddddddddddde±x
    char buffer[40];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 15);
    std::string_view scientific(buffer, std::size_t(result.ptr - buffer));
    const std::size_t e = scientific.find('e');
    int exponent = 0;
    std::from_chars(scientific.data() + e + (scientific[e + 1] == '+' ? 2 : 1), scientific.data() + scientific.size(), exponent);
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (char c : scientific.substr(0, e))
        if (c >= '0' && c <= '9')
            digits += c;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = negative ? "-" : "";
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

std::string writeDataPacket(DataSet& dataSet) {
    if (!dataSet.isActive())
        throw Error(QStringLiteral("Operação não permitida: o conjunto de dados está fechado"));
    dataSet.checkBrowseMode();
    const std::vector<FieldDef>& fields = dataSet.fields();
    std::vector<std::string> names;
    for (const FieldDef& field : fields)
        names.push_back(attributeName(field.name));

    std::string out;
    out.reserve(256 + std::size_t(dataSet.storedCount()) * (16 + fields.size() * 16));
    out += "<?xml version=\"1.0\" standalone=\"yes\"?>  <DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
    for (const FieldDef& field : fields)
        appendField(out, field);
    out += "</FIELDS><PARAMS";
    const std::vector<ChangeLogEntry>& log = dataSet.changeLog();
    if (!log.empty()) {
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

// Reads a packet whose bytes the reader may change while it parses them.
void readPacketInPlace(DataSet& dataSet, char* bytes, std::size_t size) {
    dataSet.close();
    bool utf8 = false;
    const std::string_view text = significantText(std::string_view(bytes, size), utf8);
    std::string converted;
    char* parseFrom = const_cast<char*>(text.data());
    std::size_t parseSize = text.size();
    if (utf8 || (declaresUtf8(text) && isValidUtf8(text))) {
        converted = toAnsi(QString::fromUtf8(text.data(), qsizetype(text.size())));
        parseFrom = converted.data();
        parseSize = converted.size();
    }

    pugi::xml_document document;
    const pugi::xml_parse_result parsed =
        document.load_buffer_inplace(parseFrom, parseSize, pugi::parse_minimal, pugi::encoding_utf8);
    if (!parsed)
        invalidPacket(QStringLiteral("%1 (posição %2)").arg(xmlFault(parsed.status)).arg(parsed.offset));
    if (elementDepth(document) > maxNesting)
        invalidPacket(QStringLiteral("elementos aninhados além de %1 níveis").arg(maxNesting));
    const pugi::xml_node root = document.child("DATAPACKET");
    const pugi::xml_node metadata = root.child("METADATA");
    if (!root || !metadata.child("FIELDS"))
        invalidPacket(QStringLiteral("faltam DATAPACKET, METADATA ou FIELDS"));

    std::vector<PacketField> packetFields = readFields(metadata.child("FIELDS"));
    std::vector<ChangeLogEntry> log = readChangeLog(metadata.child("PARAMS"));
    std::vector<StoredRow> rows = readRows(root.child("ROWDATA"), packetFields);
    std::vector<FieldDef> fields;
    fields.reserve(packetFields.size());
    for (PacketField& field : packetFields) {
        if (field.def.type == FieldType::String && field.def.width <= 0)
            field.def.width = 1;
        fields.push_back(std::move(field.def));
    }
    dataSet.loadStored(std::move(fields), std::move(rows), std::move(log));
}

} // namespace

void readDataPacket(DataSet& dataSet, std::string_view packet) {
    std::string copy(packet);
    readPacketInPlace(dataSet, copy.data(), copy.size());
}

void saveToFile(DataSet& dataSet, const QString& path) {
    const std::string packet = writeDataPacket(dataSet);
    writeFileAtomically(path, packet);
}

void loadFromFile(DataSet& dataSet, const QString& path) {
    dataSet.close();
    QFile file(path);
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("Arquivo não encontrado: %1").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    try {
        readPacketInPlace(dataSet, bytes.data(), std::size_t(bytes.size()));
    } catch (const Error& error) {
        dataSet.close();
        throw Error(QStringLiteral("%1 (arquivo %2)").arg(error.text(), path));
    }
}

} // namespace siops
