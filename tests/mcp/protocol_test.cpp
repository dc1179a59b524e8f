// The Model Context Protocol over streamable HTTP: version negotiation, sessions, the tool
// listing and JSON-RPC errors.
#include "mcp_process.h"
#include "support/mcp_client.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>

namespace velmora::mcp_test {
namespace {

using nlohmann::json;

// Starts the server with an empty token and an empty service address, as these checks concern only
// the protocol. The client is connected to the port but not initialized: a test that needs a
// session calls initialize itself.
class ProtocolTest : public ::testing::Test {
protected:
    // The order of these members matters: the server's working directory lies in dir, and the
    // client needs the port of a server already listening. They are destroyed in reverse, so the
    // server has stopped before dir goes.
    TempDir dir;
    McpProcess mcp{McpProcess::Config{"", "", dir / "work"}};
    McpClient client{mcp.port()};
};

TEST_F(ProtocolTest, InitializeAnswersTheClientsVersionWhenSupported) {
    // Each pair is the version asked for and the version expected in the answer.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"2025-06-18", "2025-06-18"},
        {"2025-03-26", "2025-03-26"},
        {"2024-11-05", "2024-11-05"},
        {"2099-01-01", "2025-06-18"},  // unknown: the newest this server speaks
    };
    std::set<std::string> sessions;
    for (const auto& [asked, answered] : cases) {
        // A new client for each case starts without a session, so each initialize stands alone.
        McpClient c(mcp.port());
        const json result = c.initialize(asked);
        EXPECT_EQ(result["protocolVersion"], answered) << asked;
        EXPECT_EQ(result["serverInfo"], json({{"name", "velmora-mcp"}, {"version", VELMORA_VERSION}}));
        EXPECT_TRUE(result["capabilities"]["tools"].is_object());
        // A repeated id would collapse in the set, leaving 3 entries for 4 cases and failing the
        // check below.
        sessions.insert(c.session_id());
    }
    EXPECT_EQ(sessions.size(), cases.size()) << "every initialize opens its own session";
}

TEST_F(ProtocolTest, ToolsListDescribesEachToolWithAnObjectSchema) {
    client.initialize();
    const json tools = client.request("tools/list")["result"]["tools"];
    std::set<std::string> names;
    for (const auto& t : tools) {
        names.insert(t["name"].get<std::string>());
        EXPECT_FALSE(t["description"].get<std::string>().empty()) << t["name"];
        const json& schema = t["inputSchema"];
        EXPECT_EQ(schema["type"], "object") << t["name"];
        // A name that is required but not declared would leave an agent with an argument it must
        // give and no description of it.
        for (const auto& r : schema["required"]) EXPECT_TRUE(schema["properties"].contains(r)) << t["name"] << " " << r;
    }
    // Whole sets are compared, so a tool added to the server or taken from it fails here until
    // this list is changed too.
    EXPECT_EQ(names, std::set<std::string>(
                         {"generate_image", "generate_video", "get_job", "synthesize_speech", "list_voices"}));
    const json image =
        *std::find_if(tools.begin(), tools.end(), [](const json& t) { return t["name"] == "generate_image"; });
    // The list is compared whole: "prompt" is the one required argument, which leaves "n" and
    // "ratio" optional.
    EXPECT_EQ(image["inputSchema"]["required"], json({"prompt"}));
    EXPECT_EQ(image["inputSchema"]["properties"]["n"]["type"], "integer");
    EXPECT_EQ(image["inputSchema"]["properties"]["prompt"]["maxLength"], 50'000);
    EXPECT_EQ(image["inputSchema"]["properties"]["ratio"]["maxLength"], 500);
}

TEST_F(ProtocolTest, RequestsNeedALiveSession) {
    // The same ping is sent throughout, so a different status comes from the session or the
    // headers and not from the message.
    const json ping = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "ping"}};
    McpClient no_session(mcp.port());
    auto res = no_session.post(ping);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);

    // This client sends an id that the server never gave out. The 404 differs from the 400 for no
    // id at all, and under the protocol it tells a client to initialize anew.
    McpClient unknown(mcp.port(), "0123456789abcdef0123456789abcdef");
    res = unknown.post(ping);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);

    client.initialize();
    EXPECT_EQ(client.request("ping")["result"], json::object());
    // The session is live and has just answered a ping, so the version header is the one thing
    // that can cause the refusal.
    res = client.post(ping, {{"MCP-Protocol-Version", "1999-01-01"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << "an unsupported protocol version header is refused";

    httplib::Client http("127.0.0.1", mcp.port());
    auto stream = http.Get("/", {{"Mcp-Session-Id", client.session_id()}, {"Accept", "text/event-stream"}});
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->status, 405) << "no server-initiated stream is offered";

    // Ending the session makes its id as unknown as an invented one: the ping that was answered
    // before now gets 404, and so does a second DELETE.
    auto ended = http.Delete("/", {{"Mcp-Session-Id", client.session_id()}});
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->status, 204);
    res = client.post(ping);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404) << "an ended session is gone";
    ended = http.Delete("/", {{"Mcp-Session-Id", client.session_id()}});
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->status, 404);
}

