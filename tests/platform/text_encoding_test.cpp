/*
 * Tests the text-encoding helpers. Detection prefers a UTF-8 BOM, then valid UTF-8, then GBK, and
 * refuses UTF-16 BOMs. GBK and UTF-8 convert in both directions, using GB18030 forms for
 * characters GBK lacks, and UTF-8 and UTF-16 convert into each other. utf8Prefix counts
 * characters, not bytes. Decoding turns bad input into replacement characters, while encoding
 * invalid UTF-8 to GBK throws EncodingError.
 */
#include "platform/platform_error.h"
#include "platform/text_encoding.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <string>

namespace vamo::platform {
namespace {

using test::hexBytes;

TEST(TextEncoding, DetectsBomThenUtf8ThenGbk) {
    // Any bytes that are not strictly valid UTF-8 are taken as GBK: an overlong form, an encoded
    // surrogate, a truncated sequence or a code point above U+10FFFF. Empty input counts as UTF-8,
    // and after a UTF-8 BOM the rest is not checked.
    const struct {
        std::string bytes;
        TextEncoding expected;
    } cases[] = {
        {"", TextEncoding::Utf8},
        {"[a]\nk=1\n", TextEncoding::Utf8},
        {"[基本参数]\n", TextEncoding::Utf8},
        {hexBytes("EF BB BF 5B 61 5D"), TextEncoding::Utf8WithBom},
        {hexBytes("EF BB BF C1 A6"), TextEncoding::Utf8WithBom}, // the BOM decides
        {hexBytes("5B BB F9 B1 BE B2 CE CA FD 5D"), TextEncoding::Gbk},
        {hexBytes("C0 AF"), TextEncoding::Gbk}, // overlong UTF-8 form
        {hexBytes("ED A0 80"), TextEncoding::Gbk}, // a UTF-8 encoded surrogate
        {hexBytes("E4 B8"), TextEncoding::Gbk}, // a truncated UTF-8 sequence
        {hexBytes("F4 90 80 80"), TextEncoding::Gbk}, // beyond U+10FFFF
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detectEncoding(c.bytes), c.expected);
    }
    // UTF-16 byte-order marks in either order throw EncodingError instead of being read as GBK.
    EXPECT_THROW(detectEncoding(hexBytes("FF FE 5B 00")), EncodingError);
    EXPECT_THROW(detectEncoding(hexBytes("FE FF 00 5B")), EncodingError);
}

TEST(TextEncoding, ConvertsGbkBothWays) {
    const struct {
        const char* text;
        const char* gbk;
    } cases[] = {
        {"[基本参数]", "5B BB F9 B1 BE B2 CE CA FD 5D"},
        {"力值起限", "C1 A6 D6 B5 C6 F0 CF DE"},
        {"控制参数:KY", "BF D8 D6 C6 B2 CE CA FD 3A 4B 59"},
        {"压力机试验系统（2000kN）",
         "D1 B9 C1 A6 BB FA CA D4 D1 E9 CF B5 CD B3 A3 A8 32 30 30 30 6B 4E A3 A9"},
        {"Φ150*300", "A6 B5 31 35 30 2A 33 30 30"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gbkToUtf8(hexBytes(c.gbk)), c.text);
        EXPECT_EQ(utf8ToGbk(c.text), hexBytes(c.gbk));
    }
}

TEST(TextEncoding, EveryGbkDoubleByteCharacterSurvivesARoundTrip) {
    // Walks every lead byte from 0x81 to 0xFE with every trail byte from 0x40 to 0xFE except 0x7F,
    // 126 × 190 = 23940 pairs. Each pair must decode to something other than two replacement
    // characters and must encode back to the same two bytes.
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) {
                continue;
            }
            const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string text = gbkToUtf8(bytes);
            // ASSERT stops at the first failing pair, so a broken table does not flood the output.
            ASSERT_NE(text, "\xEF\xBF\xBD\xEF\xBF\xBD") << std::hex << lead << ' ' << trail;
            ASSERT_EQ(utf8ToGbk(text), bytes) << std::hex << lead << ' ' << trail;
        }
    }
}

TEST(TextEncoding, CharactersOutsideGbkAreKeptThroughGb18030) {
    const std::string text = "€ 😀";
    // Characters that GBK lacks are written in GB18030 forms, and gbkToUtf8 reads those back to
    // the same text.
    EXPECT_EQ(utf8ToGbk(text), hexBytes("A2 E3 20 94 39 FC 36"));
    EXPECT_EQ(gbkToUtf8(utf8ToGbk(text)), text);
}

TEST(TextEncoding, InvalidGbkBytesBecomeReplacementCharacters) {
    // The literal is split because \xBDb would otherwise be read as one longer hex escape. The
    // single invalid byte becomes one U+FFFD.
    EXPECT_EQ(gbkToUtf8(hexBytes("61 FF 62")), "a\xEF\xBF\xBD"
                                               "b");
    // A lead byte left without its trail byte at the end also becomes one U+FFFD.
    EXPECT_EQ(gbkToUtf8(hexBytes("61 C1")), "a\xEF\xBF\xBD"); // truncated at the end
    // The other direction does not replace anything: bytes that are not valid UTF-8 throw
    // EncodingError.
    EXPECT_THROW(utf8ToGbk(hexBytes("C1 A6")), EncodingError);
}

TEST(TextEncoding, Utf8AndUtf16) {
    const struct {
        std::string utf8;
        std::u16string utf16;
    } cases[] = {
        {"", u""},
        {"COM1", u"COM1"},
        {"无效", u"\u65E0\u6548"},
        {"😀", u"\xD83D\xDE00"},
        {"Φ150", u"\u03A6"
                 u"150"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }
    EXPECT_EQ(utf16ToUtf8(u"功能无效"), "功能无效");
    // A null char16_t pointer gives an empty string.
    EXPECT_EQ(utf16ToUtf8(static_cast<const char16_t*>(nullptr)), "");
}

TEST(TextEncoding, BrokenUnicodeBecomesReplacementCharacters) {
    EXPECT_EQ(utf8ToUtf16(hexBytes("61 FF 62")), u"a\uFFFD"
                                                 u"b");
    // A truncated three-byte sequence gives one U+FFFD per byte here, two in all.
    EXPECT_EQ(utf8ToUtf16(hexBytes("E6 97")), u"\uFFFD\uFFFD");
    // A high surrogate without its low half becomes one U+FFFD, and so does a lone low surrogate.
    EXPECT_EQ(utf16ToUtf8(std::u16string(u"a") + char16_t(0xD83D) + u"b"), "a\xEF\xBF\xBD"
                                                                           "b");
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xDE00))), "\xEF\xBF\xBD");
}

TEST(TextEncoding, Utf8PrefixCountsCharacters) {
    // The count is in code points: three Chinese characters and one letter make 4, and the
    // four-byte emoji counts as one. A count past the end returns the whole text.
    EXPECT_EQ(utf8Prefix("压力机abc", 4), "压力机a");
    EXPECT_EQ(utf8Prefix("abc", 10), "abc");
    EXPECT_EQ(utf8Prefix("😀x", 1), "😀");
    EXPECT_EQ(utf8Prefix("abc", 0), "");
}

} // namespace
} // namespace vamo::platform
