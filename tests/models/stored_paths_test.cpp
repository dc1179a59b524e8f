#include "models/stored_paths.h"

#include <gtest/gtest.h>
#include <string>

namespace velmora {

namespace {
using namespace std::string_literals;

// The readers of stored paths take a remote URL for what it is and every other text for a
// path below the media directory: a text that only begins like a URL is no URL.
TEST(StoredPaths, RemoteUrlsAreRealHttpAddresses) {
    const struct {
        std::string path;
        bool remote;
    } cases[] = {
        {"http://127.0.0.1:8790/files/a.png", true},
        {"https://cdn.example.com/x/y.jpg?sig=ab%20c&e=1#top", true},
        {"https://cdn.example.com", true},
        {"http://[::1]:80/a", true},
        {"http://my_host.local/a", true},
        {"http/../../../../etc/passwd", false},
        {"http:/one-slash/a.png", false},
        {"https:///etc/passwd", false},
        {"http://:80/a", false},
        {"http://host:/a", false},
        {"http://host:123456/a", false},
        {"http://user@host/a", false},
        {"http://[::1/a", false},
        {"http://host/a b", false},
        {"http://host/a\0b"s, false},
        {"http://host/a\nb", false},
        {"http://host/<script>", false},
        {"HTTP://host/a", false},
        {"ftp://host/a", false},
        {"p/takes/a.mp4", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(stored_paths::is_web_url(c.path), c.remote) << c.path;
}

TEST(StoredPaths, ControlCharactersAreFoundAnywhere) {
    const struct {
        std::string path;
        bool control;
    } cases[] = {
        {"p/a.mp4", false}, {"p/界.mp4", false}, {"p/a\0.mp4"s, true}, {"\tp/a", true}, {"p/a\x7f", true}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(stored_paths::has_control_character(c.path), c.control) << c.path;
}
}  // namespace

}  // namespace velmora
