#pragma once
// Talking to a `velmora serve` (or a bare server beside it) the way the page does: one
// kept-alive connection, and the session the printed URL's token is traded for.
#include "support/serve_sign_in.h"

#include <httplib.h>
#include <memory>
#include <string>

namespace velmora::bench {
// A client of a loopback port that keeps its connection, as a browser does, and sends each
// request at once: without TCP_NODELAY a request written in two pieces waits on the peer's
// delayed acknowledgement (about 40 ms), which would be timed as the server's work.
inline std::unique_ptr<httplib::Client> loopback_client(int port) {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    return client;
}

// The headers of a command post, from the session and page key the printed URL's token is
// traded for.
inline httplib::Headers sign_in(httplib::Client& client, const std::string& token_path) {
    return serve_sign_in(client, token_path).command_headers();
}
}  // namespace velmora::bench
