#pragma once
// The streamable HTTP transport of the Model Context Protocol at the root path, plus "/health",
// served on 127.0.0.1 only. Requests under a foreign Host or Origin are refused before routing.
#include "core/guarded_http_server.h"
#include "mcp_server.h"
#include "sessions.h"

namespace mcp {

class HttpTransport {
public:
    explicit HttpTransport(McpServer& mcp);

    // Binds 127.0.0.1:<port>; port 0 takes a free one. The bound port, or -1.
    int bind(int port);
    // Serves until stop().
    bool run();
    void stop();

private:
    void on_post(const httplib::Request& req, httplib::Response& res);
    void on_delete(const httplib::Request& req, httplib::Response& res);
    // Checks the session and protocol version headers of a request after initialize; answers
    // the refusal itself and returns false when they do not hold.
    bool admit(const httplib::Request& req, httplib::Response& res, std::string& session_id);
    void answer_streamed(httplib::Response& res, const nlohmann::json& message, const std::string& session_id);

    velmora::GuardedHttpServer server_;
    McpServer& mcp_;
    Sessions sessions_;
};

}  // namespace mcp
