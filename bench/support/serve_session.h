#pragma once
// Signs a client in to a `velmora serve` the way the page does: the printed URL's token is traded
// for the session cookie, which every command post then carries with the command header.
#include <httplib.h>
#include <stdexcept>
#include <string>

namespace velmora::bench {
inline httplib::Headers sign_in(httplib::Client& client, const std::string& token_path) {
    const auto login = client.Get(token_path);
    if (!login) throw std::runtime_error("no answer from velmora serve");
    std::string cookie = login->get_header_value("Set-Cookie");
    cookie = cookie.substr(0, cookie.find(';'));
    return {{"Cookie", cookie}, {"X-Velmora-Ipc", "1"}};
}
}  // namespace velmora::bench
