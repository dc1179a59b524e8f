// A chunked body's framing is followed while it arrives: every framing line is held to a line's
// size, and a framing the HTTP library could read another way than the client meant is refused
// at its first wrong byte, whether the bytes come all at once or one at a time.
#include "core/chunked_body.h"

#include "core/request_head.h"

#include <gtest/gtest.h>
#include <string>

namespace velmora {

TEST(ChunkedBody, FollowsTheFramingAndRefusesWhatRunsOnOrStrays) {
    using V = ChunkedBody::Verdict;
    std::string long_size_line(request_head::kLineBytes - 2, '0');
    long_size_line += "1\r\n";
    const std::string long_extension = "1;" + std::string(request_head::kLineBytes, 'x');
    const struct {
        const char* name;
        std::string bytes;
        V verdict;
    } cases[] = {
        {"one chunk and the end", "5\r\nhello\r\n0\r\n\r\n", V::Ended},
        {"sizes in either case of hex", "A\r\n0123456789\r\nb\r\n0123456789a\r\n0\r\n\r\n", V::Ended},
        {"an extension after the size", "3;name=value\r\nabc\r\n0\r\n\r\n", V::Ended},
        {"data holding framing bytes", "5\r\n0\r\n\r\n\r\n0\r\n\r\n", V::Ended},
        {"not ended yet", "5\r\nhel", V::Reading},
        {"a size line still arriving", "ffff", V::Reading},
        {"an endless size line of digits", std::string(64, 'a'), V::Refused},
        {"a size of many leading zeros", long_size_line, V::Refused},
        {"an endless extension", long_extension, V::Refused},
        {"no size", "\r\nhello\r\n0\r\n\r\n", V::Refused},
        {"a sign before the size", "-1\r\n", V::Refused},
        {"a prefix the library would skip", "0x5\r\nhello\r\n0\r\n\r\n", V::Refused},
        {"a bare newline after the size", "5\nhello\r\n0\r\n\r\n", V::Refused},
        {"a bare newline in an extension", "5;x\nhello", V::Refused},
        {"data longer than its size", "2\r\nabc\r\n0\r\n\r\n", V::Refused},
        {"a trailer field", "1\r\na\r\n0\r\nX-Trailer: 1\r\n\r\n", V::Refused},
        {"bytes past the end", "0\r\n\r\nGET", V::Refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChunkedBody whole;
        EXPECT_EQ(whole.take(c.bytes), c.verdict);
        ChunkedBody bytewise;
        V last = V::Reading;
        for (char byte : c.bytes)
            if ((last = bytewise.take(std::string_view(&byte, 1))) == V::Refused) break;
        EXPECT_EQ(last, c.verdict);
        EXPECT_EQ(bytewise.take("0"), c.verdict == V::Reading ? V::Reading : V::Refused) << "after the verdict";
    }
}

}  // namespace velmora
