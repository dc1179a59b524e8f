#pragma once
// A minimal MCP client over plain HTTP for the tests: JSON-RPC posts carrying the session id
// that initialize returned.
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velmora::mcp_test {

class McpClient {
public:
    // `session_id`: join a session opened by another client (one client per thread).
    explicit McpClient(int port, std::string session_id = "");

    // Posts a body as JSON with the session header and any extra headers; the raw answer.
    httplib::Result post(const nlohmann::json& body, httplib::Headers headers = {});

    // initialize + notifications/initialized; returns the initialize result and keeps the session.
    nlohmann::json initialize(const std::string& protocol_version = "2025-06-18");
    // A request that must be answered 200 with a JSON-RPC response; returns that response.
    nlohmann::json request(const std::string& method, const nlohmann::json& params = nlohmann::json::object());
    // tools/call; returns the call's result ({"content", "isError"}).
    nlohmann::json call_tool(const std::string& name, const nlohmann::json& arguments);

    const std::string& session_id() const { return session_id_; }
    int next_id() { return next_id_++; }

private:
    httplib::Client http_;
    std::string session_id_;
    int next_id_ = 1;
};

// The texts of a tool result's content, in order.
std::vector<std::string> result_texts(const nlohmann::json& tool_result);

}  // namespace velmora::mcp_test
