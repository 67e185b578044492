/*
 * Checks the row filter from three sides: the LIKE matcher alone against a table of texts and
 * patterns, the textual filter language parsed, bound to field definitions and applied to one row,
 * and the structured contains filter with an upper-cased field. Parsing and binding are separate
 * steps. Malformed text is refused by parse, while a field name that does not exist is refused
 * only by bind. Each refusal is expected as an Error.
 */
#include "core/dataset/Filter.h"

#include "core/base/Error.h"

#include <gtest/gtest.h>

using namespace siops;

// One LIKE case: the text, the pattern (% for any run of characters, _ for exactly one) and
// whether the two match.
struct LikeCase {
    const char* text;
    const char* pattern;
    bool matches;
};

// Printed as its texts: the default byte dump would read the padding after the flag.
void PrintTo(const LikeCase& c, std::ostream* os)
{
    *os << c.text << (c.matches ? " LIKE " : " NOT LIKE ") << c.pattern;
}

class LikeTest : public ::testing::TestWithParam<LikeCase> {};

TEST_P(LikeTest, MatchesWildcards)
{
    // likeMatches takes the text first and the pattern second, and the pattern must cover the
    // whole text, so a literal at either end anchors it.
    EXPECT_EQ(likeMatches(GetParam().text, GetParam().pattern), GetParam().matches);
}

// Traced edge cases: an empty pattern matches only the empty text; a lone % matches the empty
// text. "a%c" fails on "abcabd" because the pattern must reach the last character, and in "41%%"
// both % may match nothing.
INSTANTIATE_TEST_SUITE_P(Patterns, LikeTest,
                         ::testing::Values(LikeCase{"3.3.90.30", "3.3.90%", true}, LikeCase{"3.3.9", "3.3.90%", false},
                                           LikeCase{"SAUDE BASICA", "%SAUDE%", true},
                                           LikeCase{"ASSISTENCIA", "%SAUDE%", false}, LikeCase{"", "%", true},
                                           LikeCase{"", "", true}, LikeCase{"a", "", false},
                                           LikeCase{"abcabd", "%ab_", true}, LikeCase{"abcabd", "a%c", false},
                                           LikeCase{"aXbXc", "a%b%c", true}, LikeCase{"41", "41%%", true}));

// The filter language as a dataset of one row evaluates it.
bool accepts(const char* expression, std::vector<Value> row = {Value("Sa\xFA"
                                                                     "de b\xE1sica"),
                                                               Value(2)})
{
    // Field order matters: the row's first value is Descricao and its second EMPRESA. Expressions
    // below name them as DESCRICAO or Descricao alike, so names bind without regard to case.
    const std::vector<FieldDef> fields{FieldDef::string("Descricao", 255), FieldDef::integer("EMPRESA")};
    // Parse, bind and accept run in this order. bind resolves names against the fields, and the
    // row then supplies one value per field in the fields' order.
    return Filter::parse(expression).bind(fields).accepts(row);
}

TEST(FilterLanguage, UpperCasesTheCodePagesLetters)
{
    // Upper reaches the code page's accented letters: the stored value's lower-case accented byte
    // matches the pattern's upper-case byte.
    EXPECT_TRUE(accepts(" Upper(Descricao) like '%SA\xDA"
                        "DE%'"));
    EXPECT_FALSE(accepts(" Upper(Descricao) like '%SA\xFA"
                         "DE%'")); // the search text keeps its case
    EXPECT_TRUE(accepts(" Upper(Descricao) like '%B\xC1SICA'"));
    // Lower works the same way in reverse, here compared with = against the whole value.
    EXPECT_TRUE(accepts("Lower(DESCRICAO) = 'sa\xFA"
                        "de b\xE1sica'"));
}

TEST(StructuredFilter, UpperFieldComparesAsTheLanguagesUpperDoes)
{
    const std::vector<FieldDef> fields{FieldDef::string("DESCRICAO", 255)};
    const std::vector<Value> row{Value("Sa\xFA"
                                       "de b\xE1sica")};
    const auto contains = [&](const char* text) {
        // FilterCase::UpperField upper-cases only the field's value before the substring test, so
        // the search text must already be in upper case.
        return Filter::contains("DESCRICAO", text, FilterCase::UpperField).bind(fields).accepts(row);
    };
    EXPECT_TRUE(contains("SA\xDA"
                         "DE"));
    EXPECT_FALSE(contains("SA\xFA"
                          "DE")); // the value keeps its case, as in the language
    // Lower-case plain letters never match, since only the value is upper-cased.
    EXPECT_FALSE(contains("saude"));
    // A piece of text spanning the space matches, so contains is a plain substring test.
    EXPECT_TRUE(contains("DE B"));
}

TEST(FilterLanguage, NumbersAndQuotedTexts)
{
    // Spaces around the expression are ignored. An integer field equals both the number and the
    // quoted digit text.
    EXPECT_TRUE(accepts(" EMPRESA = 2 "));
    EXPECT_TRUE(accepts("EMPRESA = '2'"));
    // Square brackets quote a field name, and numbers may carry a decimal point: 2 lies between
    // 1.5 and 3.
    EXPECT_TRUE(accepts("EMPRESA >= 1.5 and [EMPRESA] < 3"));
    // A text that is no number simply fails to equal the integer field, with no error raised.
    EXPECT_FALSE(accepts("EMPRESA = 'x'"));
    // Two quotes inside a quoted text stand for one quote.
    EXPECT_TRUE(accepts("DESCRICAO <> 'it''s'"));
    // With EMPRESA NULL, both = and <> are false, as in SQL; only IS NULL accepts it.
    EXPECT_FALSE(accepts("EMPRESA = 2", {Value("x"), Value()}));
    EXPECT_FALSE(accepts("EMPRESA <> 2", {Value("x"), Value()}));
    EXPECT_TRUE(accepts("EMPRESA IS NULL", {Value("x"), Value()}));
}

class InvalidExpressionTest : public ::testing::TestWithParam<const char*> {};

TEST_P(InvalidExpressionTest, IsRefused)
{
    EXPECT_THROW(Filter::parse(GetParam()), Error);
}

// Each text must fail at parse: a missing or malformed number, an unclosed or stray quote, an
// unclosed parenthesis, a function other than Upper and Lower, an unknown operator, NOT before =,
// and a trailing value.
INSTANTIATE_TEST_SUITE_P(Texts, InvalidExpressionTest,
                         ::testing::Values(" EMPRESA = ", " EMPRESA = 1a", "CODIGO like '41", "CODIGO like 'a'b'",
                                           "(EMPRESA = 1", "Trim(CODIGO) = 'a'", "EMPRESA ~ 1", "CODIGO NOT = 1",
                                           "EMPRESA = 1 2"));

TEST(FilterLanguage, UnknownFieldIsReportedWhenBound)
{
    const Filter filter = Filter::parse("EMPRESAS = 1");
    // parse accepts the unknown name; only bind, which sees the fields, refuses it.
    EXPECT_THROW(filter.bind({FieldDef::integer("EMPRESA")}), Error);
}

TEST(FilterLanguage, DeepNestingIsRefusedNotOverflowed)
{
    // 100000 nested parentheses must be refused with an Error instead of overflowing the stack.
    const std::string deep = std::string(100000, '(') + "EMPRESA = 1" + std::string(100000, ')');
    EXPECT_THROW(Filter::parse(deep), Error);
}
