#include "cloud/cloud_client.h"
#include "secure/tokens.h"
#include "support/cloud_fixture.h"

#include <functional>
#include <future>

namespace velmora {

namespace {
const Json kImageJob = {{"client_task_id", "t1"},
                        {"duration_s", 0},
                        {"first_frame", ""},
                        {"kind", "image"},
                        {"model", "m"},
                        {"n", 1},
                        {"prompt", "a lighthouse at dusk"},
                        {"quality", ""},
                        {"ratio", "16:9"},
                        {"ref_images", Json::array()},
                        {"resolution", "720p"}};
const Json kBea = {{"email", "bea@example.com"}, {"password", "secret-pass-2"}};
}  // namespace

class RequestSignInTest : public CloudFixture {
protected:
    // A fresh stand-in with Bea's account, signed in as Ann; returns Bea's user id.
    std::string ann_signed_in() {
        cloud().post_control("reset");
        const std::string bea = cloud().post_control("users", kBea)["user_id"];
        secure::clear_tokens();
        sign_up();
        return bea;
    }
    CloudClient client() const { return CloudClient(cloud().base_url()); }
    // The journal's posts of jobs since the mark, as "status token".
    std::vector<std::pair<int, Json>> job_posts() {
        std::vector<std::pair<int, Json>> out;
        for (const auto& e : entries())
            if (e["method"] == "POST" && e["route"] == "/api/v1/ai/jobs") out.emplace_back(e["status"], e["token"]);
        return out;
    }
};

// A job's POST held at the service while the sign-in changes; the service then refuses it, as the
// sign-out revoked its token. It is sent again only within the sign-in it was made with, whether
// that was pinned by the caller or taken from the stored pair when it started.
TEST_F(RequestSignInTest, ARefusedRequestIsSentAgainOnlyWithinItsSignIn) {
    struct Case {
        const char* name;
        std::function<void()> meanwhile;  // while the POST is held
        bool posted;                      // false: fails as signed out, not sent again
    };
    const Case cases[] = {
        {"signed out of A and in as B",
         [&] {
             ok("auth_logout");
             ok("auth_login", kBea);
         },
         false},
        {"signed out", [&] { ok("auth_logout"); }, false},
        {"signed out of A, and A's pair now of another service",
         [&] {
             secure::Tokens moved = *secure::load_tokens();
             ok("auth_logout");
             moved.service = "http://127.0.0.1:9/api";
             secure::save_tokens(moved);
         },
         false},
        {"signed out of A and in as A again",
         [&] {
             ok("auth_logout");
             ok("auth_login", {{"email", "ann@example.com"}, {"password", "secret-pass-1"}});
         },
         true},
    };
    for (const bool pinned : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (pinned ? ", made as A" : ", made as the stored sign-in"));
            ann_signed_in();
            const SignInIdentity ann = *client().signed_in();
            const std::string first_token = secure::load_tokens()->access;
            mark_journal();
            inject({{"method", "POST"}, {"path", "/v1/ai/jobs"}, {"hold", true}});

            auto post = std::async(std::launch::async, [&] {
                return error_of([&] {
                    if (pinned) client().authed_as(ann, "POST", "/v1/ai/jobs", kImageJob);
                    else client().authed("POST", "/v1/ai/jobs", kImageJob);
                });
            });
            wait_until_rules_taken();
            c.meanwhile();
            cloud().post_control("release");
            const Json error = post.get();

            const auto posts = job_posts();
            ASSERT_FALSE(posts.empty());
            EXPECT_EQ(posts[0], std::make_pair(401, Json(first_token)));
            if (c.posted) {
                EXPECT_TRUE(error.is_null()) << error.dump();
                ASSERT_EQ(posts.size(), 2u);
                EXPECT_EQ(posts[1], std::make_pair(200, Json(secure::load_tokens()->access)))
                    << "sent again with A's new pair";
            } else {
                EXPECT_EQ(error, (Json{{"code", "E_NOT_LOGGED_IN"}, {"detail", "login required"}}));
                EXPECT_EQ(posts.size(), 1u) << "not sent again";
            }
            for (const auto& e : entries()) EXPECT_NE(e["route"], "/api/v1/auth/refresh") << "nothing renewed";
        }
    }
}

// The sign-in a request is made as must be the stored one, at this client's service, before
// anything is sent; services are told apart as `service_address` does.
TEST_F(RequestSignInTest, ARequestIsMadeOnlyAsTheStoredSignIn) {
    const std::string bea_id = ann_signed_in();
    const secure::Tokens ann = *secure::load_tokens();
    const SignInIdentity as_ann = ann.sign_in();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::optional<SignInIdentity> signed_in;  // none: signed out here
        bool sent;                                // whether a request made as Ann is sent
    };
    const Case cases[] = {
        {"Ann's pair", [&] { secure::save_tokens(ann); }, as_ann, true},
        {"Ann's pair, its service written in capitals with a trailing slash",
         [&] {
             secure::Tokens pair = ann;
             pair.service = "HTTP://127.0.0.1:" + std::to_string(cloud().port()) + "/api/";
             secure::save_tokens(pair);
         },
         as_ann, true},
        {"Ann's e-mail in other letters",
         [&] {
             secure::save_tokens({ann.access, ann.refresh, ann.service, {"", "ANN@example.com"}});
         },
         SignInIdentity{as_ann.service, {"", "ANN@example.com"}}, true},
        {"Bea's pair", [&] { ok("auth_login", kBea); }, SignInIdentity{as_ann.service, {bea_id, "bea@example.com"}},
         false},
        {"Ann's pair of another service",
         [&] {
             secure::Tokens pair = ann;
             pair.service = "http://127.0.0.1:9/api";
             secure::save_tokens(pair);
         },
         std::nullopt, false},
        {"signed out", [] { secure::clear_tokens(); }, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const auto signed_in = client().signed_in();
        ASSERT_EQ(signed_in.has_value(), c.signed_in.has_value());
        if (signed_in) {
            EXPECT_EQ(signed_in->service, c.signed_in->service);
            EXPECT_EQ(signed_in->account.id, c.signed_in->account.id);
            EXPECT_EQ(signed_in->account.email, c.signed_in->account.email);
        }
        mark_journal();
        const Json error = error_of([&] { client().authed_as(as_ann, "GET", "/v1/me"); });
        if (c.sent) {
            EXPECT_TRUE(error.is_null()) << error.dump();
            EXPECT_EQ(requests(), std::vector<std::string>{"GET /api/v1/me 200"});
        } else {
            EXPECT_EQ(error, (Json{{"code", "E_NOT_LOGGED_IN"}, {"detail", "login required"}}));
            EXPECT_TRUE(requests().empty());
        }
    }
}

}  // namespace velmora
