/*
 * Tests SqlDataSet against a scratch database holding one small table. A declared field list
 * names, types, cuts and orders the columns, and without one the fields come from each result. A
 * failing open, whether from a missing field, a missing parameter, an unconvertible value or an
 * aborted connect, leaves the dataset closed.
 */
#include "core/db/SqlDataSet.h"

#include "ScratchDatabase.h"
#include "core/base/Error.h"

#include <gtest/gtest.h>

namespace siops {
namespace {

using testing::ScratchDatabase;

// There are three rows: two in 2014 and one in 2013. They have a 25-character code, a 5-character
// code and a NULL code, and one of them has a NULL value.
const QStringList sumsTable{
    QStringLiteral("CREATE TABLE SOMAS (EMPRESA SMALLINT, CODIGO VARCHAR(25), VALOR NUMERIC(18,2), DATA DATE)"),
    QStringLiteral("INSERT INTO SOMAS VALUES (1, '3319011000000000000000001', 1234.57, '2014-03-01')"),
    QStringLiteral("INSERT INTO SOMAS VALUES (2, '33190', NULL, '2014-07-01')"),
    QStringLiteral("INSERT INTO SOMAS VALUES (2, NULL, 0.1, '2013-07-01')"),
};

class SqlDataSetOnSums : public ::testing::Test {
protected:
    // The database member is declared before the connection, so its file exists when its
    // parameters are copied.
    SqlDataSetOnSums() { connection.params() = database.params(); }

