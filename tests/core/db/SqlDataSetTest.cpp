#include "core/db/SqlDataSet.h"

#include "ScratchDatabase.h"
#include "core/base/Error.h"

#include <gtest/gtest.h>

namespace siops {
namespace {

using testing::ScratchDatabase;

const QStringList sumsTable{
    QStringLiteral("CREATE TABLE SOMAS (EMPRESA SMALLINT, CODIGO VARCHAR(25), VALOR NUMERIC(18,2), DATA DATE)"),
    QStringLiteral("INSERT INTO SOMAS VALUES (1, '3319011000000000000000001', 1234.57, '2014-03-01')"),
    QStringLiteral("INSERT INTO SOMAS VALUES (2, '33190', NULL, '2014-07-01')"),
    QStringLiteral("INSERT INTO SOMAS VALUES (2, NULL, 0.1, '2013-07-01')"),
};

class SqlDataSetOnSums : public ::testing::Test {
protected:
    SqlDataSetOnSums() { connection.params() = database.params(); }

    ScratchDatabase database{sumsTable};
    Connection connection;
};

TEST_F(SqlDataSetOnSums, TheFieldListFixesNamesTypesAndWidths)
{
    SqlDataSet sums(connection,
                    QStringLiteral("SELECT EMPRESA, CODIGO AS CODRE, SUM(VALOR) AS TOTAL FROM SOMAS "
                                   "WHERE DATA BETWEEN :DATAINI AND :DATAFIM OR DATA = :DATAINI GROUP BY 1, 2"),
                    {FieldDef::integer("EMPRESA"), FieldDef::string("CODRE", 15), FieldDef::float64("TOTAL")});
    sums.params().set(QStringLiteral("DATAINI"), QDate(2014, 1, 1));
    sums.params().set(QStringLiteral("DATAFIM"), QDate(2014, 12, 31));
    sums.open();

    ASSERT_EQ(sums.recordCount(), 2);
    ASSERT_TRUE(sums.locate("EMPRESA", Value(1)));
    EXPECT_EQ(sums.value("CODRE"), Value("331901100000000")); // cut to the field's width
    EXPECT_EQ(sums.value("TOTAL"), Value(1234.57));
    ASSERT_TRUE(sums.locate("EMPRESA", Value(2)));
    EXPECT_TRUE(sums.isNull("TOTAL"));

    sums.open(); // an open dataset stays as it is
    EXPECT_EQ(sums.recNo(), 2);
}

TEST_F(SqlDataSetOnSums, WithoutAFieldListTheResultMakesTheFieldsAtEveryOpen)
{
    SqlDataSet query(connection);
    query.setCommandText(QStringLiteral("SELECT COUNT(CODIGO) AS TOT FROM SOMAS"));
    query.open();
    EXPECT_EQ(query.asInteger("TOT"), 2);

    query.close();
    query.setCommandText(QStringLiteral("SELECT CODIGO, EMPRESA FROM SOMAS WHERE CODIGO IS NULL"));
    query.open();
    ASSERT_EQ(query.fieldCount(), 2);
    EXPECT_EQ(query.fields()[0].type, FieldType::String);
    EXPECT_EQ(query.fields()[0].width, 25);
    EXPECT_EQ(query.fields()[1].type, FieldType::Integer);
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
    EXPECT_FALSE(sums.isActive());

    sums.setCommandText(QStringLiteral("SELECT EMPRESA FROM SOMAS WHERE DATA = :DATAINI"));
    EXPECT_THROW(sums.open(), Error); // no value for DATAINI
    EXPECT_FALSE(sums.isActive());
}

TEST(SqlDataSet, AnAbortedConnectReachesTheOpenerAsAnOrdinaryError)
{
    Connection connection;
    connection.setBeforeConnect([](Connection&) { throw Abort(); });
    SqlDataSet query(connection, QStringLiteral("SELECT 1 AS UM FROM RDB$DATABASE"));
    try {
        query.open();
        FAIL() << "no error";
    } catch (const Abort&) {
        FAIL() << "the abort must arrive as an ordinary error";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), QStringLiteral("Operation aborted"));
    }
    EXPECT_FALSE(query.isActive());
    EXPECT_FALSE(connection.connected());
}

} // namespace
} // namespace siops
