// The texts labsync hands to the lab database for a station's stored dates and numbers; no server needed.
#include "tools/labsync/group_content.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vamo::lab {
namespace {

// isoDate accepts only eight ASCII digits that form a real calendar date: 2024-02-29 passes but
// 2023-02-29 does not, and month 13, day 00 and year 0000 all give "". Blanks, signs, seven or
// nine characters, dashes, the empty text and full-width digits give "" too.
TEST(LabTexts, AStoredDateIsAnIsoDateOnlyWhenItIsOne) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"20240312", "2024-03-12"},
        {"20240229", "2024-02-29"},
        {"00010101", "0001-01-01"},
        {"20230229", ""},
        {"20241301", ""},
        {"20240100", ""},
        {"00000101", ""},
        {"2024 3 1", ""},
        {"2024+3+1", ""},
        {"-2024031", ""},
        {"2024031", ""},
        {"202403120", ""},
        {"2024-3-1", ""},
        {"", ""},
        {"２０２４0312", ""},
    };
    for (const auto& [stored, iso] : cases) {
        // The stored text is printed with the failure, so a failing case can be told from the
        // others.
        EXPECT_EQ(isoDate(stored), iso) << "'" << stored << "'";
    }
}

// numberText strips surrounding blanks and keeps plain and exponent numbers; a leading mark, a
// decimal comma, inf, nan, text and the empty string give "".
TEST(LabTexts, ANumberTextIsKeptWithoutItsBlanksOrDropped) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"31.5", "31.5"}, {" 30 ", "30"}, {"-0.5", "-0.5"}, {"1e3", "1e3"}, {"*25.30", ""},
        {"", ""},         {"无效", ""},   {"inf", ""},      {"nan", ""},    {"3,5", ""},
    };
    for (const auto& [stored, number] : cases) {
        EXPECT_EQ(numberText(stored), number) << "'" << stored << "'";
    }
}

} // namespace
} // namespace vamo::lab
