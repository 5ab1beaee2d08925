/*
 * Checks the ASCII-only text helpers: trimming removes only ASCII blanks and line endings, and the
 * case-blind equality and substring search fold only ASCII letters.
 */
#include "platform/ascii_text.h"

#include <gtest/gtest.h>

namespace vamo::platform {
namespace {

TEST(AsciiText, TrimsAsciiWhiteSpaceOnlyAndComparesAsciiLettersWithoutCase) {
    EXPECT_EQ(trimmed(" \t2024-001\r\n"), "2024-001");
    EXPECT_EQ(trimmed(" \t \n"), "");
    EXPECT_EQ(trimmed("\xE3\x80\x80组号\xE3\x80\x80"), "\xE3\x80\x80组号\xE3\x80\x80")
        << "a full-width blank stays";
    EXPECT_TRUE(equalsIgnoringCase("Single", "SINGLE"));
    EXPECT_FALSE(equalsIgnoringCase("Single", "Singl"));
    EXPECT_TRUE(containsIgnoringCase("SNKY-20120312001.MDB", ".mdb"));
    // The needle may sit anywhere in the text, not only at the end.
    EXPECT_TRUE(containsIgnoringCase("a.mdb.bak", ".mdb"));
    EXPECT_FALSE(containsIgnoringCase("SNKY-1.md", ".mdb"));
}

} // namespace
} // namespace vamo::platform
