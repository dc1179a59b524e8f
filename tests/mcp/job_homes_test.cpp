// A job belongs to the service and account that posted it. The server notes each job it posts, so
// that a call ending after a change of Velmora's address names where its job stays, and get_job,
// after a restart against another service or under another account, never reads another's job
// of the same id: it says where the job is. A job the server did not post is asked as ever.
#include "workbench_end.h"

#include <future>
#include <gtest/gtest.h>
#include <httplib.h>

namespace velmora::mcp_test {
namespace {

using nlohmann::json;

class JobHomesTest : public WorkbenchChannelTest {
protected:
    // Posts an image job at `service` outside the server, as another program of the account would;
    // returns its id.
    static std::string post_outside(const test_support::DevcloudProcess& service, const std::string& bearer) {
        httplib::Client http("127.0.0.1", service.port());
        const json body = {{"client_task_id", "outside"},
                           {"duration_s", 0},
                           {"first_frame", ""},
                           {"kind", "image"},
                           {"model", ""},
                           {"n", 1},
                           {"prompt", "a paper boat"},
                           {"quality", ""},
                           {"ratio", ""},
                           {"ref_images", json::array()},
                           {"resolution", ""}};
        const auto res =
            http.Post("/api/v1/ai/jobs", {{"Authorization", "Bearer " + bearer}}, body.dump(), "application/json");
        if (!res || res->status != 200) throw std::runtime_error("the job could not be posted outside the server");
        return json::parse(res->body)["id"];
    }
};

TEST_F(JobHomesTest, ACallEndedByAChangeOfAddressNamesTheJobsServiceAndAccount) {
    auto answer = std::async(std::launch::async, [this] {
        return sdk_call_tool("generate_video", {{"prompt", "a lantern on a lake [[manual]]"}});
    });
    const std::string job = posted_job();
    workbench->send("other-service");
    EXPECT_TRUE(failed_with(answer.get(), "E_AUTH",
                            "job " + job + " stays at the service " + cloud.base_url() +
                                " (already paid for) with the account agent@example.com: read it with get_job"));
}

TEST_F(JobHomesTest, GetJobAsksOnlyTheServiceAndAccountThatPostedTheJob) {
    ASSERT_EQ(client->call_tool("generate_image", {{"prompt", "a red kite"}})["isError"], false);
    const std::string job = posted_job();

    // A second service, where another program posts a job of the same id, and another.
    test_support::DevcloudProcess second;
    const std::string theirs = second.post_control(
        "users",
        {{"email", "third@example.com"}, {"password", "secret-pass"}, {"tokens", true}})["tokens"]["access_token"];
    second.post_control("credits", {{"email", "third@example.com"}, {"set", 10000}});
    ASSERT_EQ(post_outside(second, theirs), job) << "the second service gives the same id";
    const std::string elsewhere = post_outside(second, theirs);
    const std::string other = register_account("other@example.com");

    struct Case {
        std::string name;
        const test_support::DevcloudProcess& service;  // the server's, after a restart
        std::string bearer;
        std::string id;
        std::string code;  // "" for the job's state
        std::string told;
        bool asked;  // whether the service the server now serves was asked for the job
    };
    const std::vector<Case> cases = {
        {"another service's job of the same id", second, theirs, job, "E_OTHER_SERVICE",
         "job " + job + " was posted at the service " + cloud.base_url() +
             " with the account agent@example.com, not at " + second.base_url(),
         false},
        {"a job the server did not post", second, theirs, elsewhere, "", "", true},
        {"its service under another account", cloud, other, job, "E_OTHER_ACCOUNT",
         "job " + job + " was posted at the service " + cloud.base_url() +
             " with the account agent@example.com, and Velmora is signed in to other@example.com",
         true},
        {"its service and account", cloud, token, job, "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start_mcp_at(c.service.base_url(), c.bearer);
        c.service.post_control("journal/clear");
        const json result = sdk_call_tool("get_job", {{"job_id", c.id}});
        if (c.code.empty()) {
            ASSERT_EQ(result["isError"], false) << result.dump();
            EXPECT_EQ(json::parse(result_texts(result).at(0))["id"], c.id);
        } else {
            EXPECT_TRUE(failed_with(result, c.code, c.told));
        }
        size_t asked = 0;
        for (const auto& e : c.service.journal()) asked += e["route"] == "/api/v1/ai/jobs/" + c.id;
        EXPECT_EQ(asked > 0, c.asked);
    }
}

}  // namespace
}  // namespace velmora::mcp_test
