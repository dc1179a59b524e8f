// A Cookie line is read as it arrives, keeping only the one cookie the server reads: the head the
// parser gets holds that cookie on a line of its own whatever the line's size, and nothing else of
// the head or the body after it changes.
#include "core/request_head_cookies.h"

#include "core/request_head.h"

#include <gtest/gtest.h>

namespace velmora::request_head {

namespace {
const std::string kStart = "GET / HTTP/1.1\r\nHost: 127.0.0.1:1\r\n";
const std::string kJunk = "junk=" + std::string(4000, 'y');

// The head sieved as it arrives `piece` bytes at a time; nullopt when the sieve refused it.
std::optional<std::string> sieved(const std::string& bytes, size_t piece) {
    CookieSieve sieve("own");
    std::string head;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        head += bytes.substr(at, piece);
        if (!sieve.sieve(head)) return std::nullopt;
    }
    return head;
}

std::string many(size_t bytes) {
    std::string cookies;
    while (cookies.size() < bytes) cookies += kJunk + "; ";
    return cookies;
}
}  // namespace

TEST(RequestHeadCookies, KeepsOnlyTheNamedCookie) {
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::string> head;
    } cases[] = {
        {"no Cookie line", kStart + "\r\n", kStart + "\r\n"},
        {"the cookie amid foreign ones",
         kStart + "Cookie: " + kJunk + "; own=1;own2=x; " + kJunk + "\r\nX-A: 1\r\n\r\n",
         kStart + "Cookie: own=1\r\nX-A: 1\r\n\r\n"},
        {"the cookie twice, on two lines, one named in small letters",
         kStart + "Cookie: own=1; own=2\r\ncookie:own=3\r\n\r\n",
         kStart + "Cookie: own=1\r\nCookie: own=2\r\nCookie: own=3\r\n\r\n"},
        {"foreign cookies only", kStart + "Cookie: " + kJunk + "\r\n\r\n", kStart + "\r\n"},
        {"a line named like Cookie", kStart + "Cookie2: junk=1\r\n\r\n", kStart + "Cookie2: junk=1\r\n\r\n"},
        {"a body after the head", kStart + "Content-Length: 13\r\n\r\nCookie: x=1\r\n",
         kStart + "Content-Length: 13\r\n\r\nCookie: x=1\r\n"},
        {"a line of as many cookies as a browser keeps", kStart + "Cookie: " + many(180 * 4002) + "own=1\r\n\r\n",
         kStart + "Cookie: own=1\r\n\r\n"},
        {"a line past what any browser sends", kStart + "Cookie: " + many(kCookieLineBytes) + "own=1\r\n\r\n",
         std::nullopt},
        {"one cookie past a line's size, still arriving", kStart + "Cookie: own=" + std::string(kLineBytes, 'y'),
         std::nullopt},
    };
    for (const auto& c : cases) {
        for (const size_t piece : {size_t{1} << 12, size_t{7}}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(piece) + " bytes at a time");
            EXPECT_EQ(sieved(c.bytes, piece), c.head);
        }
    }
}

}  // namespace velmora::request_head