    ScratchDatabase database{sumsTable};
    Connection connection;
};

TEST_F(SqlDataSetOnSums, TheFieldListFixesNamesTypesAndWidths)
{
    // With 2014 bounds the 2013 row drops out, so grouping leaves (1, long code) and (2, '33190'),
    // which gives 2 rows.
    SqlDataSet sums(connection,
                    QStringLiteral("SELECT EMPRESA, CODIGO AS CODRE, SUM(VALOR) AS TOTAL FROM SOMAS "
                                   "WHERE DATA BETWEEN :DATAINI AND :DATAFIM OR DATA = :DATAINI GROUP BY 1, 2"),
                    {FieldDef::integer("EMPRESA"), FieldDef::string("CODRE", 15), FieldDef::float64("TOTAL")});
    sums.params().set(QStringLiteral("DATAINI"), QDate(2014, 1, 1));
    sums.params().set(QStringLiteral("DATAFIM"), QDate(2014, 12, 31));
    sums.open();

    ASSERT_EQ(sums.recordCount(), 2);
    ASSERT_TRUE(sums.locate("EMPRESA", Value(1)));
    // The 25-character code keeps only its first 15 characters.
    EXPECT_EQ(sums.value("CODRE"), Value("331901100000000")); // cut to the field's width
    EXPECT_EQ(sums.value("TOTAL"), Value(1234.57));
    ASSERT_TRUE(sums.locate("EMPRESA", Value(2)));
    // Company 2's only 2014 row has a NULL value, so SUM gives NULL.
    EXPECT_TRUE(sums.isNull("TOTAL"));

    sums.open(); // an open dataset stays as it is
    // The record stays at 2, where the second locate left it, because reopening does not rewind.
    EXPECT_EQ(sums.recNo(), 2);
}

TEST_F(SqlDataSetOnSums, WithoutAFieldListTheResultMakesTheFieldsAtEveryOpen)
{
    SqlDataSet query(connection);
    query.setCommandText(QStringLiteral("SELECT COUNT(CODIGO) AS TOT FROM SOMAS"));
    query.open();
    EXPECT_EQ(query.asInteger("TOT"), 2);

    // After closing, the next open builds the fields from the new result, where VARCHAR(25) gives
    // width 25 and SMALLINT gives Integer.
    query.close();
    query.setCommandText(QStringLiteral("SELECT CODIGO, EMPRESA FROM SOMAS WHERE CODIGO IS NULL"));
    query.open();
    ASSERT_EQ(query.fieldCount(), 2);
    EXPECT_EQ(query.fields()[0].type, FieldType::String);
    EXPECT_EQ(query.fields()[0].width, 25);
    EXPECT_EQ(query.fields()[1].type, FieldType::Integer);
    // Only the 2013 row has a NULL code.
    EXPECT_EQ(query.recordCount(), 1);
    EXPECT_TRUE(query.isNull("CODIGO"));
}

TEST_F(SqlDataSetOnSums, AFieldMissingFromTheResultOrAFailedQueryLeavesItClosed)
{
    SqlDataSet sums(connection, QStringLiteral("SELECT EMPRESA FROM SOMAS"),
                    {FieldDef::integer("EMPRESA"), FieldDef::float64("DOTACAO")});
    try {
        sums.open();
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Campo 'DOTACAO' não encontrado"));
    }
    // DOTACAO is declared but not selected, so the open fails by name and the dataset stays
    // closed.
    EXPECT_FALSE(sums.isActive());

    sums.setCommandText(QStringLiteral("SELECT EMPRESA FROM SOMAS WHERE DATA = :DATAINI"));
    // No value was ever set for DATAINI on this dataset.
    EXPECT_THROW(sums.open(), Error); // no value for DATAINI
    EXPECT_FALSE(sums.isActive());
}

TEST_F(SqlDataSetOnSums, FieldsInAnotherOrderThanTheResultTakeTheirOwnColumns)
{
    // The declared order is DATA, VALOR, CODIGO, and EMPRESA is not declared. valueAt indexes by
    // declared position, not by the column order of the SELECT.
    SqlDataSet sums(connection, QStringLiteral("SELECT EMPRESA, CODIGO, VALOR, DATA FROM SOMAS ORDER BY DATA"),
                    {FieldDef::date("DATA"), FieldDef::float64("VALOR"), FieldDef::string("CODIGO", 25)});
    sums.open();
    ASSERT_EQ(sums.recordCount(), 3);
    // Rows follow ORDER BY DATA, so the 2013 row comes first, with a NULL code.
    const std::vector<std::vector<Value>> expected{
        {Value(QDate(2013, 7, 1)), Value(0.1), Value()},
        {Value(QDate(2014, 3, 1)), Value(1234.57), Value("3319011000000000000000001")},
        {Value(QDate(2014, 7, 1)), Value(), Value("33190")},
    };
    for (int row = 0; row < 3; ++row)
        for (int field = 0; field < 3; ++field)
            EXPECT_EQ(sums.valueAt(row, field), expected[std::size_t(row)][std::size_t(field)]) << row << field;
}

TEST_F(SqlDataSetOnSums, ExactDecimalsAndDatesArriveAsTheEnginesOwnTextReads)
{
    const QString sql = QStringLiteral(
        "SELECT CAST(V AS NUMERIC(18,4)) AS N, CAST(D AS DATE) AS D FROM (SELECT -0.0001 AS V, '0001-01-01' AS D "
        "FROM RDB$DATABASE UNION ALL SELECT 98765.4321, '1858-11-17' FROM RDB$DATABASE UNION ALL SELECT "
        "900719925474.0993, '1858-11-16' FROM RDB$DATABASE UNION ALL SELECT -922337203685477.5807, '9999-12-31' "
        "FROM RDB$DATABASE UNION ALL SELECT 0.1, '2014-02-28' FROM RDB$DATABASE)");
    SqlDataSet values(connection, sql);
    values.open();
    // selectAsText gives the engine's own text for each cell, which serves as the reference.
    const SqlResult texts = connection.selectAsText(sql);
    ASSERT_EQ(values.recordCount(), 5);
    for (int row = 0; row < 5; ++row) {
        const std::vector<Value>& text = texts.rows[std::size_t(row)];
        // The decimal is compared with the double parsed from that text, and the date with the
        // text read as ISO.
        EXPECT_EQ(values.valueAt(row, 0), Value(std::stod(text[0].string()))) << text[0].string();
        EXPECT_EQ(values.valueAt(row, 1).toDate(), QDate::fromString(QString::fromLatin1(text[1].string()), Qt::ISODate))
            << text[1].string();
    }
}

TEST_F(SqlDataSetOnSums, AValueThatCannotBecomeItsFieldsTypeLeavesItClosedAndTheConnectionUsable)
{
    // The union adds a text cell that cannot become a float.
    SqlDataSet sums(connection, QStringLiteral("SELECT CODIGO FROM SOMAS UNION ALL SELECT 'x' FROM RDB$DATABASE"),
                    {FieldDef::float64("CODIGO")});
    EXPECT_THROW(sums.open(), Error);
    EXPECT_FALSE(sums.isActive());
    // A failed conversion keeps no rows.
    EXPECT_EQ(sums.recordCount(), 0);

    SqlDataSet count(connection, QStringLiteral("SELECT COUNT(*) AS N FROM SOMAS"));
    count.open();
    // The count includes the row with the NULL code, and the shared connection still answers after
    // the failed open.
    EXPECT_EQ(count.asFloat("N"), 3);
}

TEST(SqlDataSet, AnAbortedConnectReachesTheOpenerAsAnOrdinaryError)
{
    Connection connection;
    // The beforeConnect hook throws Abort before any attachment is made.
    connection.setBeforeConnect([](Connection&) { throw Abort(); });
    SqlDataSet query(connection, QStringLiteral("SELECT 1 AS UM FROM RDB$DATABASE"));
    try {
        query.open();
        FAIL() << "no error";
    } catch (const Abort&) {
        FAIL() << "the abort must arrive as an ordinary error";
    } catch (const Error& error) {
        // The opener receives Abort as an Error whose text is "Operation aborted".
        EXPECT_EQ(error.text(), QStringLiteral("Operation aborted"));
    }
    EXPECT_FALSE(query.isActive());
    // The aborted connect leaves the connection unconnected.
    EXPECT_FALSE(connection.connected());
}

} // namespace
} // namespace siops
