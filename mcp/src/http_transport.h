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
    // Checks the session and protocol version headers of a request after initialize and holds
    // the session while the request is handled (`work`: more than setting the session up);
    // answers the refusal itself and returns null when they do not hold.
    std::shared_ptr<Sessions::Use> admit(const httplib::Request& req, httplib::Response& res, bool work);
    void answer_streamed(httplib::Response& res, const nlohmann::json& message, const std::string& session_id,
                         std::shared_ptr<Sessions::Use> use);

    velmora::GuardedHttpServer server_;
    McpServer& mcp_;
    Sessions sessions_;
};

}  // namespace mcp
