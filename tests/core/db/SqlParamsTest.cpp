/*
 * Checks toPositional, which rewrites named :NAME parameters in SQL text to ? markers and returns
 * the names in order, against a table of texts. It also checks that SqlParams finds names
 * regardless of letter case and throws an Error for a name that has no value.
 */
#include "core/db/SqlParams.h"

#include "core/base/Error.h"

#include <gtest/gtest.h>

namespace siops {
namespace {

struct PositionalCase {
    const char* sql;
    const char* text;
    QStringList names;
};

class ToPositional : public ::testing::TestWithParam<PositionalCase> {};

TEST_P(ToPositional, ReplacesOnlyRealParameters)
{
    const PositionalSql result = toPositional(QString::fromUtf8(GetParam().sql));
    EXPECT_EQ(result.text, GetParam().text);
    EXPECT_EQ(result.names, GetParam().names);
}

// In each case the name comes back upper-cased (:datafim gives DATAFIM). A colon inside a quoted
// string, a double-quoted identifier or a comment stays as it is. A doubled quote stays within its
// string, and a string left open at the end leaves the rest untouched.
INSTANTIATE_TEST_SUITE_P(
    Texts, ToPositional,
    ::testing::Values(
        PositionalCase{"from DESPESA_NIVEL(:DATAINI,:DATAFIM) AS A", "from DESPESA_NIVEL(?,?) AS A",
                       {"DATAINI", "DATAFIM"}},
        PositionalCase{"Z.DTLAN >=:DATAINI AND Z.DTLAN<=:datafim", "Z.DTLAN >=? AND Z.DTLAN<=?",
                       {"DATAINI", "DATAFIM"}},
        PositionalCase{"SELECT ':NAO' FROM T WHERE A = :SIM", "SELECT ':NAO' FROM T WHERE A = ?", {"SIM"}},
        PositionalCase{"SELECT 'it''s :NAO' FROM T", "SELECT 'it''s :NAO' FROM T", {}},
        PositionalCase{"SELECT \"A:B\" FROM T -- :NAO\nWHERE /* :NAO */ X = :X_1",
                       "SELECT \"A:B\" FROM T -- :NAO\nWHERE /* :NAO */ X = ?", {"X_1"}},
        PositionalCase{"SELECT 'Ação' FROM T", "SELECT 'A\xE7\xE3o' FROM T", {}},
        PositionalCase{"SELECT 1 FROM T WHERE A = ':", "SELECT 1 FROM T WHERE A = ':", {}}));

// The value is set under one letter case and read under another. The Error text names the
// parameter that was asked for.
TEST(SqlParams, NamesMatchWithoutLetterCaseAndAMissingValueIsAnError)
{
    SqlParams params;
    params.set(QStringLiteral("DataIni"), QDate(2014, 1, 1));
    EXPECT_EQ(params.value(QStringLiteral("DATAINI")), Value(QDate(2014, 1, 1)));
    try {
        params.value(QStringLiteral("DATAFIM"));
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_EQ(error.text(), QStringLiteral("O parâmetro 'DATAFIM' não tem valor"));
    }
}

} // namespace
} // namespace siops
