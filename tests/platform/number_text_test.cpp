#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <optional>

namespace vamo::platform {
namespace {

TEST(NumberText, ParsesIntegersStrictly) {
    constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
    // Each text is run through both parsers, so a nullopt in expected alone marks a value that
    // fits 64 bits but not int. The int minimum is written as -2147483647 - 1 because 2147483648
    // on its own is not an int literal.
    const struct {
        const char* text;
        std::optional<int> expected;
        std::optional<std::int64_t> expected64;
    } cases[] = {
        {"100", 100, 100},
        {"  -7 ", -7, -7},
        {"+5", 5, 5},
        {"0", 0, 0},
        {"2147483647", 2147483647, 2147483647},
        {"-2147483648", -2147483647 - 1, -2147483648LL},
        {"2147483648", std::nullopt, 2147483648LL}, // beyond int
        {"20120312", 20120312, 20120312},
        {"9223372036854775807", std::nullopt, int64Max},
        {"+9223372036854775807", std::nullopt, int64Max},
        {"9223372036854775808", std::nullopt, std::nullopt}, // beyond 64 bits
        {"99999999999999999999", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt},
        {"12.5", std::nullopt, std::nullopt},
        {"12abc", std::nullopt, std::nullopt},
        {"1 2", std::nullopt, std::nullopt},
        {"+", std::nullopt, std::nullopt},
        {"+-3", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"2012-03-12", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // The quoted text goes into the failure message so that blank-only inputs stay visible.
        EXPECT_EQ(parseInteger(c.text), c.expected) << '"' << c.text << '"';
        EXPECT_EQ(parseInteger64(c.text), c.expected64) << '"' << c.text << '"';
    }
}

TEST(NumberText, ParsesFloatingPointStrictly) {
    // A point with no digit before or after it (".5", "5.") is accepted. "1e999" overflows a
    // double and is refused, like inf, nan, hex floats and the locale comma in "0,98".
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"0.5", 0.5},
        {" 300 ", 300.0},
        {"-2.25", -2.25},
        {"+1.5", 1.5},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1.5E-2", 0.015},
        {"0.980000019073486", 0.980000019073486},
        {"", std::nullopt},
        {"abc", std::nullopt},
        {"0,98", std::nullopt},
        {"1.2.3", std::nullopt},
        {"5kN", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e999", std::nullopt},
        {"0x1p3", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseFloatingPoint(c.text), c.expected) << '"' << c.text << '"';
    }
}

// The float is widened to double before printing, so 0.98f shows its stored binary value
// 0.980000019073486 and not 0.98. Trailing zeros are dropped (300.0f gives "300"), and very large
// or very small values switch to exponent form, as %.15g output does.
TEST(NumberText, PrintsASingleWidenedToFifteenDigits) {
    const struct {
        float value;
        const char* expected;
    } cases[] = {
        {0.98f, "0.980000019073486"},
        {5.862f, "5.86199998855591"},
        {300.0f, "300"},
        {1.9047f, "1.90470004081726"},
        {19.092f, "19.0919990539551"},
        {7300000.0f, "7300000"},
        {0.5f, "0.5"},
        {-2.0f, "-2"},
        {0.0f, "0"},
        {1e20f, "1.00000002004088e+20"},
        {1e-5f, "9.99999974737875e-06"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatSingle(c.value), c.expected);
    }
}

TEST(NumberText, IgnoresTheCLocale) {
    // A desktop session may set a locale whose decimal separator is a comma.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // A null return leaves the locale unchanged, so skipping here needs no restore. previous was
    // copied into a string because the pointer setlocale returns may be overwritten by a later
    // call.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    // Both results are taken while the comma locale is active, and the locale is put back before
    // any check runs, so a failing expectation cannot leave later tests under it.
    const std::string printed = formatSingle(0.98f);
    const auto parsed = parseFloatingPoint("0.5");
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(printed, "0.980000019073486");
    EXPECT_EQ(parsed, 0.5);
}

} // namespace
} // namespace vamo::platform
