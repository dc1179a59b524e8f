// What the service holds survives a restart of the stand-in (the app may outlive it, and the
// recovery tests restart it under a running app).
#include "api_client.h"

#include <fstream>
#include <gtest/gtest.h>

namespace velmora {

namespace {

using devcloud_test::Api;
using devcloud_test::Reply;
using nlohmann::json;

TEST(DevcloudPersistence, RecordsAndFilesSurviveARestart) {
    test_support::DevcloudProcess dc;
    Api api(dc);
    Reply reg = api.post(
        "/v1/auth/register",
        {{"email", "keep@x.cn"}, {"password", "longpassword"}, {"device_fingerprint", "d"}, {"device_name", "h"}});
    const std::string access = reg.body["tokens"]["access_token"];
    const std::string refresh = reg.body["tokens"]["refresh_token"];
    dc.post_control("credits", {{"email", "keep@x.cn"}, {"set", 10000}});

    const std::string upload_url =
        api.post("/v1/upload", {{"data_base64", "aGVsbG8="}, {"filename", "a.txt"}}, access).body["url"];
    dc.post_control("jobs/config", {{"timing", "polls"}, {"polls", 1}});
    const std::string pending_job =
        api.post("/v1/ai/jobs", devcloud_test::job_body("image", "after restart", 0, "", 2), access).body["id"];
    ASSERT_EQ(
        api.post("/v1/orders", {{"credits", 1000}, {"pay_provider", "wechat"}, {"type", "credits"}}, access).status,
        200);
    ASSERT_EQ(
        api.post("/v1/ai/voice/clone", {{"audio_base64", "aGVsbG8="}, {"audio_format", "wav"}, {"name", "v"}}, access)
            .status,
        200);
    ASSERT_EQ(api.post("/v1/events", {{"events", json::array({{{"type", "project.create"}}})}}, access).status, 200);
    const int64_t credits = api.credits(access);

    dc.restart();

    // Same tokens, same balance, same records; the job posted before the restart still finishes.
    EXPECT_EQ(api.credits(access), credits);
    EXPECT_EQ(api.post("/v1/auth/refresh", {{"refresh_token", refresh}}).status, 200);
    EXPECT_EQ(api.get(upload_url).raw, "hello");
    Reply job = api.get("/v1/ai/jobs/" + pending_job, access);
    EXPECT_EQ(job.body["status"], "succeeded");
    EXPECT_EQ(job.body["result"]["image_urls"].size(), 2u);
    EXPECT_EQ(api.get("/v1/orders", access).body["items"].size(), 1u);
    EXPECT_EQ(api.get("/v1/ai/voices", access).body["cloned"].size(), 1u);
    EXPECT_EQ(api.get("/v1/ai/usage/summary?days=30", access).body["total_calls"], 2);  // clone + image job
    EXPECT_EQ(dc.get_control("events")["events"].size(), 1u);
    // Counters continue rather than reuse ids.
    EXPECT_EQ(api.post("/v1/ai/jobs", devcloud_test::job_body("image", "next", 0, "", 1), access).body["id"],
              "job_0002");

    // Tokens are stored hashed, never in the clear.
    std::ifstream state(dc.data_dir() / "state.json");
    const std::string text((std::istreambuf_iterator<char>(state)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find(access), std::string::npos);
    EXPECT_EQ(text.find(refresh), std::string::npos);
    EXPECT_EQ(text.find("longpassword"), std::string::npos);
}

// The service keeps a shortened copy of each job's request; a copy cut inside a character
// would make that and every later write of its state fail, signing in included.
TEST(DevcloudPersistence, ALongChinesePromptLeavesTheServiceWritable) {
    test_support::DevcloudProcess dc;
    Api api(dc);
    const std::string token = api.sign_in("long@x.cn");
    std::string prompt;
    for (int i = 0; i < 2000; ++i) prompt += "镜";
    json body = devcloud_test::job_body("image", prompt, 0, "", 1);
    body["client_task_id"] = "task-long";
    const Reply job = api.post("/v1/ai/jobs", body, token);
    ASSERT_EQ(job.status, 200) << job.raw;

    EXPECT_NO_THROW(api.sign_in("after@x.cn"));
    dc.restart();
    EXPECT_NO_THROW(api.sign_in("after-restart@x.cn"));
    EXPECT_EQ(api.get("/v1/ai/jobs/" + job.body["id"].get<std::string>(), token).body["status"], "succeeded");
}

TEST(DevcloudPersistence, ResetEmptiesTheService) {
    test_support::DevcloudProcess dc;
    Api api(dc);
    const std::string token = api.sign_in("gone@x.cn");
    const std::string url =
        api.post("/v1/upload", {{"data_base64", "aGVsbG8="}, {"filename", "a.txt"}}, token).body["url"];
    dc.post_control("reset");
    EXPECT_EQ(api.get("/v1/me", token).status, 401);
    EXPECT_EQ(api.get(url).status, 404);
    EXPECT_EQ(dc.journal().size(), 2u);  // only the two requests since the reset
}

}  // namespace

}  // namespace velmora
