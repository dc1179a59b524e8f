// A charged request whose answer was lost after it left (a gateway's 504 or 502 after passing it
// on, an HTML 400 not the service's own, a connection closed with no answer) may have been done:
// the agent is told the service may have accepted it and may charge it, and that calling again
// posts it again. A failure known to come before the service took anything keeps its words.
#include "mcp_cloud_fixture.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace velmora::mcp_test {
namespace {

using nlohmann::json;

const std::string kMayBeCharged = "may charge it, and calling the tool again posts it again and may charge again";

class LostAnswersTest : public McpCloudTest {
protected:
    int credits() const { return cloud.post_control("users", {{"email", "agent@example.com"}})["credits_balance"]; }
};

TEST_F(LostAnswersTest, AnAnswerLostAfterThePostLeftSaysItMayBeCharged) {
    struct Case {
        std::string name;
        json rule;  // the route does its work first, then this answers in its place
        std::string tool;
        json arguments;
        std::string told;
    };
    const json job = {{"prompt", "a kite over dunes"}};
    const json voices = json::parse(result_texts(client->call_tool("list_voices", json::object())).at(0));
    const json speech = {{"text", "hello there"}, {"voice_type", voices["presets"][0]["id"]}};
    const std::vector<Case> cases = {
        {"a gateway's 504",
         {{"path", "/v1/ai/jobs"}, {"status", 504}, {"raw", "Gateway Timeout"}},
         "generate_image",
         job,
         "E_SERVER: the service answered HTTP 504; its answer was lost after the request left: the service may "
         "have accepted the job and "},
        {"a gateway's 502",
         {{"path", "/v1/ai/jobs"}, {"status", 502}, {"raw", "Bad Gateway"}},
         "generate_video",
         job,
         "E_SERVER: the service answered HTTP 502; its answer was lost after the request left: the service may "
         "have accepted the job and "},
        {"an HTML 400 not the service's own",
         {{"path", "/v1/ai/jobs"},
          {"status", 400},
          {"raw", "<html><body>Bad Request</body></html>"},
          {"content_type", "text/html"}},
         "generate_image",
         job,
         "E_SERVER: the service answered HTTP 400; its answer was lost after the request left: the service may "
         "have accepted the job and "},
        {"a connection closed with no answer",
         {{"path", "/v1/ai/jobs"}, {"drop", true}},
         "generate_image",
         job,
         "E_NETWORK: "},
        {"speech answered by a gateway's 504",
         {{"path", "/v1/ai/tts"}, {"status", 504}, {"raw", "Gateway Timeout"}},
         "synthesize_speech",
         speech,
         "E_SERVER: the service answered HTTP 504; its answer was lost after the request left: the service may "
         "have spoken the text and "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json rule = c.rule;
        rule.update({{"method", "POST"}, {"after_route", true}});
        cloud.post_control("inject", rule);
        const int before = credits();
        const json result = sdk_call_tool(c.tool, c.arguments);
        EXPECT_EQ(result["isError"], true) << result.dump();
        const std::string text = result_texts(result).at(0);
        EXPECT_TRUE(text.starts_with(c.told)) << text;
        EXPECT_NE(text.find(kMayBeCharged), std::string::npos) << text;
        EXPECT_LT(credits(), before) << "what it says is so: the service did the work and charged it";
    }
    EXPECT_EQ(cloud.get_control("jobs")["items"].size(), 4u) << "each job post was made and charged";
}

// Refused by the service itself, or refused a connection: nothing was taken, and the agent is
// told nothing of a charge.
TEST_F(LostAnswersTest, AFailureBeforeTheServiceTookThePostKeepsItsWords) {
    // A port bound and never listened on refuses every connection.
    const int closed = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(closed, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::getsockname(closed, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string refusing = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/api";

    struct Case {
        std::string name;
        std::string base_url;
        json rule;
        std::string told;
    };
    const std::vector<Case> cases = {
        {"the service's own refusal",
         cloud.base_url(),
         {{"method", "POST"},
          {"path", "/v1/ai/jobs"},
          {"status", 400},
          {"body", {{"code", "E_CONTENT_BLOCKED"}, {"message", "the prompt was refused"}}}},
         "E_CONTENT_BLOCKED: the prompt was refused"},
        {"a refused connection", refusing, json(), "E_NETWORK: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.rule.is_null()) cloud.post_control("inject", c.rule);
        start_mcp_at(c.base_url, token);
        const json result = sdk_call_tool("generate_image", {{"prompt", "a kite over dunes"}});
        EXPECT_EQ(result["isError"], true) << result.dump();
        const std::string text = result_texts(result).at(0);
        EXPECT_TRUE(text.starts_with(c.told)) << text;
        EXPECT_EQ(text.find("may charge"), std::string::npos) << text;
    }
    EXPECT_TRUE(cloud.get_control("jobs")["items"].empty());
    ::close(closed);
}

}  // namespace
}  // namespace velmora::mcp_test
