/*
 * Checks how the page's navigations are sorted into allowed, opened outside and refused, and how
 * the origin behind that choice is taken from a URI.
 */
#include "shell/facilities/navigation.h"

#include <gtest/gtest.h>

namespace velmora {

using navigation::Decision;

TEST(Navigation, StaysInTheApplicationOrigin) {
    const std::vector<std::string> release{"velmora://localhost"};
    const std::vector<std::string> development{"velmora://localhost", "http://localhost:1420"};
    // followed is true when the user followed a link and false when a script started the
    // navigation.
    struct Case {
        const char* uri;
        bool followed;
        const std::vector<std::string>* origins;
        Decision expected;
    };
    const Case cases[] = {
        {"velmora://localhost/", false, &release, Decision::Allow},
        {"velmora://localhost/index.html#/projects/1", true, &release, Decision::Allow},
        {"velmora://other/", false, &release, Decision::Refuse},
        {"velmora://localhost:8080/", false, &release, Decision::Refuse},
        {"https://velmora.example/docs", true, &release, Decision::OpenExternally},
        {"http://example.com/", true, &release, Decision::OpenExternally},
        {"mailto:a@b.example", true, &release, Decision::OpenExternally},
        {"tel:+8610", true, &release, Decision::OpenExternally},
        {"https://velmora.example/docs", false, &release, Decision::Refuse},  // a script, not the user
        {"file:///etc/passwd", true, &release, Decision::Refuse},
        {"javascript:alert(1)", true, &release, Decision::Refuse},
        {"asset://localhost/%2Ftmp%2Fx.png", true, &release, Decision::Refuse},
        {"ipc://localhost/project_list", false, &release, Decision::Refuse},
        {"about:blank", false, &release, Decision::Refuse},
        {"http://localhost:1420/", false, &release, Decision::Refuse},
        {"http://localhost:1420/", false, &development, Decision::Allow},
        {"http://localhost:1421/", true, &development, Decision::OpenExternally},
    };
    for (const auto& c : cases) EXPECT_EQ(navigation::decide(c.uri, c.followed, *c.origins), c.expected) << c.uri;
}

TEST(Navigation, OriginOfAUri) {
    // The origin is scheme, host and port; path, query and fragment are dropped, and scheme and
    // host come back in lower case.
    EXPECT_EQ(navigation::origin_of("velmora://localhost/a/b?c#d"), "velmora://localhost");
    EXPECT_EQ(navigation::origin_of("HTTP://LocalHost:1420/x"), "http://localhost:1420");
    // A URI without a host has no origin, and neither has text that is not a URI. The empty result
    // equals none of the origins listed in the test above.
    EXPECT_EQ(navigation::origin_of("mailto:a@b"), "");
    EXPECT_EQ(navigation::origin_of("not a uri"), "");
}

}  // namespace velmora
