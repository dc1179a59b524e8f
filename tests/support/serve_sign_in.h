#pragma once
// Signs a plain HTTP client in to a `velmora serve` the way the page does: the printed URL's
// token is traded for the session cookie and the page's key, which every command post then
// carries.
#include <httplib.h>
#include <string>

namespace velmora {

struct ServeSignIn {
    std::string cookie;    // "velmora_session=…"
    std::string page_key;  // for the "X-Velmora-Ipc" header
    // The headers of a command post.
    httplib::Headers command_headers() const { return {{"Cookie", cookie}, {"X-Velmora-Ipc", page_key}}; }
};

// `token_path` is the printed URL's path and query ("/?token=…"). Throws when the trade fails.
ServeSignIn serve_sign_in(httplib::Client& client, const std::string& token_path);

}  // namespace velmora
