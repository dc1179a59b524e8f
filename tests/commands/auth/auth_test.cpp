#include "cloud/cloud_client.h"
#include "secure/tokens.h"
#include "services/settings.h"
#include "support/built_mcp.h"
#include "support/cloud_fixture.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <sys/stat.h>

namespace velmora {

namespace {
// The complete status with nobody signed in. Tests compare it whole, so the null fields must be
// present and credits must be the number 0, not null.
const Json kSignedOut = {{"logged_in", false}, {"email", nullptr}, {"nickname", nullptr},
                         {"plan", nullptr},    {"credits", 0},     {"sign_in", nullptr}};

// The sign-in an account status names: the service's address and the account signed in there.
Json sign_in_at(const test_support::DevcloudProcess& service, const std::string& account_id,
                const std::string& email = "ann@example.com") {
    return {{"service", service.base_url()}, {"account_id", account_id}, {"account_email", email}};
}

// Signed in as `sign_in`, the account's details not to be had just now.
Json details_unknown(const Json& sign_in) {
    // Differs from the signed-out status in logged_in and sign_in only: the stored pair still says
    // who is signed in when the service can't be asked for the rest.
    return {{"logged_in", true}, {"email", nullptr}, {"nickname", nullptr},
            {"plan", nullptr},   {"credits", 0},     {"sign_in", sign_in}};
}

// Sets or unsets an environment variable for one scope.
class EnvVar {
public:
    // Keeps the name as a bare pointer, so the caller's string must outlive the object; the tests
    // pass literals. A null value unsets the variable, while "" sets it to an empty text, and
    // DeviceIdentity relies on the difference.
    EnvVar(const char* name, const char* value) : name_(name) {
        // Copied into a string before the change, because the pointer from getenv may not survive
        // a setenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~EnvVar() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    // Empty when the variable did not exist, so the destructor removes it instead of leaving it
    // set to nothing.
    std::optional<std::string> old_;
};
}  // namespace

class AuthTest : public CloudFixture {
protected:
    // Both stand-ins fresh, the address set to the first and Ann signed up there.
    void signed_up_beside(test_support::DevcloudProcess& elsewhere) {
        secure::clear_tokens();
        cloud().post_control("reset");
        elsewhere.post_control("reset");
        // Must come before the sign-up, which goes to the address set; an earlier round may have
        // left the other one there.
        settings::set(*states.app->pool, "server_base_url", cloud().base_url());
        sign_up();
    }
};

TEST_F(AuthTest, RegisterStatusLogout) {
    EXPECT_EQ(ok("auth_status"), kSignedOut);
    EXPECT_TRUE(cloud().journal().empty()) << "signed out: no request";

    const std::string user_id = ok("auth_register", {{"email", "ann@example.com"}, {"password", "secret-pass-1"}});
    EXPECT_FALSE(user_id.empty());
    // Registering was the last request made, so the journal's last entry is its body.
    const Json body = cloud().journal().back()["body"];
    const auto device = settings::get(*states.app->pool, "device_id");
    ASSERT_TRUE(device);
    EXPECT_EQ(body["device_fingerprint"], *device);
    EXPECT_EQ(body["nickname"], "") << "an absent nickname is sent empty";
    EXPECT_TRUE(body["device_name"].get<std::string>().ends_with(" (linux)"));
    EXPECT_EQ(ok("settings_get")["logged_in"], "true");
    const auto pair = secure::load_tokens();
    ASSERT_TRUE(pair);
    // The service is stored in the form CloudClient::base() gives, so the setting goes through the
    // same conversion before the comparison.
    EXPECT_EQ(pair->service, CloudClient(*settings::get(*states.app->pool, "server_base_url")).base())
        << "a pair is kept with the service that issued it";
    EXPECT_EQ(pair->account.id, user_id);
    EXPECT_EQ(pair->account.email, "ann@example.com");

    EXPECT_EQ(ok("auth_status"), (Json{{"logged_in", true},
                                       {"email", "ann@example.com"},
                                       {"nickname", ""},
                                       {"plan", "free"},
                                       {"credits", 100},
                                       {"sign_in", sign_in_at(cloud(), user_id)}}));

    // Taken now because logging out clears the store, and the request body is checked against it
    // afterwards.
    const std::string refresh = stored_tokens()["refresh"];
    // From here requests() and entries() cover only what follows, so entry 0 is the logout.
    mark_journal();
    EXPECT_TRUE(ok("auth_logout").is_null());
    EXPECT_EQ(requests(), std::vector<std::string>{"POST /api/v1/auth/logout 200"});
    EXPECT_EQ(entries()[0]["body"], (Json{{"refresh_token", refresh}}));
    EXPECT_TRUE(stored_tokens().is_null());
    EXPECT_EQ(ok("auth_status"), kSignedOut);

    // Logging out again still succeeds, with no pair to revoke and so no request.
    mark_journal();
    EXPECT_TRUE(ok("auth_logout").is_null());
    EXPECT_TRUE(requests().empty()) << "nothing to tell the service";
}

TEST_F(AuthTest, SignInOutcomes) {
    sign_up("bob@example.com", "right-password");
    secure::clear_tokens();
    struct Case {
        const char* name;
        Json rule;  // injected on the login route when not null
        Json args;
        const char* code;  // nullptr: signed in
        const char* detail;
        Json pair;  // expected stored pair; "(new)" for a fresh service pair
    };
    const Json login = {{"email", "bob@example.com"}, {"password", "right-password"}};
    const Case cases[] = {
        {"valid credentials", nullptr, login, nullptr, nullptr, "(new)"},
        {"wrong password",
         nullptr,
         {{"email", "bob@example.com"}, {"password", "wrong-password"}},
         "E_AUTH",
         "invalid email or password",
         nullptr},
        {"reply without tokens",
         {{"status", 200}, {"body", {{"user_id", "u1"}}}},
         login,
         "E_SERVER",
         "no tokens in response",
         nullptr},
        {"reply with an empty access token",
         {{"status", 200}, {"body", {{"tokens", {{"access_token", ""}, {"refresh_token", "r"}}}}}},
         login,
         "E_SERVER",
         "no tokens in response",
         nullptr},
        {"reply with an access token only",
         {{"status", 200}, {"body", {{"tokens", {{"access_token", "a1"}}}}}},
         login,
         nullptr,
         nullptr,
         {{"access", "a1"}, {"refresh", ""}}},
        {"device limit",
         {{"status", 403}, {"body", {{"code", "E_DEVICE_LIMIT"}, {"message", "3 devices"}}}},
         login,
         "E_DEVICE_LIMIT",
         "3 devices",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        secure::clear_tokens();
        if (!c.rule.is_null()) {
            // The table is const, so the rule is copied before the route is added.
            Json rule = c.rule;
            rule["path"] = "/v1/auth/login";
            inject(rule);
        }
        if (c.code) {
            const Json error = fails("auth_login", c.args);
            EXPECT_EQ(error["code"], c.code);
            EXPECT_EQ(error["detail"], c.detail);
        } else {
            const Json user_id = ok("auth_login", c.args);
            // With the real reply the command returns the user id the service sent. The injected
            // reply that succeeds carries tokens but no user_id, and the command then returns an
            // empty text instead of failing.
            EXPECT_EQ(user_id, c.rule.is_null() ? Json(cloud().journal().back()["response"]["user_id"]) : Json(""));
        }
        // The values of a fresh pair can't be known beforehand, so only its presence is checked.
        // Otherwise the store must match exactly: null after a failure, or "a1" with an empty
        // refresh token when the reply had none.
        if (c.pair == "(new)") EXPECT_TRUE(stored_tokens().is_object());
        else EXPECT_EQ(stored_tokens(), c.pair);
    }
    // Bob's address is taken whatever the password. Carol's is free, so her refusal comes from the
    // five-character password.
    EXPECT_EQ(fails("auth_register", {{"email", "bob@example.com"}, {"password", "another-pass"}})["code"],
              "E_CONFLICT");
    EXPECT_EQ(fails("auth_register", {{"email", "carol@example.com"}, {"password", "short"}})["code"], "E_PARAM");
}

// Links planted at the tokens file's temporary name and at its own name, to the director's
// files: signing in writes the pair into an owner-only file of its own and leaves theirs as they were.
TEST_F(AuthTest, SigningInWritesNoTokensThroughPlantedLinks) {
    sign_up("bob@example.com", "right-password");
    // Clears the pair the sign-up stored, since create_symlink fails if the name already exists.
    secure::clear_tokens();
    const TempDir users;
    const std::filesystem::path data = dir.path();
    for (const char* name : {"cloud_tokens.json.part", "cloud_tokens.json"}) {
        std::ofstream(users / name) << "the director's " << name;
        // A mode other than the 0600 expected of the tokens file, so a permission change made
        // through a link would show.
        std::filesystem::permissions(users / name, std::filesystem::perms(0644));
        std::filesystem::create_symlink(users / name, data / name);
    }

    ok("auth_login", {{"email", "bob@example.com"}, {"password", "right-password"}});

    for (const char* name : {"cloud_tokens.json.part", "cloud_tokens.json"}) {
        struct stat st {};
        ASSERT_EQ(::stat((users / name).c_str(), &st), 0);
        // The mask drops the file type bits from st_mode and leaves the permission bits to
        // compare.
        EXPECT_EQ(st.st_mode & 07777, 0644u) << name;
        EXPECT_EQ(read_file(users / name), std::string("the director's ") + name);
    }
    struct stat st {};
    // lstat looks at the entry itself. With stat, a link left in place would report its regular
    // target and pass the next check.
    ASSERT_EQ(::lstat((data / "cloud_tokens.json").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the tokens file is a file of its own";
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const auto pair = secure::tokens_from_json(read_file(data / "cloud_tokens.json"));
    ASSERT_TRUE(pair);
    EXPECT_EQ(Json({{"access", pair->access}, {"refresh", pair->refresh}}), stored_tokens());
    // symlink_status does not follow links, so a leftover link counts as existing even if its
    // target is gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(data / "cloud_tokens.json.part")));
}

TEST_F(AuthTest, StatusReadsTheAccount) {
    struct Case {
        const char* name;
        Json rule;    // injected on GET /v1/me
        Json status;  // expected result, less the sign-in it names; null: the command fails with E_SERVER
        bool tokens_kept;
    };
    // The nickname is null because me() sends the number 7 there: a nickname that isn't text is
    // read as none.
    auto signed_in = [](Json credits) {
        return Json{
            {"logged_in", true}, {"email", "a@x"}, {"nickname", nullptr}, {"plan", "pro"}, {"credits", credits}};
    };
    // Builds the reply to GET /v1/me. Without a balance the key is left out altogether, which is
    // not the same as sending null.
    auto me = [](std::optional<Json> balance) {
        Json b = {{"email", "a@x"}, {"nickname", 7}, {"plan", "pro"}};
        if (balance) b["credits_balance"] = *balance;
        return Json{{"status", 200}, {"body", b}};
    };
    // Only a whole number within the signed 64-bit range counts as a balance: -5 stays -5, but
    // 12.5, "120" and 2^63, one above the largest value, all give 0. The last row needs its rule
    // twice, since the first 401 only leads to a renewal and it is the refusal of the repeated
    // request that ends the sign-in.
    const Case cases[] = {
        {"balance 120", me(120), signed_in(120), true},
        {"negative balance", me(-5), signed_in(-5), true},
        {"fractional balance", me(12.5), signed_in(0), true},
        {"balance as text", me("120"), signed_in(0), true},
        {"balance missing", me(std::nullopt), signed_in(0), true},
        {"balance above the 64-bit range", me(Json(uint64_t(1) << 63)), signed_in(0), true},
        {"service unreachable", {{"drop", true}}, details_unknown(nullptr), true},
        {"service error (500)", {{"status", 500}, {"body", {{"message", "down"}}}}, details_unknown(nullptr), true},
        {"service unavailable (503)",
         {{"status", 503}, {"body", {{"message", "down"}}}},
         details_unknown(nullptr),
         true},
        {"asked too often (429)",
         {{"status", 429}, {"body", {{"code", "E_RATE_LIMIT"}}}},
         details_unknown(nullptr),
         true},
        {"the service's own refusal",
         {{"status", 409}, {"body", {{"code", "E_BUSY"}, {"message", "down"}}}},
         nullptr,
         true},
        {"token refused after renewal",
         {{"times", 2}, {"status", 401}, {"body", {{"code", "E_AUTH"}}}},
         kSignedOut,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        secure::clear_tokens();
        cloud().post_control("reset");
        const std::string id = sign_up();
        Json rule = c.rule;
        rule["method"] = "GET";
        rule["path"] = "/v1/me";
        inject(rule);
        // The account's id is known only after the sign-up, so the sign-in is filled in here, on a
        // copy. The signed-out status keeps its null.
        Json status = c.status;
        if (status.is_object() && status["logged_in"] == true) status["sign_in"] = sign_in_at(cloud(), id);
        // A refusal with the service's own code, here a 409 with E_BUSY, is told as a failure. An
        // outage or a rate limit still gives a status.
        if (c.status.is_null()) EXPECT_EQ(fails("auth_status"), (Json{{"code", "E_SERVER"}, {"detail", "down"}}));
        else EXPECT_EQ(ok("auth_status"), status);
        EXPECT_EQ(stored_tokens().is_object(), c.tokens_kept);
    }

    // A refused renewal signs out as well.
    cloud().post_control("tokens/expire");
    cloud().post_control("tokens/revoke-refresh");
    EXPECT_EQ(ok("auth_status"), kSignedOut);
    EXPECT_TRUE(stored_tokens().is_null());
}

// Only a refusal of the refresh token ends the sign-in; trouble at the service while renewing
// leaves it standing, as when the service cannot be reached.
TEST_F(AuthTest, StatusAfterAFailedRenewal) {
    struct Case {
        const char* name;
        Json rule;  // injected on the refresh route
        int refresh_status;
        bool signed_in;
    };
    // The HTTP status alone does not decide. A 400 with the service's JSON error ends the sign-in,
    // while a 400 with an HTML page keeps it; a 403 ends it with the code E_AUTH and keeps it with
    // only a message.
    const Case cases[] = {
        {"refresh token refused (401)", {{"status", 401}, {"body", {{"code", "E_AUTH"}}}}, 401, false},
        {"refresh token refused (400)",
         {{"status", 400}, {"body", {{"code", "E_PARAM"}, {"message", "bad refresh token"}}}},
         400,
         false},
        {"refused by the service's code alone (403)", {{"status", 403}, {"body", {{"code", "E_AUTH"}}}}, 403, false},
        {"refused by the service's code, its message null (403)",
         {{"status", 403}, {"body", {{"code", "E_AUTH"}, {"message", nullptr}}}},
         403,
         false},
        {"a gateway's message alone (403)", {{"status", 403}, {"body", {{"message", "Forbidden"}}}}, 403, true},
        {"a proxy's page in the service's place (400)",
         {{"status", 400}, {"raw", "<html><body>Bad Request</body></html>"}, {"content_type", "text/html"}},
         400,
         true},
        {"service unavailable (503)", {{"status", 503}, {"body", {{"message", "down"}}}}, 503, true},
        {"asked too often (429)", {{"status", 429}, {"body", {{"code", "E_RATE_LIMIT"}}}}, 429, true},
        {"connection lost", {{"drop", true}}, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        secure::clear_tokens();
        cloud().post_control("reset");
        const std::string id = sign_up();
        const Json before = stored_tokens();
        // Makes the coming GET /v1/me answer 401, which is what starts the renewal.
        cloud().post_control("tokens/expire");
        Json rule = c.rule;
        rule["path"] = "/v1/auth/refresh";
        inject(rule);
        mark_journal();
        EXPECT_EQ(ok("auth_status"), c.signed_in ? details_unknown(sign_in_at(cloud(), id)) : kSignedOut);
        // Exactly these two requests: after a failed renewal the account is not asked again and
        // the renewal is not repeated. The journal shows a dropped connection as status 0, so that
        // row expects 0.
        EXPECT_EQ(requests(), (std::vector<std::string>{"GET /api/v1/me 401", "POST /api/v1/auth/refresh " +
                                                                                  std::to_string(c.refresh_status)}));
        // A sign-in that stands keeps the same pair, not merely some pair.
        EXPECT_EQ(stored_tokens(), c.signed_in ? before : Json());
    }
}

// A pair goes only to the service that issued it: after the address changes, neither of its
// tokens reaches the new one, and the pair ends as a refused renewal would end it.
TEST_F(AuthTest, APairIsSentOnlyToItsOwnService) {
    test_support::DevcloudProcess elsewhere;
    struct Case {
        const char* command;
        Json outcome;  // the result, or the {"code","detail"} of a failure
        bool fails;
    };
    const Case cases[] = {
        {"auth_status", kSignedOut, false},
        {"auth_logout", nullptr, false},
        {"orders_list",
         {{"code", "E_AUTH_EXPIRED"}, {"detail", "signed in at another cloud service address, login again"}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        secure::clear_tokens();
        cloud().post_control("reset");
        settings::set(*states.app->pool, "server_base_url", cloud().base_url());
        sign_up();
        // Switched only after the sign-up, so the stored pair belongs to the first service while
        // commands go to the second.
        settings::set(*states.app->pool, "server_base_url", elsewhere.base_url());
        // Read before the command runs, because the command may drop the pair.
        const Json refresh = stored_tokens()["refresh"];
        EXPECT_EQ(c.fails ? fails(c.command) : ok(c.command), c.outcome);
        // Asked without a token, if at all; the refresh token never goes there.
        for (const auto& e : elsewhere.journal()) {
            EXPECT_TRUE(e["token"].is_null()) << e.dump();
            // Searches the body as text, so the token would be found under whatever key it was
            // sent.
            EXPECT_EQ(e["body"].dump().find(refresh.get<std::string>()), std::string::npos) << e.dump();
        }
    }
}

// The account's status asked while the sign-in changes, its question then refused: the status told
// is that of the sign-in stored by then, which stays.
TEST_F(AuthTest, StatusAcrossAChangeOfSignIn) {
    const Json bea = {{"email", "bea@example.com"}, {"password", "secret-pass-2"}};
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        Json status;
    };
    const Case cases[] = {
        {"signed in as Bea", [&] { ok("auth_login", bea); }, "bea@example.com"},
        {"signed out", [&] { ok("auth_logout"); }, kSignedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        secure::clear_tokens();
        cloud().post_control("reset");
        cloud().post_control("users", bea);
        sign_up();
        // Holds Ann's request open at the service until the release, then answers it with a 401.
        // That leaves a gap in which the sign-in can change while her question is still out.
        inject(
            {{"method", "GET"}, {"path", "/v1/me"}, {"hold", true}, {"status", 401}, {"body", {{"code", "E_AUTH"}}}});
        // Runs on its own thread because the call blocks while the reply is held; the outcome is
        // checked back on this one.
        auto status = std::async(std::launch::async, [&] { return dispatcher->run("auth_status", Json::object()); });
        // Without this wait the sign-in could change before the request had left, and the status
        // would simply be asked with the new pair.
        wait_until_rules_taken();
        c.meanwhile();
        cloud().post_control("release");
        const Outcome outcome = status.get();
        ASSERT_EQ(outcome.kind, Outcome::Kind::Resolved) << outcome.body;
        const Json told = Json::parse(outcome.body);
        // A text stands for the email of the account expected, and an object is the whole status.
        // The same distinction tells below whether a pair must remain.
        if (c.status.is_string()) EXPECT_EQ(told["email"], c.status);
        else EXPECT_EQ(told, c.status);
        EXPECT_EQ(stored_tokens().is_object(), c.status.is_string()) << "the new sign-in stays";
    }
}

// At another address than the pair's service nobody is signed in, however that address would
// answer: it is not asked, the pair stays its own service's, and back there the director is
// signed in again, the MCP server started there wanting nothing.
TEST_F(AuthTest, AtAnotherAddressNobodyIsSignedIn) {
    test_support::DevcloudProcess elsewhere;
    struct Case {
        const char* name;
        Json rule;       // the other stand-in's answer to GET /v1/me; null: its own (a 401)
        bool reachable;  // false: an address nobody listens on
    };
    const Case cases[] = {
        {"unreachable", nullptr, false},
        {"unavailable (503)", {{"status", 503}, {"body", {{"message", "down"}}}}, true},
        {"asked too often (429)", {{"status", 429}, {"body", {{"code", "E_RATE_LIMIT"}}}}, true},
        {"answered (200)", {{"status", 200}, {"body", {{"email", "eve@example.com"}, {"credits_balance", 7}}}}, true},
        {"refused (401)", nullptr, true},
        {"refused (403)", {{"status", 403}, {"body", {{"code", "E_AUTH"}, {"message", "no"}}}}, true},
    };
    // Signed up once for all the rounds, so each round has to leave Ann's pair usable for the
    // next.
    signed_up_beside(elsewhere);
    // The full status at the first service, which each round must get back unchanged after
    // returning.
    const Json home = ok("auth_status");
    ASSERT_EQ(home["email"], "ann@example.com");
    test_support::put_built_mcp_on_path();
    // Started while the first address is set and left running through every change of address, so
    // its needs can be checked after each return.
    ok("mcp_start", {{"port", test_support::free_port()}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        elsewhere.post_control("reset");
        const Json pair = stored_tokens();
        if (!c.rule.is_null()) {
            Json rule = c.rule;
            rule["method"] = "GET";
            rule["path"] = "/v1/me";
            elsewhere.post_control("inject", rule);
        }
        const std::string address = c.reachable
                                        ? elsewhere.base_url()
                                        : "http://127.0.0.1:" + std::to_string(test_support::free_port()) + "/api";
        settings::set(*states.app->pool, "server_base_url", address);

        EXPECT_EQ(ok("auth_status"), kSignedOut);
        // An address nobody listens on has no journal, so there the check rests on the result and
        // the kept pair.
        if (c.reachable) EXPECT_EQ(elsewhere.journal(), Json::array()) << "nothing asked there";
        EXPECT_EQ(stored_tokens(), pair) << "the first service's pair stays";

        // The address alone is set back, with no new login, so the status below can only come from
        // the pair that was kept.
        settings::set(*states.app->pool, "server_base_url", cloud().base_url());
        EXPECT_EQ(ok("auth_status"), home) << "signed in again at the first service";
        EXPECT_EQ(ok("mcp_status")["needs"], nullptr);
    }
    ok("mcp_stop");
}

// A pair stored by an earlier build, without its service, belongs to the address set when this
// build first reads it: after a change of address neither of its tokens reaches the new one, and
// back on the first service it is still signed in.
TEST_F(AuthTest, APairStoredWithoutItsServiceStaysWithTheAddressFirstSet) {
    test_support::DevcloudProcess elsewhere;
    struct Case {
        const char* name;
        std::function<void()> first_read;
    };
    // Three ways for the pair to be read first. All run while the first address is still set,
    // which is what ties the pair to that service.
    const Case cases[] = {
        {"first read at start-up", [&] { restart(); }},
        {"first read by the account status", [&] { ok("auth_status"); }},
        {"first read by a request", [&] { ok("orders_list"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signed_up_beside(elsewhere);
        // Takes the pair just issued and strips its service and account before saving it again, so
        // the tokens are valid but nothing says where they came from.
        secure::Tokens earlier = *secure::load_tokens();
        earlier.service.clear();
        earlier.account = {};
        secure::save_tokens(earlier);
        c.first_read();

        settings::set(*states.app->pool, "server_base_url", elsewhere.base_url());
        EXPECT_EQ(ok("auth_status"), kSignedOut) << "not signed in there";
        // Unlike the status, this command does send a request to the new address, but without a
        // token, and the refusal comes back as an expired sign-in.
        EXPECT_EQ(fails("orders_list")["code"], "E_AUTH_EXPIRED") << "a request there asks for a sign-in there";
        // Guards the loop below, which would pass on an empty journal without checking anything.
        ASSERT_FALSE(elsewhere.journal().empty()) << "asked there";
        for (const auto& e : elsewhere.journal()) {
            EXPECT_TRUE(e["token"].is_null()) << e.dump();
            EXPECT_EQ(e["body"].dump().find(earlier.refresh), std::string::npos) << e.dump();
        }
        settings::set(*states.app->pool, "server_base_url", cloud().base_url());
        EXPECT_EQ(ok("auth_status")["email"], "ann@example.com") << "still signed in at the first service";
        // The stored pair now names its service, though it was saved without one.
        EXPECT_TRUE(secure::belongs_to(*secure::load_tokens(), cloud().base_url()));
    }
}

TEST_F(AuthTest, PasswordReset) {
    sign_up("dan@example.com", "old-password");
    secure::clear_tokens();
    EXPECT_TRUE(ok("auth_forgot", {{"email", "dan@example.com"}}).is_null());
    // An unknown address gets the same empty result as a known one; only the outbox, with a single
    // mail for the two requests, shows the difference.
    EXPECT_TRUE(ok("auth_forgot", {{"email", "nobody@example.com"}}).is_null());
    const Json mails = cloud().get_control("outbox")["mails"];
    ASSERT_EQ(mails.size(), 1u);
    const std::string code = mails[0]["code"];

    // A wrong code is tried first, and the right one must still work after it.
    const Json wrong =
        fails("auth_reset", {{"email", "dan@example.com"}, {"code", "000000"}, {"newPassword", "new-password"}});
    EXPECT_EQ(wrong["code"], "E_PARAM");
    mark_journal();
    EXPECT_TRUE(
        ok("auth_reset", {{"email", "dan@example.com"}, {"code", code}, {"newPassword", "new-password"}}).is_null());
    // The command's newPassword goes out as new_password, and the body holds nothing beyond these
    // three fields.
    EXPECT_EQ(entries()[0]["body"],
              (Json{{"code", code}, {"email", "dan@example.com"}, {"new_password", "new-password"}}));
    // The reset replaces the password: the old one is refused from then on and the new one signs
    // in.
    EXPECT_EQ(fails("auth_login", {{"email", "dan@example.com"}, {"password", "old-password"}})["code"], "E_AUTH");
    ok("auth_login", {{"email", "dan@example.com"}, {"password", "new-password"}});
}

TEST_F(AuthTest, DeviceIdentity) {
    settings::set(*states.app->pool, "device_id", "");
    {
        // The braces limit the change to the sign-up, so HOSTNAME has its former value again
        // before the next step.
        EnvVar host("HOSTNAME", "");
        sign_up();
    }
    const Json first = cloud().journal().back()["body"];
    EXPECT_EQ(first["device_name"], " (linux)") << "an empty HOSTNAME stays empty";
    const std::string id = first["device_fingerprint"];
    EXPECT_EQ(id.size(), 36u) << "the empty stored id is replaced";
    EXPECT_EQ(settings::get(*states.app->pool, "device_id"), id);

    {
        // Unset this time, not empty, so the device name has to come from the system's own host
        // name.
        EnvVar host("HOSTNAME", nullptr);
        ok("auth_login", {{"email", "ann@example.com"}, {"password", "secret-pass-1"}});
    }
    const Json second = cloud().journal().back()["body"];
    EXPECT_EQ(second["device_fingerprint"], id) << "the id is kept";
    const auto hostname = test_support::run_command({"hostname"});
    ASSERT_EQ(hostname.exit_code, 0);
    // The command's output ends in a line break that the device name lacks, so the end is trimmed
    // before comparing.
    std::string host = hostname.output;
    while (!host.empty() && (host.back() == '\n' || host.back() == ' ')) host.pop_back();
    EXPECT_EQ(second["device_name"], host + " (linux)");
}

// Malformed arguments are turned away before the command runs, with a message that names the
// argument and the command. Missing keys and wrong types are both covered, and the texts are
// compared exactly.
TEST_F(AuthTest, ArgumentsAreChecked) {
    EXPECT_EQ(rejected("auth_login", {{"email", "a@x"}}),
              "invalid args `password` for command `auth_login`: command auth_login missing required key password");
    EXPECT_EQ(rejected("auth_register", {{"email", "a@x"}, {"password", "12345678"}, {"nickname", 5}}),
              "invalid args `nickname` for command `auth_register`: invalid type: integer `5`, expected a string");
    EXPECT_EQ(
        rejected("auth_reset", {{"email", "a@x"}, {"code", "123456"}}),
        "invalid args `newPassword` for command `auth_reset`: command auth_reset missing required key newPassword");
    // Nobody signs up in this test, so an empty journal proves that none of the rejected calls
    // reached the service.
    EXPECT_TRUE(cloud().journal().empty());
}

}  // namespace velmora
