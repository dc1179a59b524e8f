#pragma once
// Talking to a `velmora serve` (or a bare server beside it) the way the page does: one
// kept-alive connection, and the session the printed URL's token is traded for.
#include <httplib.h>
#include <memory>
#include <stdexcept>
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

// Trades the printed URL's token for the session cookie, which every command post then carries
// with the command header.
inline httplib::Headers sign_in(httplib::Client& client, const std::string& token_path) {
    const auto login = client.Get(token_path);
    if (!login) throw std::runtime_error("no answer from velmora serve");
    std::string cookie = login->get_header_value("Set-Cookie");
    cookie = cookie.substr(0, cookie.find(';'));
    return {{"Cookie", cookie}, {"X-Velmora-Ipc", "1"}};
}
}  // namespace velmora::bench
