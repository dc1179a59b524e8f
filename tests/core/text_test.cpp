/*
 * Checks trimming, cutting, counting and validation of UTF-8 text, using Chinese characters so
 * that counting bytes instead of characters would fail.
 */
#include "core/text.h"

#include <gtest/gtest.h>

namespace velmora {

TEST(Text, TrimAndCut) {
    struct Case {
        const char* in;
        const char* trimmed;
    } cases[] = {
        {"  a b  ", "a b"}, {"\u3000标题\u3000", "标题"}, {"\t\n\u00a0x\u2003", "x"}, {"\u3000 \u2028", ""},
        {"", ""},           {"a\u3000b", "a\u3000b"},
    };
    for (const auto& c : cases) EXPECT_EQ(text::trim(c.in), c.trimmed) << c.in;
    EXPECT_EQ(text::cut_chars("星澜影坊abc", 3), "星澜影");
    EXPECT_EQ(text::cut_chars("ab", 5), "ab");
    EXPECT_EQ(text::char_count("星澜a"), 3u);
    EXPECT_TRUE(text::is_valid_utf8("星澜"));
    // Two bytes of a three-byte character: the sequence is cut short.
    EXPECT_FALSE(text::is_valid_utf8(std::string("\xe6\x98", 2)));
    // An overlong two-byte spelling of a slash, which UTF-8 forbids.
    EXPECT_FALSE(text::is_valid_utf8("\xc0\xaf"));
}

}  // namespace velmora
