#include "core/sign_in_identity.h"

#include <gtest/gtest.h>

namespace velmora {

TEST(SignInIdentity, TellsAccountsApart) {
    struct Case {
        CloudAccount a, b;
        bool same;
    } cases[] = {
        {{"u1", "a@x"}, {"u1", "b@x"}, true},   // the id decides
        {{"u1", "a@x"}, {"u2", "a@x"}, false},  // one e-mail, two accounts
        {{"", "Ann@X.com"}, {"u2", "ann@x.com"}, true},
        {{"", "a@x"}, {"", "b@x"}, false},
        {{"u1", ""}, {"", "b@x"}, true},  // nothing to compare: not told apart
        {{}, {"u2", "b@x"}, true},        // an account not known is no other
    };
    for (const auto& c : cases)
        EXPECT_EQ(same_account(c.a, c.b), c.same) << c.a.id << c.a.email << " / " << c.b.id << c.b.email;
}

TEST(SignInIdentity, AccountsOfTwoServicesAreNeverOne) {
    const CloudAccount ann{"u1", "ann@x"};
    struct Case {
        const char *service_a, *service_b;
        bool same;
    } cases[] = {
        {"http://127.0.0.1:9000", "http://127.0.0.1:9000/", true},
        {"HTTP://Cloud.Example:9000/v1", "http://cloud.example:9000/v1", true},
        {"http://cloud.example/V1", "http://cloud.example/v1", false},  // a path keeps its case
        {"http://127.0.0.1:9000", "http://127.0.0.1:9001", false},      // same user id, another service
        {"", "http://127.0.0.1:9001", true},                            // a service not known
    };
    for (const auto& c : cases)
        EXPECT_EQ(same_sign_in({c.service_a, ann}, {c.service_b, ann}), c.same) << c.service_a << " / " << c.service_b;
    EXPECT_FALSE(same_sign_in({"http://s", ann}, {"http://s", {"u2", "ann@x"}}));
}

}  // namespace velmora
