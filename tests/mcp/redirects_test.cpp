// The server follows no redirect on its calls to the service: one could take the prompt, or the
// request's token, to another host, whose answer would then be told as the service's. The
// redirect is a failure that says so, and nothing reaches the host it points to.
#include "mcp_cloud_fixture.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>

namespace velmora::mcp_test {
namespace {

using nlohmann::json;

// An address in front of the service that answers every request with a redirect to the same
// path at `target` (the stand-in, here the other host).
class RedirectingFront {
public:
    RedirectingFront(int status, std::string target) {
        const auto redirect = [status, target](const httplib::Request& req, httplib::Response& res) {
            res.status = status;
            res.set_header("Location", target + req.path);
        };
        server_.Get(".*", redirect);
        server_.Post(".*", redirect);
        port_ = server_.bind_to_any_port("127.0.0.1");
        serving_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~RedirectingFront() {
        server_.stop();
        serving_.join();
    }
    std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api"; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread serving_;
};

class RedirectsTest : public McpCloudTest {};

TEST_F(RedirectsTest, ARedirectIsAFailureThatSaysSoAndReachesNothing) {
    const std::string job = "job_000042";
    struct Case {
        int status;
        std::string tool;
        json arguments;
        std::string path;  // of the request redirected
    };
    const std::vector<Case> cases = {
        {307, "generate_image", {{"prompt", "a kite over a border"}}, "/api/v1/ai/jobs"},
        {308, "generate_video", {{"prompt", "a kite over a border"}}, "/api/v1/ai/jobs"},
        {302, "get_job", {{"job_id", job}}, "/api/v1/ai/jobs/" + job},
        {301, "list_voices", json::object(), "/api/v1/ai/voices"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " to " + c.tool);
        const RedirectingFront front(c.status, cloud.origin());
        start_mcp_at(front.base_url(), token);
        cloud.post_control("journal/clear");
        const json result = sdk_call_tool(c.tool, c.arguments);
        EXPECT_TRUE(failed_with(result, "E_SERVER",
                                "answered HTTP " + std::to_string(c.status) + ", a redirect to " + cloud.origin() +
                                    c.path + ", which is never followed"));
        EXPECT_EQ(cloud.journal(), json::array()) << "a request reached the host the redirect points to";
    }
    EXPECT_EQ(cloud.get_control("jobs")["items"], json::array()) << "no job was posted";
}

}  // namespace
}  // namespace velmora::mcp_test
