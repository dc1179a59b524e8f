/*
 * Trades a token for a session cookie and a page key, both taken from the headers of one answer.
 */
#include "support/serve_sign_in.h"

#include <stdexcept>

namespace velmora {

ServeSignIn serve_sign_in(httplib::Client& client, const std::string& token_path) {
    const auto trade = client.Get(token_path);
    if (!trade) throw std::runtime_error("no answer from velmora serve");
    const std::string cookie = trade->get_header_value("Set-Cookie");
    const std::string location = trade->get_header_value("Location");
    const std::string fragment = "/#velmora-key=";
    if (cookie.empty() || !location.starts_with(fragment))
        throw std::runtime_error("the token was not traded: " + std::to_string(trade->status));
    // Attributes after the first semicolon are dropped: "velmora_session=abc; Path=/" is kept as
    // "velmora_session=abc".
    return {cookie.substr(0, cookie.find(';')), location.substr(fragment.size())};
}

}  // namespace velmora
