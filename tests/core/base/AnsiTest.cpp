/*
 * Checks the conversion between Windows-1252 bytes and QString. Each case must turn its bytes into
 * its text and that text back into the same bytes. Characters the code page lacks each become '?'
 * on the way out.
 */
#include "core/base/Ansi.h"

#include <gtest/gtest.h>

namespace siops {
namespace {

struct AnsiCase {
    std::string bytes;
    QString text;
};

// Makes gtest show a failing case by its text rather than its raw bytes.
void PrintTo(const AnsiCase& c, std::ostream* os)
{
    *os << '"' << c.text.toStdString() << '"';
}

class AnsiRoundTrip : public testing::TestWithParam<AnsiCase> {};

TEST_P(AnsiRoundTrip, ConvertsBothWays)
{
    EXPECT_EQ(fromAnsi(GetParam().bytes), GetParam().text);
    EXPECT_EQ(toAnsi(GetParam().text), GetParam().bytes);
}

// Empty bytes map to a null QString. The zero byte needs std::string's length constructor, because
// a literal would end at it. The last case maps each byte to the code point of the same value and
// back again.
INSTANTIATE_TEST_SUITE_P(
    Windows1252, AnsiRoundTrip,
    testing::Values(AnsiCase{"", QString()},
                    AnsiCase{"SAUDE", QStringLiteral("SAUDE")},
                    AnsiCase{"Sa\xfa" "de P\xfa" "blica", QStringLiteral("Saúde Pública")},
                    AnsiCase{"Educa\xe7\xe3o", QStringLiteral("Educação")},
                    AnsiCase{"\x80 \x93x\x94", QStringLiteral("€ “x”")},
                    AnsiCase{std::string("a\0b", 3), QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")},
                    AnsiCase{"\x81\x8d\x8f\x90\x9d", QString(QChar(0x81)) + QChar(0x8d) + QChar(0x8f) + QChar(0x90) + QChar(0x9d)}));

// A character outside the page yields exactly one '?', even when it takes two UTF-16 units.
TEST(Ansi, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    EXPECT_EQ(toAnsi(QStringLiteral("a\u4e2db")), "a?b");
    EXPECT_EQ(toAnsi(QStringLiteral("x\U0001F600y")), "x?y"); // one character, two UTF-16 units
}

} // namespace
} // namespace siops
