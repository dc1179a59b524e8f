// Injected faults, the request journal, and the routes that exist only with test controls.
#include "api_client.h"

#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace velmora {

namespace {

using devcloud_test::Api;
using devcloud_test::Reply;
using nlohmann::json;

// Each test plays two parts against one service process: dc posts rules and reads back records
// through the control routes, while api sends the ordinary requests whose answers are checked. A
// rule has to be posted before the request it should catch, and unless it names a count it serves
// a single request. Tests that need proof of what happened inside the service read the rule list,
// the journal or the credit balance afterwards. The last test stands apart from the fixture
// because it needs a process started with the controls off.
class FaultsTest : public ::testing::Test {
protected:
    // Members are built in declaration order: api takes dc, and token comes from a request sent
    // through api. Reordering them would use a member before it exists.
    test_support::DevcloudProcess dc;
    Api api{dc};
    std::string token = api.sign_in("f@x.cn");
};

TEST_F(FaultsTest, InjectedAnswersReplaceTheRouteForTheNextRequestsOnly) {
    // A transport error means no HTTP answer arrived, so that case expects status 0 and an empty
    // body.
    struct Case {
        const char* what;
        json rule;
        bool transport_error;
        int status;
        std::string raw;
    } cases[] = {
        {"status with JSON",
         {{"status", 500}, {"body", {{"code", "E_QUOTA"}, {"message", "m"}}}},
         false,
         500,
         R"({"code":"E_QUOTA","message":"m"})"},
        {"raw non-JSON", {{"status", 503}, {"raw", "<html>down</html>"}}, false, 503, "<html>down</html>"},
        {"empty 200", {{"empty", true}}, false, 200, ""},
        {"dropped connection", {{"drop", true}}, true, 0, ""},
    };
    for (const auto& c : cases) {
        // The table is walked as const, so each rule is copied before the members common to the
        // cases are added.
        json rule = c.rule;
        rule["method"] = "GET";
        rule["path"] = "/v1/me";  // without the prefix; matches /api/v1/me
        // Requests one and two get the injected answer and the third reaches the route. This also
        // leaves no rule behind to disturb the next case.
        rule["times"] = 2;
        dc.post_control("inject", rule);
        for (int i = 0; i < 2; ++i) {
            Reply r = api.get("/v1/me", token);
            EXPECT_EQ(r.transport_error, c.transport_error) << c.what;
            EXPECT_EQ(r.status, c.status) << c.what;
            EXPECT_EQ(r.raw, c.raw) << c.what;
        }
        EXPECT_EQ(api.get("/v1/me", token).status, 200) << c.what << ": used up after two";
    }
}

TEST_F(FaultsTest, InjectionsCoverEveryRouteIncludingAnonAndMedia) {
    dc.post_control("inject", {{"rules", json::array({
                                             {{"method", "POST"}, {"path", "/api/v1/auth/refresh"}, {"status", 401}},
                                             {{"path", "/healthz"}, {"status", 200}, {"body", {{"ok", false}}}},
                                             {{"path", "/media/*"}, {"status", 404}, {"raw", "gone"}},
                                             {{"path", "/v1/ai/usage/summary?days=7"}, {"drop", true}},
                                         })}});
    EXPECT_EQ(api.post("/v1/auth/refresh", {{"refresh_token", "x"}}).status, 401);
    EXPECT_EQ(api.get("/healthz").body, json({{"ok", false}}));
    EXPECT_EQ(api.get("/media/anything.mp4").raw, "gone");
    // This request must neither match the days=7 rule nor use it up, or the next line would get
    // the route's answer instead of a dropped connection.
    EXPECT_EQ(api.get("/v1/ai/usage/summary?days=30", token).status, 200);  // query differs
    EXPECT_TRUE(api.get("/v1/ai/usage/summary?days=7", token).transport_error);
    // An empty list proves that the four rules were each consumed by one request, so none of the
    // answers above came from the routes themselves.
    EXPECT_EQ(dc.get_control("inject")["rules"], json::array());
}

// A download broken off half way: the head and the first bytes arrive, then the connection ends.
TEST_F(FaultsTest, ACutAnswerEndsItsDownloadHalfWay) {
    // The uploaded text is "hello, world", 12 bytes long, so a cut after 5 leaves exactly "hello".
    const std::string url =
        api.post("/v1/upload", {{"data_base64", "aGVsbG8sIHdvcmxk"}, {"filename", "a.txt"}}, token).body["url"];
    dc.post_control("inject", {{"path", "/files/*"}, {"cut_after", 5}});
    // httplib is used directly because its content receiver hands over bytes as they arrive; the
    // part received before the break would otherwise be hard to observe.
    httplib::Client client(dc.origin());
    std::string received;
    // The upload URL is absolute but the client already holds the origin, so only the path is
    // passed. The receiver must return true: false would cancel the download from this side and
    // make the result fail for the wrong reason.
    const auto cut = client.Get(url.substr(dc.origin().size()), [&](const char* data, size_t n) {
        received.append(data, n);
        return true;
    });
    EXPECT_FALSE(cut);
    EXPECT_EQ(received, "hello");
    // The rule was used up by the broken download, so the same file now arrives whole.
    EXPECT_EQ(api.get(url).raw, "hello, world");
    // A negative cut is refused when the rule is posted, which post_control reports by throwing.
    EXPECT_THROW(dc.post_control("inject", {{"path", "/files/*"}, {"cut_after", -1}}), std::runtime_error);
}

// A gateway that passed the request on and lost its answer: the route did its work (the job is
// made and charged), and the client gets the rule's answer or a closed connection instead.
TEST_F(FaultsTest, AnAnswerAfterTheRouteReplacesWhatItSaidAndKeepsWhatItDid) {
    // Members that do not matter here are sent empty rather than left out, since a job body with a
    // missing member is refused with 400.
    const json job = {{"client_task_id", "t"}, {"duration_s", 0},
                      {"first_frame", ""},     {"kind", "image"},
                      {"model", ""},           {"n", 1},
                      {"prompt", "a lake"},    {"quality", ""},
                      {"ratio", ""},           {"ref_images", json::array()},
                      {"resolution", "720p"}};
    struct Case {
        const char* what;
        json rule;
        bool transport_error;
        int status;
    } cases[] = {
        {"gateway time-out", {{"status", 504}, {"raw", "Gateway Timeout"}}, false, 504},
        {"closed connection", {{"drop", true}}, true, 0},
    };
    for (const auto& c : cases) {
        json rule = c.rule;
        rule["method"] = "POST";
        rule["path"] = "/v1/ai/jobs";
        // Without this the rule would answer in place of the route, no job would be made, and the
        // balance check below would fail.
        rule["after_route"] = true;
        // Read anew for each case, because the previous one has already charged the account. The
        // rule cannot catch the balance requests, as it matches only POSTs to the jobs path.
        const int64_t before = api.credits(token);
        dc.post_control("inject", rule);
        const Reply r = api.post("/v1/ai/jobs", job, token);
        EXPECT_EQ(r.transport_error, c.transport_error) << c.what;
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_LT(api.credits(token), before) << c.what << ": the job was made and charged";
    }
}

TEST_F(FaultsTest, ADelayHoldsTheAnswerThenTheRouteAnswers) {
    // A rule with only a delay carries no answer of its own, so the status and the email below
    // must come from the route.
    dc.post_control("inject", {{"path", "/v1/me"}, {"delay_ms", 400}});
    // The steady clock never steps back, so a change of system time cannot falsify the wait. Only
    // a lower bound is checked, since a busy machine may take longer.
    const auto start = std::chrono::steady_clock::now();
    Reply r = api.get("/v1/me", token);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body["email"], "f@x.cn");
    EXPECT_GE(waited, std::chrono::milliseconds(400));
}

