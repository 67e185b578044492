/*
 * Checks Value, the tagged value that rows hold. Texts of every length must keep their bytes
 * through copy, move and assignment. Values of different kinds must never compare equal. The texts
 * chosen straddle the sixteen-byte limit, up to which a text is kept inside the value and beyond
 * which it takes a block of its own.
 */
#include "core/dataset/Value.h"

#include <gtest/gtest.h>

#include <utility>

using namespace siops;

namespace {

const std::string shortText = "4111";                                   // kept inside the value
const std::string sixteen = "1234567890123456";                          // the longest kept inside
const std::string longText = "Receita de Impostos e Transfer\xEAncias";  // kept in a block of its own

} // namespace

class TextValueTest : public ::testing::TestWithParam<std::string> {};

TEST_P(TextValueTest, CopiesMovesAndAssignmentsKeepTheBytes) {
    const std::string text = GetParam();
    const Value original(text);
    EXPECT_TRUE(original.isString());
    EXPECT_EQ(original.bytes(), text);
    EXPECT_EQ(original.string(), text);

    Value copy = original;
    EXPECT_EQ(copy, original);
    Value moved = std::move(copy);
    EXPECT_EQ(moved.bytes(), text);
    EXPECT_TRUE(copy.isNull());  // NOLINT: a moved-from value is NULL

    Value assigned(2.5);
    assigned = original;
    EXPECT_EQ(assigned, original);
    assigned = Value(longText);
    EXPECT_EQ(assigned.bytes(), longText);
    assigned = assigned;  // NOLINT: self-assignment keeps the value
    EXPECT_EQ(assigned.bytes(), longText);
    assigned = std::move(moved);
    EXPECT_EQ(assigned.bytes(), text);
}

// Lengths around the inside limit: empty, short, exactly sixteen, seventeen, long, and a text
// whose embedded zero byte must not end it.
INSTANTIATE_TEST_SUITE_P(Lengths, TextValueTest,
                         ::testing::Values(std::string(), shortText, sixteen, sixteen + "7", longText,
                                           std::string("a\0b", 3)));

TEST(Value, KindsStayApartAndCompareByTheirContent) {
    EXPECT_EQ(Value(), Value::null());
    EXPECT_NE(Value(""), Value());
    // An integer and a float of equal amount stay unequal, as do a text and a number.
    EXPECT_NE(Value(1), Value(1.0));
    EXPECT_NE(Value("1"), Value(1));
    EXPECT_EQ(Value(longText), Value(std::string_view(longText)));
    EXPECT_NE(Value(longText), Value(longText + "!"));
    EXPECT_EQ(Value(QDate(2014, 12, 31)).toDate(), QDate(2014, 12, 31));
    EXPECT_TRUE(Value(QDate()).isDate());
    // A null QDate is still a date value, not NULL.
    EXPECT_FALSE(Value(QDate()).toDate().isValid());
    EXPECT_EQ(Value(std::int64_t{-7}).toInteger(), -7);
    // toFloat reads a dot as the decimal mark and allows spaces around the number; with a comma
    // the result is 0.
    EXPECT_EQ(Value(" 12,5").toFloat(), 0);
    EXPECT_EQ(Value(" 12.5 ").toFloat(), 12.5);
    // Texts order by their bytes as unsigned, past the part kept inside the value too.
    EXPECT_LT(compareValues(Value(sixteen + "A"), Value(sixteen + "\xC1")), 0);
    EXPECT_GT(compareValues(Value(longText + "b"), Value(longText + "a")), 0);
}
