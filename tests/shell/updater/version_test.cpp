/*
 * Tables of version strings drive the two functions under test, parse_version and compare. The
 * first test parses both strings of a pair, then compares them in both directions; the second
 * checks which strings parse_version refuses and which unusual ones it still accepts.
 */
#include "shell/updater/version.h"

#include <gtest/gtest.h>

namespace velmora {

using updater::compare;
using updater::parse_version;

TEST(Version, PrecedenceFollowsSemanticVersioning) {
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    const Case cases[] = {
        {"1.0.5", "1.0.5", 0},
        {"1.0.6", "1.0.5", 1},
        {"1.0.10", "1.0.9", 1},  // numbers, not text
        {"1.1.0", "1.0.99", 1},
        {"2.0.0", "1.99.99", 1},
        {"v1.0.6", "1.0.6", 0},
        {"1.0.6+build.7", "1.0.6", 0},  // build metadata has no precedence
        {"1.0.6-beta", "1.0.6", -1},
        {"1.0.6-beta", "1.0.5", 1},
        {"1.0.6-alpha", "1.0.6-alpha.1", -1},
        {"1.0.6-alpha.1", "1.0.6-alpha.beta", -1},
        {"1.0.6-alpha.beta", "1.0.6-beta", -1},
        {"1.0.6-beta.2", "1.0.6-beta.11", -1},
        {"1.0.6-beta.11", "1.0.6-rc.1", -1},
        {"1.0.6-rc.1", "1.0.6", -1},
        {"18446744073709551615.0.0", "18446744073709551614.9.9", 1},
    };
    for (const auto& c : cases) {
        auto a = parse_version(c.a), b = parse_version(c.b);
        // Stops the test here, since the next lines dereference both results.
        ASSERT_TRUE(a && b) << c.a << " / " << c.b;
        const int got = compare(*a, *b);
        // Only the sign of the result counts: a result of 7 becomes 1 - 0 = 1, and -7 becomes 0 -
        // 1 = -1.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
        // Swapping the arguments must flip the sign, so an ordering that holds in one direction
        // only fails here.
        EXPECT_EQ((compare(*b, *a) > 0) - (compare(*b, *a) < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

// The numeric limit is that of 64 unsigned bits: 18446744073709551615 parses in the table above,
// and one more is refused here. A lower-case "v" prefix is accepted there, an upper-case one is
// not.
TEST(Version, RefusesWhatIsNotASemanticVersion) {
    for (const char* bad :
         {"", "1", "1.0", "1.0.5.1", "01.0.5", "1.00.5", "1.0.-5", "1.0.5-", "1.0.5-01", "1.0.5-be..ta", "1.0.5+",
          "1.0.5-beta_2", "latest", "1.0.x", "18446744073709551616.0.0", " 1.0.5", "V1.0.5"})
        EXPECT_FALSE(parse_version(bad)) << bad;
    // A lone "0" is a valid numeric pre-release part, although "01" is refused above.
    EXPECT_TRUE(parse_version("1.0.5-0.3.7"));
    EXPECT_TRUE(parse_version("1.0.5+0017"));  // leading zeros are fine in build metadata
}

}  // namespace velmora
