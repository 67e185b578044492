#include "core/db/Statement.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace siops::fb {
namespace {

using Firebird::ThrowStatusWrapper;

constexpr unsigned dialect = 3;
constexpr unsigned win1252 = 53; // the client's number for the WIN1252 character set
constexpr short isNull = -1;
// The most bytes a text parameter carries in a message: its length travels in two bytes, and
// the engine takes no text column wider than this.
constexpr std::size_t maximumTextBytes = 32765;

template <class T>
T readAt(const unsigned char* buffer, unsigned offset)
{
    T value;
    std::memcpy(&value, buffer + offset, sizeof value);
    return value;
}

template <class T>
void writeAt(unsigned char* buffer, unsigned offset, const T& value)
{
    std::memcpy(buffer + offset, &value, sizeof value);
}

// The double nearest to scaled × 10^scale. Reading the exact decimal text gives the correctly
// rounded value; multiplying by 0.01 and the like would add a second rounding. When both the
// digits and the power of ten are exact doubles, one division rounds just once and gives the
// same value without the text.
double exactDecimal(std::int64_t scaled, int scale)
{
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr std::int64_t exactDigits = std::int64_t{1} << 53;
    if (scale <= 0 && -scale < static_cast<int>(std::size(powersOfTen)) && scaled > -exactDigits &&
        scaled < exactDigits)
        return static_cast<double>(scaled) / powersOfTen[-scale];
    const std::string text = std::to_string(scaled) + 'e' + std::to_string(scale);
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The engine counts days from 17 November 1858 (the Modified Julian Day); QDate counts Julian
// days, in the same proleptic Gregorian calendar.
QDate toDate(ISC_DATE date)
{
    constexpr qint64 julianDayOfEngineDayZero = 2400001;
    return QDate::fromJulianDay(julianDayOfEngineDayZero + date);
}

ISC_DATE encodeDate(QDate date)
{
    return util()->encodeDate(static_cast<unsigned>(date.year()), static_cast<unsigned>(date.month()),
                              static_cast<unsigned>(date.day()));
}

// Declares a nullable field of a message in a client type of its own, scale and sub-type 0.
void declare(ThrowStatusWrapper* st, Firebird::IMetadataBuilder* builder, unsigned i, unsigned type,
             unsigned length)
{
    builder->setType(st, i, type | 1);
    builder->setSubType(st, i, 0);
    builder->setScale(st, i, 0);
    builder->setLength(st, i, length);
}

// A text field of a message: `length` Windows-1252 bytes at most.
void declareText(ThrowStatusWrapper* st, Firebird::IMetadataBuilder* builder, unsigned i, unsigned length)
{
    declare(st, builder, i, SQL_VARYING, length);
    builder->setCharSet(st, i, win1252);
}

// The input message of one execution: the values of the named parameters, in the types that the
// values themselves have; the server converts each to the type its place in the statement needs.
class InputMessage {
public:
    InputMessage(ThrowStatusWrapper* st, Firebird::IStatement* statement, const QStringList& names,
                 const SqlParams& params)
    {
        if (names.isEmpty())
            return;
        const MetadataRef declared(statement->getInputMetadata(st));
        const BuilderRef builder(declared->getBuilder(st));
        for (unsigned i = 0; i < static_cast<unsigned>(names.size()); ++i) {
            const QString& name = names[static_cast<qsizetype>(i)];
            const Value& value = params.value(name);
            refuseOverlongText(name, value);
            describe(st, builder.get(), i, value);
        }
        metadata_.reset(builder->getMetadata(st));
        buffer_.assign(metadata_->getMessageLength(st), 0);
        for (unsigned i = 0; i < static_cast<unsigned>(names.size()); ++i)
            store(st, i, params.value(names[static_cast<qsizetype>(i)]));
    }

    Firebird::IMessageMetadata* metadata() const { return metadata_.get(); }
    void* buffer() { return buffer_.empty() ? nullptr : buffer_.data(); }

private:
    // A longer text would reach the engine cut or empty, and be stored or compared so.
    static void refuseOverlongText(const QString& name, const Value& value)
    {
        if (value.isString() && value.bytes().size() > maximumTextBytes)
            throw Error(QStringLiteral("O texto do parâmetro %1 tem %2 bytes, mais do que os %3 que um parâmetro de "
                                       "texto comporta; ele não foi enviado à base de dados.")
                            .arg(name)
                            .arg(value.bytes().size())
                            .arg(maximumTextBytes));
    }

    static void describe(ThrowStatusWrapper* st, Firebird::IMetadataBuilder* builder, unsigned i,
                         const Value& value)
    {
        if (value.isInteger())
            declare(st, builder, i, SQL_INT64, sizeof(std::int64_t));
        else if (value.isFloat())
            declare(st, builder, i, SQL_DOUBLE, sizeof(double));
        else if (value.isDate())
            declare(st, builder, i, SQL_TYPE_DATE, sizeof(ISC_DATE));
        else if (value.isString())
            declareText(st, builder, i, static_cast<unsigned>(std::max<std::size_t>(value.string().size(), 1)));
        // A NULL keeps the declared type: every parameter may carry a NULL.
    }

    void store(ThrowStatusWrapper* st, unsigned i, const Value& value)
    {
        unsigned char* buffer = buffer_.data();
        const unsigned offset = metadata_->getOffset(st, i);
        writeAt<short>(buffer, metadata_->getNullOffset(st, i), 0);
        if (value.isNull())
            writeAt<short>(buffer, metadata_->getNullOffset(st, i), isNull);
        else if (value.isInteger())
            writeAt(buffer, offset, value.toInteger());
        else if (value.isFloat())
            writeAt(buffer, offset, value.toFloat());
        else if (value.isDate())
            writeAt(buffer, offset, encodeDate(value.toDate()));
        else if (value.isString()) {
            const std::string& text = value.string();
            writeAt(buffer, offset, static_cast<unsigned short>(text.size()));
            std::memcpy(buffer + offset + sizeof(unsigned short), text.data(), text.size());
        }
    }

    MetadataRef metadata_;
    std::vector<unsigned char> buffer_;
};

// One column of a result as the client delivers it.
struct OutputColumn {
    unsigned type = 0; // client type without the nullable bit
    int scale = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;

    SqlType kind() const
    {
        switch (type) {
        case SQL_SHORT:
        case SQL_LONG:
            return scale == 0 ? SqlType::Integer : SqlType::Float;
        case SQL_BOOLEAN:
            return SqlType::Integer;
        case SQL_INT64: // BIGINT and the wide exact decimals
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return SqlType::Float;
        case SQL_TYPE_DATE:
        case SQL_TIMESTAMP:
            return SqlType::Date;
        default:
            return SqlType::Text;
        }
    }

    int width() const { return type == SQL_TEXT || type == SQL_VARYING ? static_cast<int>(length) : 0; }
};

// Converts each fetched row from the client's message to values in one row kept for the whole
// fetch, and hands it to the sink.
class ResultReader {
public:
    ResultReader(ThrowStatusWrapper* st, Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                 Firebird::IMessageMetadata* metadata, SqlRowSink& sink)
        : st_(st), attachment_(attachment), transaction_(transaction), sink_(sink)
    {
        const unsigned count = metadata->getCount(st);
        std::vector<SqlColumn> described;
        for (unsigned i = 0; i < count; ++i) {
            OutputColumn column{metadata->getType(st, i) & ~1u, metadata->getScale(st, i), metadata->getLength(st, i),
                                metadata->getOffset(st, i), metadata->getNullOffset(st, i)};
            QString name = QString::fromLatin1(metadata->getAlias(st, i));
            if (name.isEmpty())
                name = QString::fromLatin1(metadata->getField(st, i));
            described.push_back({name, column.kind(), column.width()});
            columns_.push_back(column);
        }
        row_.resize(columns_.size());
        sink_.columns(described);
    }

    void readRow(const unsigned char* buffer)
    {
        for (std::size_t i = 0; i < columns_.size(); ++i) {
            const OutputColumn& column = columns_[i];
            const bool null = readAt<short>(buffer, column.nullOffset) != 0;
            makeInPlace(row_[i], [&] { return null ? Value() : value(column, buffer); });
        }
        sink_.row(row_);
    }

private:
    Value value(const OutputColumn& column, const unsigned char* buffer)
    {
        const unsigned at = column.offset;
        switch (column.type) {
        case SQL_TEXT:
            return std::string_view(reinterpret_cast<const char*>(buffer + at), column.length);
        case SQL_VARYING:
            return std::string_view(reinterpret_cast<const char*>(buffer + at + sizeof(unsigned short)),
                                    readAt<unsigned short>(buffer, at));
        case SQL_SHORT:
            return whole(column, std::int64_t{readAt<qint16>(buffer, at)});
        case SQL_LONG:
            return whole(column, std::int64_t{readAt<qint32>(buffer, at)});
        case SQL_INT64:
            return exactDecimal(readAt<std::int64_t>(buffer, at), column.scale);
        case SQL_BOOLEAN:
            return std::int64_t{readAt<unsigned char>(buffer, at)};
        case SQL_FLOAT:
            return double{readAt<float>(buffer, at)};
        case SQL_DOUBLE:
        case SQL_D_FLOAT:
            return readAt<double>(buffer, at);
        case SQL_TYPE_DATE:
            return toDate(readAt<ISC_DATE>(buffer, at));
        case SQL_TIMESTAMP:
            return toDate(readAt<ISC_TIMESTAMP>(buffer, at).timestamp_date);
        case SQL_TYPE_TIME:
            return time(readAt<ISC_TIME>(buffer, at));
        case SQL_BLOB:
            return blob(readAt<ISC_QUAD>(buffer, at));
        default:
            return Value();
        }
    }

    static Value whole(const OutputColumn& column, std::int64_t scaled)
    {
        if (column.scale == 0)
            return scaled;
        return exactDecimal(scaled, column.scale);
    }

    static Value time(ISC_TIME time)
    {
        unsigned hours = 0, minutes = 0, seconds = 0, fractions = 0;
        util()->decodeTime(time, &hours, &minutes, &seconds, &fractions);
        char text[16];
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", hours, minutes, seconds);
        return std::string(text);
    }

    Value blob(ISC_QUAD id)
    {
        BlobRef handle(attachment_->openBlob(st_, transaction_, &id, 0, nullptr));
        std::string content;
        char segment[32768];
        unsigned length = 0;
        for (;;) {
            const int state = handle->getSegment(st_, sizeof segment, segment, &length);
            if (state != Firebird::IStatus::RESULT_OK && state != Firebird::IStatus::RESULT_SEGMENT)
                break;
            content.append(segment, length);
        }
        handle->close(st_);
        consumed(handle);
        return content;
    }

    ThrowStatusWrapper* st_;
    Firebird::IAttachment* attachment_;
    Firebird::ITransaction* transaction_;
    SqlRowSink& sink_;
    std::vector<OutputColumn> columns_;
    std::vector<Value> row_;
};

// Keeps a whole result.
class ResultCollector : public SqlRowSink {
public:
    void columns(const std::vector<SqlColumn>& columns) override { result_.columns = columns; }
    void row(std::span<Value> values) override
    {
        result_.rows.emplace_back(std::make_move_iterator(values.begin()), std::make_move_iterator(values.end()));
    }
    SqlResult take() { return std::move(result_); }

private:
    SqlResult result_;
};

StatementRef prepare(ThrowStatusWrapper* st, Firebird::IAttachment* attachment, Firebird::ITransaction* transaction,
                     const std::string& text)
{
    return StatementRef(attachment->prepare(st, transaction, static_cast<unsigned>(text.size()), text.c_str(),
                                            dialect, Firebird::IStatement::PREPARE_PREFETCH_METADATA));
}

// Prepares the statement, binds its parameters and hands both to the work; frees the statement
// after the work.
template <class Work>
auto withPrepared(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, const PositionalSql& sql,
                  const SqlParams& params, Work&& work)
{
    return call([&](ThrowStatusWrapper* st) {
        StatementRef statement = prepare(st, attachment, transaction, sql.text);
        InputMessage input(st, statement.get(), sql.names, params);
        auto result = work(st, statement.get(), input);
        statement->free(st);
        consumed(statement);
        return result;
    });
}

// Text wide enough for the engine's notation of any number, date or time.
constexpr unsigned minimumTextLength = 64;

// The output message of a query with every column as the engine's own text: it converts
// numbers and dates itself, and a text column keeps its width (its length in bytes is at least
// its length in single-byte characters).
MetadataRef asText(ThrowStatusWrapper* st, Firebird::IMessageMetadata* described)
{
    const BuilderRef builder(described->getBuilder(st));
    const unsigned count = described->getCount(st);
    for (unsigned i = 0; i < count; ++i)
        declareText(st, builder.get(), i, std::max(described->getLength(st, i), minimumTextLength));
    return MetadataRef(builder->getMetadata(st));
}

} // namespace

qint64 execute(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, const PositionalSql& sql,
               const SqlParams& params)
{
    const auto run = [&](ThrowStatusWrapper* st, Firebird::IStatement* statement, InputMessage& input) {
        statement->execute(st, transaction, input.metadata(), input.buffer(), nullptr, nullptr);
        return static_cast<qint64>(statement->getAffectedRecords(st));
    };
    return withPrepared(attachment, transaction, sql, params, run);
}

qint64 fetch(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, const PositionalSql& sql,
             const SqlParams& params, SqlRowSink& sink, ResultForm form)
{
    const auto fetchRows = [&](ThrowStatusWrapper* st, Firebird::IStatement* statement, InputMessage& input) {
        MetadataRef output(statement->getOutputMetadata(st));
        if (form == ResultForm::Text)
            output = asText(st, output.get());
        ResultSetRef cursor(
            statement->openCursor(st, transaction, input.metadata(), input.buffer(), output.get(), 0));
        ResultReader reader(st, attachment, transaction, output.get(), sink);
        std::vector<unsigned char> row(output->getMessageLength(st));
        qint64 rows = 0;
        for (; cursor->fetchNext(st, row.data()) == Firebird::IStatus::RESULT_OK; ++rows)
            reader.readRow(row.data());
        cursor->close(st);
        consumed(cursor);
        return rows;
    };
    return withPrepared(attachment, transaction, sql, params, fetchRows);
}

SqlResult select(Firebird::IAttachment* attachment, Firebird::ITransaction* transaction, const PositionalSql& sql,
                 const SqlParams& params, ResultForm form)
{
    ResultCollector collector;
    fetch(attachment, transaction, sql, params, collector, form);
    return collector.take();
}

} // namespace siops::fb
