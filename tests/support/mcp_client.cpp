/*
 * Wraps JSON-RPC messages in HTTP posts that share one connection object, session id and id
 * counter. A client made without a session id must call initialize() first, which stores the id
 * that post() then attaches to later messages. request() checks the HTTP layer, and call_tool()
 * adds the check of the JSON-RPC layer.
 */
#include "support/mcp_client.h"

#include "support/test_limit.h"

#include <stdexcept>

namespace velmora::mcp_test {

using nlohmann::json;

McpClient::McpClient(int port, std::string session_id) : http_("127.0.0.1", port), session_id_(std::move(session_id)) {
    http_.set_read_timeout(kTestLimit);
    http_.set_tcp_nodelay(true);
}

httplib::Result McpClient::post(const json& body, httplib::Headers headers) {
    headers.emplace("Accept", "application/json");
    // The header is left out while no session is known, as in the first initialize.
    if (!session_id_.empty()) headers.emplace("Mcp-Session-Id", session_id_);
    return http_.Post("/", headers, body.dump(), "application/json");
}

json McpClient::initialize(const std::string& protocol_version) {
    auto res = post({{"jsonrpc", "2.0"},
                     {"id", next_id()},
                     {"method", "initialize"},
                     {"params",
                      {{"protocolVersion", protocol_version},
                       {"capabilities", json::object()},
                       {"clientInfo", {{"name", "velmora-tests"}, {"version", "1"}}}}}});
    if (!res || res->status != 200) throw std::runtime_error("initialize was not answered 200");
    session_id_ = res->get_header_value("Mcp-Session-Id");
    if (session_id_.empty()) throw std::runtime_error("initialize gave no session id");
    // A notification carries no "id" and gets no JSON-RPC response, so a bare 202 is expected.
    auto ack = post({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
    if (!ack || ack->status != 202) throw std::runtime_error("notifications/initialized was not accepted");
    return json::parse(res->body)["result"];
}

json McpClient::request(const std::string& method, const json& params) {
    auto res = post({{"jsonrpc", "2.0"}, {"id", next_id()}, {"method", method}, {"params", params}});
    if (!res) throw std::runtime_error(method + ": " + httplib::to_string(res.error()));
    if (res->status != 200)
        throw std::runtime_error(method + ": HTTP " + std::to_string(res->status) + " " + res->body);
    return json::parse(res->body);
}

json McpClient::call_tool(const std::string& name, const json& arguments) {
    const json response = request("tools/call", {{"name", name}, {"arguments", arguments}});
    // A JSON-RPC error can arrive with HTTP 200, which request() lets through, so it is caught
    // here. A result flagged "isError" is still a result and is returned.
    if (!response.contains("result")) throw std::runtime_error("tools/call " + name + ": " + response.dump());
    return response["result"];
}

std::vector<std::string> result_texts(const json& tool_result) {
    std::vector<std::string> out;
    // at() throws when an item has no "text", so content of another kind fails instead of being
    // skipped.
    for (const auto& c : tool_result.at("content")) out.push_back(c.at("text"));
    return out;
}

}  // namespace velmora::mcp_test
