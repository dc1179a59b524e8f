/*
 * Picks the token pair out of a service reply and, after a sign-in, saves it with the service and
 * account it belongs to. Nothing is saved without an access token, while a missing refresh token
 * passes as empty text.
 */
#include "cloud/token_reply.h"

#include "cloud/cloud_client.h"

namespace velmora::cloud {
namespace {
std::string text_member(const Json& object, const char* key) {
    if (!object.is_object()) return "";
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : "";
}
}  // namespace

secure::Tokens tokens_in_reply(const Json& reply) {
    // value() throws on anything but an object, so other replies become null here and both tokens
    // read as empty.
    const Json tokens = reply.is_object() ? reply.value("tokens", Json()) : Json();
    secure::Tokens pair;
    pair.access = text_member(tokens, "access_token");
    pair.refresh = text_member(tokens, "refresh_token");
    return pair;
}

std::string store_login_response(const Json& reply, const std::string& service, const std::string& email) {
    secure::Tokens tokens = tokens_in_reply(reply);
    if (tokens.access.empty()) throw AppError("E_SERVER", "no tokens in response");
    tokens.service = service;
    tokens.account = {text_member(reply, "user_id"), email};
    secure::save_tokens(tokens);
    return text_member(reply, "user_id");
}
}  // namespace velmora::cloud