// Overlap tests hold one request at the service while others run.
TEST_F(FaultsTest, AHeldRequestWaitsForTheRelease) {
    dc.post_control("inject", {{"method", "POST"}, {"path", "/v1/auth/refresh"}, {"hold", true}});
    // launch::async forces a separate thread. A deferred task would not start until get(), and
    // wait_for would then report deferred instead of timeout.
    auto held = std::async(std::launch::async, [&] { return api.post("/v1/auth/refresh", {{"refresh_token", "x"}}); });
    EXPECT_EQ(held.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(api.get("/v1/me", token).status, 200);  // other requests are served meanwhile
    // The rule is used up once the held request reached it; only then may the release come.
    for (int i = 0; i < 200 && !dc.get_control("inject")["rules"].empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above polls for at most about 2 s (200 rounds of 10 ms) before the release is sent.
    dc.post_control("release");
    ASSERT_EQ(held.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(held.get().body["code"], "E_AUTH");  // then the route answers
}

TEST_F(FaultsTest, ADroppedLlmReplyIsAConnectionFailure) {
    dc.post_control("llm/replies", {{"drop", true}});
    Reply r = api.post("/v1/ai/llm/complete",
                       {{"json_mode", false},
                        {"max_tokens", 10},
                        {"model", ""},
                        {"messages", json::array({{{"role", "user"}, {"content", "hi"}}})}},
                       token);
    EXPECT_TRUE(r.transport_error);
    // The figure is the account's full balance, so it has to follow any change to the credits a
    // signed-in test account starts with.
    EXPECT_EQ(api.credits(token), 100000);  // nothing charged for an unanswered call
}

TEST_F(FaultsTest, TheJournalRecordsRequestsWithTheirAnswers) {
    // The fixture has already signed in by now; clearing drops that request so that exactly three
    // entries remain to be counted.
    dc.post_control("journal/clear");
    api.post("/v1/events", {{"events", json::array({{{"type", "shot.delete"}, {"parent_id", nullptr}}})}}, token);
    api.get("/v1/ai/usage/summary?days=7", token);
    api.get("/v1/me", "bad");
    json entries = dc.journal();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]["method"], "POST");
    EXPECT_EQ(entries[0]["path"], "/api/v1/events");
    EXPECT_EQ(entries[0]["token"], token);
    EXPECT_EQ(entries[0]["body"]["events"][0]["type"], "shot.delete");
    EXPECT_EQ(entries[0]["status"], 200);
    // Entries keep the query string, while the counters below are keyed by method and bare path,
    // so calls that differ only in their query add up under one key.
    EXPECT_EQ(entries[1]["path"], "/api/v1/ai/usage/summary?days=7");
    EXPECT_EQ(entries[1]["response"]["days"], 7);
    EXPECT_EQ(entries[2]["status"], 401);
    EXPECT_EQ(entries[2]["response"]["code"], "E_AUTH");
    json counters = dc.get_control("journal")["counters"];
    // The request with the bad token counts too: counters record requests received, not requests
    // that succeeded.
    EXPECT_EQ(counters["GET /api/v1/me"], 1);
    EXPECT_EQ(counters["GET /api/v1/ai/usage/summary"], 1);
    // Posted events are kept for tests to read.
    json events = dc.get_control("events")["events"];
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["event"]["type"], "shot.delete");
}