TEST_F(ProtocolTest, BadMessagesGetJsonRpcErrors) {
    client.initialize();
    // The HTTP status and the JSON-RPC code are checked separately. A well-formed request that
    // names an unknown method or tool gets 200 with the error in its body, while a body that is
    // not JSON or not a valid request gets 400.
    struct Case {
        std::string body;
        int http_status;
        int code;
    };
    // The codes are JSON-RPC's own: -32700 for a parse error, -32600 for an invalid request,
    // -32601 for an unknown method and -32602 for bad parameters. An unknown tool is a bad
    // parameter, because the method tools/call itself exists.
    const std::vector<Case> cases = {
        {R"({"jsonrpc":"2.0","id":7,"method":"resources/list"})", 200, -32601},
        {R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"no_such_tool"}})", 200, -32602},
        {R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{}})", 200, -32602},
        {R"({"jsonrpc":"2.0","id":7,"method":)", 400, -32700},
        {R"(not json)", 400, -32700},
        {R"({"id":7,"method":"ping"})", 400, -32600},
        {R"({"jsonrpc":"2.0","id":7,"method":42})", 400, -32600},
        {R"([])", 400, -32600},
        // Nested past any sensible message: refused before it is parsed.
        {R"({"jsonrpc":"2.0","id":7,"method":"ping","params":{"x":)" + std::string(200, '[') + std::string(200, ']') +
             "}}",
         400, -32700},
        {std::string(100000, '[') + std::string(100000, ']'), 400, -32700},
    };
    // A plain HTTP client sends these bodies as they are, since several are not JSON and could not
    // be built as json values for client.post.
    httplib::Client http("127.0.0.1", mcp.port());
    for (const auto& c : cases) {
        auto res = http.Post("/", {{"Mcp-Session-Id", client.session_id()}, {"Accept", "application/json"}}, c.body,
                             "application/json");
        // The assertion ends the test when no response came, because the lines below read through
        // res.
        ASSERT_TRUE(res) << c.body;
        EXPECT_EQ(res->status, c.http_status) << c.body;
        const json reply = json::parse(res->body);
        EXPECT_EQ(reply["jsonrpc"], "2.0") << c.body;
        EXPECT_EQ(reply["error"]["code"], c.code) << c.body;
    }
}

TEST_F(ProtocolTest, NotificationsAreAcceptedWithoutBodyAndBatchesAnswerTheirRequests) {
    client.initialize();
    // Neither message has an id, which makes both of them notifications, even the one whose method
    // is "initialize". Both are sent in a live session and get 202 with no body.
    for (const json& notification :
         {json{{"jsonrpc", "2.0"}, {"method", "notifications/cancelled"}, {"params", {{"requestId", 99}}}},
          json{{"jsonrpc", "2.0"}, {"method", "initialize"}, {"params", json::object()}}}) {
        auto res = client.post(notification);
        ASSERT_TRUE(res) << notification.dump();
        EXPECT_EQ(res->status, 202) << notification.dump();
        EXPECT_TRUE(res->body.empty()) << notification.dump();
    }
    // The session still answers, so the initialize without an id neither ended nor replaced it.
    EXPECT_EQ(client.request("ping")["result"], json::object());

    // This client has no session, so the same message that got 202 above is refused here.
    McpClient fresh(mcp.port());
    auto res = fresh.post({{"jsonrpc", "2.0"}, {"method", "initialize"}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << "an initialize without id is no initialize: it opens no session";
    EXPECT_FALSE(res->has_header("Mcp-Session-Id"));

    // Three messages go in and two replies come out, as the middle one has no id. The unknown
    // method "nope" fails only its own entry: the batch is still answered with 200 and the ping
    // beside it succeeds.
    res = client.post(json::array({{{"jsonrpc", "2.0"}, {"id", "a"}, {"method", "ping"}},
                                   {{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}},
                                   {{"jsonrpc", "2.0"}, {"id", "b"}, {"method", "nope"}}}));
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    const json replies = json::parse(res->body);
    // The size is asserted before the replies are indexed. They are expected in the order of their
    // requests, "a" before "b".
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0]["id"], "a");
    EXPECT_EQ(replies[0]["result"], json::object());
    EXPECT_EQ(replies[1]["id"], "b");
    EXPECT_EQ(replies[1]["error"]["code"], -32601);
}

}  // namespace
}  // namespace velmora::mcp_test
