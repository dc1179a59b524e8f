/*
 * Checks how an authenticated call recovers when the service refuses its access token, and what is
 * left in the token store afterwards. A table test signs up afresh for each case, spoils the
 * tokens or injects answers, runs `orders_list` through the dispatcher, then compares outcome,
 * journal of requests and stored pair. Some cases hold the first request at the service so that
 * the stored pair can change under it. Two further tests cover many threads refused at once and
 * calls made with nobody signed in.
 */
#include "cloud/cloud_client.h"
#include "secure/tokens.h"
#include "support/cloud_fixture.h"

#include <functional>
#include <future>

namespace velmora {

namespace {
const Json kRefusedToken = {{"code", "E_AUTH"}, {"message", "token invalid"}};
}  // namespace

class RefreshTest : public CloudFixture {};

// One authenticated call meeting a refused token, in every way the renewal can go.
TEST_F(RefreshTest, RenewalAfterRefusedToken) {
    // What the store must hold after the call: a pair from the renewal, the pair from sign-up, the
    // pair kept in `elsewhere`, or nothing.
    enum class Pair { Renewed, Unchanged, Elsewhere, Cleared };
    struct Case {
        const char* name;
        // Runs after sign-up and before the journal is marked, so requests it makes itself are not
        // counted.
        std::function<void()> arrange;
        std::function<void()> while_held;  // set: the first request is held until this ran
        const char* code;                  // nullptr: the call succeeds
        const char* detail;
        // Method, path and status in exact order. Paths here include the "/api" of the base URL,
        // which the injected rules leave out; a dropped connection is logged with status 0.
        std::vector<std::string> requests;
        Pair pair;
        std::string expected_refresh = "";  // checked when not empty
    };
    // Filled by a case's lambdas and read by the checks after the call, so the cases must run one
    // after another.
    Json elsewhere;
    auto expire = [&] { cloud().post_control("tokens/expire"); };
    // The request is held until "release" and then gets the 401, which leaves a window to change
    // the stored pair while the old token is in flight.
    auto hold_first = [&] {
        inject({{"method", "GET"}, {"path", "/v1/orders"}, {"hold", true}, {"status", 401}, {"body", kRefusedToken}});
    };
    const Case cases[] = {
        {"expired access token: one renewal, one retry",
         expire,
         nullptr,
         nullptr,
         nullptr,
         {"GET /api/v1/orders 401", "POST /api/v1/auth/refresh 200", "GET /api/v1/orders 200"},
         Pair::Renewed},
        {"refused renewal",
         [&] {
             expire();
             cloud().post_control("tokens/revoke-refresh");
         },
         nullptr,
         "E_AUTH_EXPIRED",
         "session expired, login again",
         {"GET /api/v1/orders 401", "POST /api/v1/auth/refresh 401"},
         Pair::Unchanged},
        {"second refusal is not renewed again",
         [&] {
             // Two uses of the rule cover the first request and its retry. The renewal between
             // them is real, so the call fails although the stored pair is new.
             inject(
                 {{"method", "GET"}, {"path", "/v1/orders"}, {"times", 2}, {"status", 401}, {"body", kRefusedToken}});
         },
         nullptr,
         "E_AUTH",
         "token invalid",
         {"GET /api/v1/orders 401", "POST /api/v1/auth/refresh 200", "GET /api/v1/orders 401"},
         Pair::Renewed},
        {"renewal reply without tokens",
         [&] {
             expire();
             inject({{"path", "/v1/auth/refresh"}, {"status", 200}, {"body", Json::object()}});
         },
         nullptr,
         "E_SERVER",
         "no tokens in response",
         {"GET /api/v1/orders 401", "POST /api/v1/auth/refresh 200"},
         Pair::Unchanged},
        {"renewal reply without a refresh token",
         [&] {
             expire();
             // Fetched after `expire()` so that its access token is still valid and the retry gets
             // a 200. The injected reply passes on only that token, which leaves the stored
             // refresh token empty.
             elsewhere = second_pair();
             inject({{"path", "/v1/auth/refresh"},
                     {"status", 200},
                     {"body", {{"tokens", {{"access_token", elsewhere["access_token"]}}}}}});
         },
         nullptr,
         nullptr,
         nullptr,
         {"GET /api/v1/orders 401", "POST /api/v1/auth/refresh 200", "GET /api/v1/orders 200"},
         Pair::Elsewhere,
         "(empty)"},
        {"renewal unreachable",
         [&] {
             expire();
             inject({{"path", "/v1/auth/refresh"}, {"drop", true}});
         },
         nullptr,
         "E_NETWORK",
         nullptr,
         {"GET /api/v1/orders 401", "POST /api/v1/auth/refresh 0"},
         Pair::Unchanged},
        {"renewal answered 503: the sign-in stands",
         [&] {
             // A 503 or 429 says nothing about the refresh token, so the call reports the
             // renewal's own error and not an expired session.
             expire();
             inject({{"path", "/v1/auth/refresh"}, {"status", 503}, {"body", {{"message", "down for maintenance"}}}});
         },
         nullptr,
         "E_SERVER",
         "down for maintenance",
         {"GET /api/v1/orders 401", "POST /api/v1/auth/refresh 503"},
         Pair::Unchanged},
        {"renewal answered 429: the sign-in stands",
         [&] {
             expire();
             inject({{"path", "/v1/auth/refresh"},
                     {"status", 429},
                     {"body", {{"code", "E_RATE_LIMIT"}, {"message", "slow down"}}}});
         },
         nullptr,
         "E_RATE_LIMIT",
         "slow down",
         {"GET /api/v1/orders 401", "POST /api/v1/auth/refresh 429"},
         Pair::Unchanged},
        {"renewal refused with 400",
         [&] {
             // A 400 counts as a refusal of the refresh token, just like a 401: the caller sees
             // E_AUTH_EXPIRED, not the E_PARAM of the body.
             expire();
             inject({{"path", "/v1/auth/refresh"},
                     {"status", 400},
                     {"body", {{"code", "E_PARAM"}, {"message", "bad refresh token"}}}});
         },
         nullptr,
         "E_AUTH_EXPIRED",
         "session expired, login again",
         {"GET /api/v1/orders 401", "POST /api/v1/auth/refresh 400"},
         Pair::Unchanged},
        {"pair of another service: asked without a token, neither token is sent",
         [&] {
             // Only the service address changes and both tokens stay, so the comparison with the
             // pair from sign-up still holds.
             secure::Tokens pair = *secure::load_tokens();
             pair.service = "http://127.0.0.1:9/api";
             secure::save_tokens(pair);
         },
         nullptr,
         "E_AUTH_EXPIRED",
         "signed in at another cloud service address, login again",
         {"GET /api/v1/orders 401"},
         Pair::Unchanged},
        {"pair renewed by someone else meanwhile",
         hold_first,
         [&] {
             // When the 401 arrives, the store holds another access token than the one sent. The
             // call retries with that one and makes no renewal, hence no refresh in the list.
             elsewhere = second_pair();
             secure::save_tokens({elsewhere["access_token"], elsewhere["refresh_token"]});
         },
         nullptr,
         nullptr,
         {"GET /api/v1/orders 401", "GET /api/v1/orders 200"},
         Pair::Elsewhere},
        {"signed out meanwhile",
         hold_first,
         [] { secure::clear_tokens(); },
         "E_NOT_LOGGED_IN",
         "login required",
         {"GET /api/v1/orders 401"},
         Pair::Cleared},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a reset service and an empty store, so no rule or token of the
        // case before carries over.
        cloud().post_control("reset");
        secure::clear_tokens();
        sign_up();
        // Taken before `arrange`, so Unchanged means unchanged since sign-up.
        const Json before = stored_tokens();
        const secure::Tokens signed_up = *secure::load_tokens();
        // With an empty service the later comparisons of the address would prove nothing.
        ASSERT_FALSE(signed_up.service.empty());
        c.arrange();
        mark_journal();

        // Runs on its own thread because a held request blocks until this thread posts "release".
        auto call = std::async(std::launch::async, [&] { return dispatcher->run("orders_list", Json::object()); });
        if (c.while_held) {
            // Waits until the service has taken the request, so it already carries the old token
            // when the pair is changed.
            wait_until_rules_taken();
            c.while_held();
            cloud().post_control("release");
        }
        const Outcome outcome = call.get();
        if (c.code) {
            ASSERT_EQ(outcome.kind, Outcome::Kind::Failed) << outcome.body;
            const Json error = Json::parse(outcome.body);
            EXPECT_EQ(error["code"], c.code);
            if (c.detail) EXPECT_EQ(error["detail"], c.detail);
        } else {
            ASSERT_EQ(outcome.kind, Outcome::Kind::Resolved) << outcome.body;
            EXPECT_TRUE(Json::parse(outcome.body).contains("items"));
        }
        // The exact list also catches an extra renewal or a second retry.
        EXPECT_EQ(requests(), c.requests);

        const Json after = stored_tokens();
        const Json log = entries();
        switch (c.pair) {
        case Pair::Renewed:
            ASSERT_TRUE(after.is_object());
            EXPECT_NE(after["access"], before["access"]);
            EXPECT_EQ(log.back()["token"], after["access"]) << "the retry carries the renewed token";
            // The account and service must survive a renewal, which replaces only the tokens.
            EXPECT_EQ(secure::load_tokens()->service, signed_up.service) << "a renewal keeps the service";
            EXPECT_EQ(secure::load_tokens()->account.id, signed_up.account.id);
            EXPECT_EQ(secure::load_tokens()->account.email, signed_up.account.email);
            break;
        case Pair::Unchanged:
            EXPECT_EQ(after, before);
            // True only for the pair moved to another service; there no logged request may carry a
            // token.
            if (secure::load_tokens()->service != signed_up.service)
                for (const auto& e : log) EXPECT_TRUE(e["token"].is_null()) << e.dump();
            break;
        case Pair::Elsewhere:
            ASSERT_TRUE(after.is_object());
            EXPECT_EQ(after["access"], elsewhere["access_token"]);
            // The last request is the retry, so it must have used the pair now stored.
            EXPECT_EQ(log.back()["token"], elsewhere["access_token"]);
            break;
        case Pair::Cleared:
            EXPECT_TRUE(after.is_null());
            break;
        }
        // An empty `expected_refresh` means no check, so a stored token that must be empty needs
        // this marker.
        if (c.expected_refresh == "(empty)") EXPECT_EQ(after["refresh"], "");
    }
}

// All 24 calls start with the same expired token, each through its own CloudClient, so the single
// renewal has to be coordinated across clients and not within one.
TEST_F(RefreshTest, ConcurrentRefusalsRenewOnceForTheWholeProcess) {
    sign_up();
    cloud().post_control("tokens/expire");
    mark_journal();
    const std::string base = cloud().base_url();
    std::vector<std::future<Json>> calls;
    for (int i = 0; i < 24; ++i)
        calls.push_back(std::async(std::launch::async, [base] { return CloudClient(base).authed("GET", "/v1/me"); }));
    // `get()` rethrows a call's exception, so a single failed call fails the test.
    for (auto& c : calls) EXPECT_EQ(c.get()["email"], "ann@example.com");
    int renewals = 0;
    // Matches without the status, so a failed renewal would count too.
    for (const auto& line : requests()) renewals += line.starts_with("POST /api/v1/auth/refresh") ? 1 : 0;
    EXPECT_EQ(renewals, 1);
}

// No sign-up happens here, so the whole journal, not just the part after a mark, must stay empty:
// each command fails before anything reaches the service.
TEST_F(RefreshTest, SignedOutSendsNothing) {
    const std::vector<std::pair<const char*, Json>> calls = {
        {"ai_models", Json::object()},
        {"orders_list", Json::object()},
        {"order_get", {{"orderId", "ord_0001"}}},
        {"order_pay", {{"orderId", "ord_0001"}}},
        {"order_pay_mock", {{"orderId", "ord_0001"}}},
        {"order_create_credits", {{"credits", 1000}}},
        {"ai_usage_summary", Json::object()},
        {"ai_estimate", {{"kind", "video"}}},
        {"voice_list", Json::object()},
        {"voice_clone_status", {{"speakerId", "spk_0001"}}},
        {"voice_tts", {{"projectId", "p1"}, {"text", "你好"}, {"voiceType", "zh_female_1"}}},
    };
    for (const auto& [name, args] : calls) {
        const Json error = fails(name, args);
        EXPECT_EQ(error["code"], "E_NOT_LOGGED_IN") << name;
        EXPECT_EQ(error["detail"], "login required") << name;
    }
    EXPECT_TRUE(cloud().journal().empty());
}

}  // namespace velmora
