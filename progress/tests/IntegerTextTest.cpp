/*
 * These tables fix which texts count as 64-bit integers and how integers are written back as text.
 * A row with an expected number must convert to it; a row without one must throw, with the
 * offending text quoted in the message. The writing test also feeds its output back to the reader,
 * so the two conversions are held to be inverses on its values, both limits included.
 */
#include "IntegerText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "Errors.h"

namespace pyramona {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Decimal text must fit the signed range, but hexadecimal text is taken as a 64-bit pattern:
// $FFFFFFFFFFFFFFFF is -1, and only a seventeenth significant digit is too many. Negating
// $8000000000000000 wraps back to kMin. Leading spaces are accepted; a trailing space or a leading
// tab is not.
TEST(StrToInt64, ReadsValidAndRejectsInvalidText) {
    const struct {
        std::string text;
        std::optional<std::int64_t> expected;  // nothing: invalid
    } cases[] = {
        {"0", 0},
        {"-7", -7},
        {"+5", 5},
        {"   5", 5},
        {"007", 7},
        {"$1F", 31},
        {"0x1f", 31},
        {"0X1F", 31},
        {"x1F", 31},
        {"X1f", 31},
        {"-$1F", -31},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"$FFFFFFFFFFFFFFFF", -1},
        {"$7FFFFFFFFFFFFFFF", kMax},
        {"$8000000000000000", kMin},
        {"-$8000000000000000", kMin},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"$10000000000000000", std::nullopt},
        {"12abc", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"--5", std::nullopt},
        {"- 5", std::nullopt},
        {"1 000", std::nullopt},
        {"5 ", std::nullopt},
        {"\t5", std::nullopt},
        {"1,000", std::nullopt},
        {"1e3", std::nullopt},
        {"$-1", std::nullopt},
        {"0x+1", std::nullopt},
        {"$G", std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.expected) {
            EXPECT_EQ(StrToInt64(c.text), *c.expected) << "text '" << c.text << "'";
            continue;
        }
        try {
            StrToInt64(c.text);
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test through the framework.
            ADD_FAILURE() << "text '" << c.text << "' was read as an integer";
        } catch (const EConvertError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + c.text + "' is not a valid integer value");
        }
    }
}

TEST(Int64ToStr, WritesSignedDecimalThatReadsBack) {
    const struct {
        std::int64_t value;
        std::string text;
    } cases[] = {{0, "0"},
                 {2, "2"},
                 {-7, "-7"},
                 {31, "31"},
                 {kMax, "9223372036854775807"},
                 {kMin, "-9223372036854775808"}};
    for (const auto& c : cases) {
        EXPECT_EQ(Int64ToStr(c.value), c.text) << "value " << c.value;
        // kMin has no positive counterpart in 64 bits, so a conversion that simply flips the sign
        // first would overflow on this row.
        EXPECT_EQ(StrToInt64(Int64ToStr(c.value)), c.value) << "value " << c.value;
    }
}

}  // namespace
}  // namespace pyramona