// A POST without Content-Length has an empty body; it must not wait for bytes that never come.
TEST_F(FaultsTest, APostWithoutContentLengthIsAnsweredAtOnce) {
    // A raw socket lets the test write the request head byte for byte and leave out
    // Content-Length.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(dc.port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // If the service waited for a body, recv would give up after 2 s and the answer would stay
    // empty, so the test reports a failure instead of hanging.
    timeval tv{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // The blank line at the end completes the head, and nothing follows it.
    const std::string request =
        "POST /api/v1/orders/ord_0001/pay-mock HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Authorization: Bearer " +
        token + "\r\nConnection: close\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    // "Connection: close": the answer ends when the service closes.
    std::string answer;
    char buf[2048];
    // recv returns 0 when the service closes and -1 on time-out, and either ends the loop. The
    // buffer is not null-terminated, so the count is passed to append.
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<size_t>(n));
    ::close(fd);
    ASSERT_FALSE(answer.empty()) << "no answer within 2 s";
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 404")) << answer;  // the route ran: no such order
    EXPECT_NE(answer.find("E_NOT_FOUND"), std::string::npos) << answer;
}

TEST(DevcloudWithoutControls, ControlRoutesDoNotExist) {
    test_support::DevcloudProcess::Config config;
    // The setting is read when the process is started, so it must be changed before plain is
    // constructed.
    config.test_controls = false;
    test_support::DevcloudProcess plain(config);
    Api api(plain);
    // These go through api rather than post_control, which throws on a refusal and would hide the
    // status and code.
    for (const char* path : {"/__dev/reset", "/__dev/users", "/__dev/inject"}) {
        Reply r = api.post(path, json::object());
        EXPECT_EQ(r.status, 404) << path;
        EXPECT_EQ(r.body["code"], "E_NOT_FOUND") << path;
    }
    EXPECT_EQ(api.get("/__dev/journal").status, 404);
    // Without controls, jobs take one poll so the app's polling runs.
    Reply reg = api.post(
        "/v1/auth/register",
        {{"email", "n@x.cn"}, {"password", "longpassword"}, {"device_fingerprint", "d"}, {"device_name", "h"}});
    const std::string token = reg.body["tokens"]["access_token"];
    Reply job = api.post("/v1/ai/jobs", devcloud_test::job_body("image", "polled", 0, "", 1), token);
    EXPECT_EQ(job.body["status"], "queued");
    // The POST says queued and the first GET already says succeeded. With controls on, a job
    // finishes within the POST by default.
    EXPECT_EQ(api.get("/v1/ai/jobs/" + job.body["id"].get<std::string>(), token).body["status"], "succeeded");
    // Marker syntax means nothing without controls.
    Reply marked = api.post("/v1/ai/jobs", devcloud_test::job_body("image", "x [[http:500:E_X]]", 0, "", 1), token);
    // With controls on, a marker of this form makes the POST itself answer with the given status
    // and code.
    EXPECT_EQ(marked.status, 200);
}

}  // namespace

}  // namespace velmora
