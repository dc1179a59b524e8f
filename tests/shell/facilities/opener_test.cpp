/*
 * Checks which URLs may be handed to the desktop and that refusals come as facilities::Refused,
 * using only inputs that are turned down before anything opens.
 */
#include "shell/facilities/opener.h"

#include "shell/facilities/platform.h"

#include <gtest/gtest.h>

namespace velmora {

TEST(Opener, OpensOnlyMailtoTelAndHttpUrls) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // The scheme is compared whole and in any case, and the rest must fit it: http and https need
    // "//" and a host, mailto and tel need something after the colon and take no "//". A leading
    // space is not trimmed, so it makes the URL invalid.
    const Case cases[] = {
        {"https://velmora.example/help?q=1#top", true},
        {"http://127.0.0.1:8080/", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"mailto:support@velmora.example?subject=hi", true},
        {"tel:+86-10-1234-5678", true},
        {"https://", false},           // no host
        {"https:example.com", false},  // no authority
        {"http:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<script>1</script>", false},
        {"ftp://example.com/", false},
        {"httpsx://example.com/", false},  // not a prefix match
        {"mailto:", false},
        {"tel:", false},
        {"mailto://host", false},
        {" https://example.com/", false},  // not a parseable URI
        {"https://exa mple.com/", false},
        {"/relative/path", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(opener::url_allowed(c.url), c.allowed) << c.url;
}

TEST(Opener, RefusesWithoutOpeningAnything) {
    EXPECT_THROW(opener::open_url("file:///etc/passwd"), facilities::Refused);
    // EXPECT_THROW checks only the type, so the text needs a try block. FAIL covers the case where
    // nothing is thrown, which would otherwise pass unnoticed.
    try {
        opener::reveal("/no/such/file/anywhere");
        FAIL() << "revealed a missing file";
    } catch (const facilities::Refused& e) {
        EXPECT_STREQ(e.what(), "cannot reveal /no/such/file/anywhere: no such file or folder");
    }
    EXPECT_THROW(opener::reveal("relative.txt"), facilities::Refused);
}

}  // namespace velmora
