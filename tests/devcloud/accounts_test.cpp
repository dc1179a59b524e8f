// Accounts and tokens of the stand-in: sign-up/sign-in rules, the device limit, refused tokens
// answered before any effect, token renewal and revocation, password reset.
#include "api_client.h"

#include <gtest/gtest.h>

namespace velmora {

namespace {

using devcloud_test::Api;
using devcloud_test::Reply;
using nlohmann::json;

// The device name is the same in each body, so a test varies the device through the fingerprint
// alone: in the device-limit test four fingerprints under this one name count as four devices.
json credentials(const std::string& email, const std::string& password, const std::string& device) {
    return {{"email", email}, {"password", password}, {"device_fingerprint", device}, {"device_name", "host (macos)"}};
}

class AccountsTest : public ::testing::Test {
protected:
    test_support::DevcloudProcess dc;
    // Api keeps a reference to dc, so dc must stay declared above it: members are built in order
    // of declaration and destroyed in reverse.
    Api api{dc};
};

TEST_F(AccountsTest, RegisterGivesTokensAndTheSignUpCredits) {
    json body = credentials("Mia@Example.com", "longpassword", "dev-a");
    body["nickname"] = "Mia";
    Reply r = api.post("/v1/auth/register", body);
    ASSERT_EQ(r.status, 200) << r.raw;
    // The conversion to std::string throws when the member is missing or not a string, so a reply
    // without the token fails the test here instead of passing an empty one on.
    const std::string access = r.body["tokens"]["access_token"];
    EXPECT_FALSE(r.body["tokens"]["refresh_token"].get<std::string>().empty());
    EXPECT_EQ(r.body["user_id"], "usr_0001");

    Reply me = api.get("/v1/me", access);
    ASSERT_EQ(me.status, 200);
    // The whole object is compared, so an extra or missing member fails as well as a wrong value.
    // The order of the members does not matter.
    EXPECT_EQ(me.body, json({{"user_id", "usr_0001"},
                             {"email", "Mia@Example.com"},
                             {"nickname", "Mia"},
                             {"plan", "free"},
                             {"credits_balance", 100}}));
    // E-mail addresses match without regard to case.
    EXPECT_EQ(api.post("/v1/auth/login", credentials("mia@example.COM", "longpassword", "dev-a")).status, 200);
}

TEST_F(AccountsTest, RefusalsCarryTheCodeTheAppMaps) {
    // The duplicate, wrong-password and non-string-password rows below need this account. The
    // duplicate differs from it in letter case and password, so the conflict must come from the
    // address alone. The other two sign-up rows use addresses not registered yet, which keeps a
    // conflict from hiding the E_PARAM they look for.
    ASSERT_EQ(api.post("/v1/auth/register", credentials("a@b.cn", "longpassword", "d1")).status, 200);
    struct Case {
        const char* what;
        std::string path;
        json body;
        int status;
        const char* code;
    } cases[] = {
        {"duplicate e-mail", "/v1/auth/register", credentials("A@b.cn", "otherpassword", "d1"), 409, "E_CONFLICT"},
        {"short password", "/v1/auth/register", credentials("c@d.cn", "short", "d1"), 400, "E_PARAM"},
        {"address without @", "/v1/auth/register", credentials("nobody", "longpassword", "d1"), 400, "E_PARAM"},
        {"wrong password", "/v1/auth/login", credentials("a@b.cn", "wrongpassword", "d1"), 401, "E_AUTH"},
        {"unknown e-mail", "/v1/auth/login", credentials("x@y.cn", "longpassword", "d1"), 401, "E_AUTH"},
        {"password not a string", "/v1/auth/login", {{"email", "a@b.cn"}, {"password", 5}}, 400, "E_PARAM"},
    };
    for (const auto& c : cases) {
        Reply r = api.post(c.path, c.body);
        EXPECT_EQ(r.status, c.status) << c.what;
        // value() gives "" when the reply has no code, which then shows as a mismatch for that
        // row. It throws if the body is not a JSON object at all.
        EXPECT_EQ(r.body.value("code", ""), c.code) << c.what;
        EXPECT_TRUE(r.body["message"].is_string()) << c.what;
    }
}

TEST_F(AccountsTest, AFourthDeviceIsRefusedWhileKnownDevicesStillSignIn) {
    ASSERT_EQ(api.post("/v1/auth/register", credentials("d@e.cn", "longpassword", "dev-1")).status, 200);
    // Registration already counted dev-1, so these two sign-ins bring the account to three
    // devices, and dev-4 is the first one over the limit.
    for (const char* dev : {"dev-2", "dev-3"})
        ASSERT_EQ(api.post("/v1/auth/login", credentials("d@e.cn", "longpassword", dev)).status, 200);
    Reply fourth = api.post("/v1/auth/login", credentials("d@e.cn", "longpassword", "dev-4"));
    EXPECT_EQ(fourth.status, 403);
    EXPECT_EQ(fourth.body["code"], "E_DEVICE_LIMIT");
    // Runs after the refusal on purpose: it shows that a full list stops new fingerprints only,
    // and that the refused attempt did not push a known device out.
    EXPECT_EQ(api.post("/v1/auth/login", credentials("d@e.cn", "longpassword", "dev-2")).status, 200);
}

// The app replays a request after renewing its token, so a refused token must change nothing.
TEST_F(AccountsTest, ARefusedTokenIsAnsweredBeforeAnyEffect) {
    // The account starts from a known balance, so a charge by any of the requests below would show
    // as a difference from 5000 at the end.
    const std::string token = api.sign_in("p@q.cn", 5000);
    // Makes the access token just issued invalid while the account itself stays, so the same user
    // can sign in again for the checks at the end.
    dc.post_control("tokens/expire");
    const json refused = {{"code", "E_AUTH"}, {"message", "token invalid"}};
    struct Case {
        std::string path;
        json body;
    } cases[] = {
        {"/v1/orders", {{"credits", 1000}, {"pay_provider", "wechat"}, {"type", "credits"}}},
        {"/v1/ai/jobs", devcloud_test::job_body("image", "a red kite", 0, "", 1)},
        {"/v1/upload", {{"data_base64", "aGVsbG8="}, {"filename", "a.txt"}}},
        {"/v1/events", {{"events", json::array({{{"type", "project.create"}}})}}},
        {"/v1/ai/voice/clone", {{"audio_base64", "aGVsbG8="}, {"audio_format", "wav"}, {"name", "v"}}},
        {"/v1/ai/llm/complete",
         {{"json_mode", false},
          {"max_tokens", 10},
          {"model", ""},
          {"messages", json::array({{{"role", "user"}, {"content", "hi"}}})}}},
        {"/v1/ai/tts", {{"emotion", ""}, {"speed_ratio", 1.0}, {"text", "你好"}, {"voice_type", "zh_male_chenwen"}}},
    };
    for (const auto& c : cases) {
        // Each path is tried with an expired token, one that was never issued, and an empty one,
        // for which the client sends no Authorization header. Seven paths make 21 requests.
        for (const std::string& t : {token, std::string("at_9999_forged"), std::string()}) {
            Reply r = api.post(c.path, c.body, t);
            EXPECT_EQ(r.status, 401) << c.path << " token " << t;
            // Comparing the full body shows that the three kinds of bad token get the same answer,
            // with nothing that tells them apart.
            EXPECT_EQ(r.body, refused) << c.path;
        }
    }
    // Nothing happened: a new sign-in sees the balance, orders, jobs and events untouched.
    Reply login = api.post("/v1/auth/login", credentials("p@q.cn", "password-1", "dev-1"));
    // The login must repeat the password and the device that Api::sign_in used, because the
    // account was created there. The old token cannot be used for the checks, as it is refused
    // from now on.
    ASSERT_EQ(login.status, 200);
    const std::string fresh = login.body["tokens"]["access_token"];
    EXPECT_EQ(api.credits(fresh), 5000);
    EXPECT_EQ(api.get("/v1/orders", fresh).body["items"], json::array());
    EXPECT_EQ(api.get("/v1/ai/voices", fresh).body["cloned"], json::array());
    // Jobs and events are read through the control routes, which take no user token here.
    EXPECT_EQ(dc.get_control("jobs")["items"], json::array());
    EXPECT_EQ(dc.get_control("events")["events"], json::array());
    EXPECT_EQ(api.get("/v1/ai/usage/summary?days=30", fresh).body["total_calls"], 0);
}

TEST_F(AccountsTest, RefreshRenewsAccessUntilLogoutOrRevocation) {
    Reply reg = api.post("/v1/auth/register", credentials("r@s.cn", "longpassword", "d1"));
    const std::string refresh = reg.body["tokens"]["refresh_token"];
    dc.post_control("tokens/expire");
    // Checked first so that the 200s below can only come from the renewed tokens. Expiring access
    // tokens leaves the refresh token usable, which the loop depends on.
    ASSERT_EQ(api.get("/v1/me", reg.body["tokens"]["access_token"]).status, 401);

    // Not rotated: two clients renewing with the same refresh token both succeed.
    for (int i = 0; i < 2; ++i) {
        Reply r = api.post("/v1/auth/refresh", {{"refresh_token", refresh}});
        ASSERT_EQ(r.status, 200) << r.raw;
        // The reply repeats the refresh token that was sent. The second pass of the loop therefore
        // sends the same one again and must also succeed.
        EXPECT_EQ(r.body["tokens"]["refresh_token"], refresh);
        EXPECT_EQ(api.get("/v1/me", r.body["tokens"]["access_token"]).status, 200);
    }

    // Logout names the session by its refresh token in the body; no access token is sent. The same
    // token that renewed twice above must be refused afterwards.
    ASSERT_EQ(api.post("/v1/auth/logout", {{"refresh_token", refresh}}).status, 200);
    Reply after_logout = api.post("/v1/auth/refresh", {{"refresh_token", refresh}});
    EXPECT_EQ(after_logout.status, 401);
    EXPECT_EQ(after_logout.body["code"], "E_AUTH");

    // A new sign-in is needed because logout ended the first refresh token. The revocation below
    // names the account by e-mail, not by token.
    Reply again = api.post("/v1/auth/login", credentials("r@s.cn", "longpassword", "d1"));
    dc.post_control("tokens/revoke-refresh", {{"email", "r@s.cn"}});
    EXPECT_EQ(api.post("/v1/auth/refresh", {{"refresh_token", again.body["tokens"]["refresh_token"]}}).status, 401);
    // Revoking refresh tokens leaves the current access token working.
    EXPECT_EQ(api.get("/v1/me", again.body["tokens"]["access_token"]).status, 200);
}

TEST_F(AccountsTest, RotationModeKillsTheOldRefreshToken) {
    Reply reg = api.post("/v1/auth/register", credentials("t@u.cn", "longpassword", "d1"));
    // Switched after registration, so a refresh token issued before the change must also be
    // replaced at its first use. The switch needs no resetting, since the process belongs to this
    // test.
    dc.post_control("switches", {{"refresh_mode", "rotate"}});
    const std::string old = reg.body["tokens"]["refresh_token"];
    Reply first = api.post("/v1/auth/refresh", {{"refresh_token", old}});
    ASSERT_EQ(first.status, 200);
    EXPECT_NE(first.body["tokens"]["refresh_token"], old);
    EXPECT_EQ(api.post("/v1/auth/refresh", {{"refresh_token", old}}).status, 401);
    // The replay of the old token just above must not harm its successor: the token from the first
    // renewal still works after that refusal.
    EXPECT_EQ(api.post("/v1/auth/refresh", {{"refresh_token", first.body["tokens"]["refresh_token"]}}).status, 200);
}

TEST_F(AccountsTest, PasswordResetNeedsTheMailedCodeOnce) {
    ASSERT_EQ(api.post("/v1/auth/register", credentials("k@l.cn", "oldpassword", "d1")).status, 200);
    // Unknown addresses are answered alike and get no mail.
    EXPECT_EQ(api.post("/v1/auth/password/forgot", {{"email", "ghost@l.cn"}}).status, 200);
    ASSERT_EQ(api.post("/v1/auth/password/forgot", {{"email", "k@l.cn"}}).status, 200);
    json mails = dc.get_control("outbox")["mails"];
    // Both requests were made before the outbox is read, so exactly one mail shows that the
    // unknown address got none. The size is asserted because the lines below index mails[0].
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0]["email"], "k@l.cn");
    EXPECT_EQ(mails[0]["code"], "123456");

    // Each call sets the same new password, so the code is the only thing that differs between
    // attempts.
    auto reset = [&](const std::string& code) {
        return api.post("/v1/auth/password/reset",
                        {{"email", "k@l.cn"}, {"code", code}, {"new_password", "newpassword"}});
    };
    // The wrong code goes first: the reset after it must still succeed, which shows that a failed
    // attempt does not use up the mailed code.
    Reply wrong = reset("654321");
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(wrong.body["code"], "E_PARAM");
    EXPECT_EQ(reset("123456").status, 200);
    EXPECT_EQ(reset("123456").body["code"], "E_PARAM");  // used up
    // The old password has to fail as well as the new one work; otherwise a reset that merely
    // added a second password would pass.
    EXPECT_EQ(api.post("/v1/auth/login", credentials("k@l.cn", "oldpassword", "d1")).status, 401);
    EXPECT_EQ(api.post("/v1/auth/login", credentials("k@l.cn", "newpassword", "d1")).status, 200);
}

}  // namespace

}  // namespace velmora
