#include "cloud/cloud_client.h"

#include "cloud/answer_text.h"
#include "cloud/http_transfer.h"
#include "cloud/renewal_failures.h"
#include "cloud/token_reply.h"
#include "cloud/utf8_lossy.h"
#include "core/json_depth.h"

#include <mutex>

namespace velmora {

namespace {
// One lock for the whole process: requests that meet a 401 at the same moment, from any
// client, renew the pair once and all retry with the renewed token.
std::mutex& refresh_lock() {
    static std::mutex lock;
    return lock;
}

AppError not_logged_in() { return AppError("E_NOT_LOGGED_IN", "login required"); }

Json parse_reply(const std::string& bytes) {
    Json value = parse_json_bounded(cloud::lossy_utf8(bytes));
    return value.is_discarded() ? Json() : value;
}

// A request nobody answered, told apart when it may pass or had left this machine.
[[noreturn]] void fail_unanswered(const cloud::http::Result& result) {
    const AppError error("E_NETWORK", result.error.value_or("no reply"));
    if (result.passing)
        throw cloud::PassingFailure(error,
                                    {0, cloud::no_answer_text(error.detail()), may_have_been_done(result.sent, 0, {})});
    if (result.sent) throw cloud::LostAnswer(error);
    throw error;
}

cloud::PassingFailure passing_failure(const CloudClient::Reply& reply) {
    return cloud::PassingFailure(cloud::err_from(reply.body), {reply.status, reply.answer, reply.may_have_been_done});
}

// The body of an accepted reply; a refusal fails with what the service said.
Json accepted(CloudClient::Reply& reply) {
    if (reply.status < 400) return std::move(reply.body);
    if (reply.passing) throw passing_failure(reply);
    throw cloud::RefusedRequest(cloud::err_from(reply.body), reply.status);
}
}  // namespace

CloudClient::CloudClient(std::string base_url) : CloudClient(std::move(base_url), Limits{}) {}

CloudClient::CloudClient(std::string base_url, Limits limits) : base_(std::move(base_url)), limits_(limits) {
    while (!base_.empty() && base_.back() == '/') base_.pop_back();
}

CloudClient::Reply CloudClient::raw(const std::string& method, const std::string& path, const std::optional<Json>& body,
                                    const std::optional<std::string>& bearer) const {
    if (!body) return raw(method, path, static_cast<const cloud::Body*>(nullptr), bearer);
    const cloud::Body text(*body);
    return raw(method, path, &text, bearer);
}

CloudClient::Reply CloudClient::raw(const std::string& method, const std::string& path, const cloud::Body* body,
                                    const std::optional<std::string>& bearer) const {
    const std::string url = base_ + path;
    std::string bytes;
    const auto result =
        cloud::http::perform({.method = method, .url = url, .bearer = bearer, .body = body, .overall = limits_.overall},
                             [&](std::string_view piece) { bytes.append(piece); });
    // A reply whose head arrived counts even when its body could not be read: the body is then empty.
    if (result.status == 0) fail_unanswered(result);
    if (result.error) bytes.clear();
    Reply reply;
    reply.status = result.status;
    reply.body = parse_reply(bytes);
    reply.passing = result.passing;
    if (result.status < 400) return reply;
    // Only the service's own answer refuses for good; a proxy's page in its place may pass.
    reply.passing = passing_refusal(result.status, bytes);
    reply.answer = cloud::http_answer_text(result.status, bytes);
    reply.may_have_been_done = may_have_been_done(result.sent, result.status, bytes);
    return reply;
}

Json CloudClient::anon(const std::string& method, const std::string& path, const std::optional<Json>& body) const {
    Reply reply = raw(method, path, body, std::nullopt);
    return accepted(reply);
}

std::optional<secure::Tokens> CloudClient::stored_pair() const { return secure::load_tokens_at(base_); }

bool CloudClient::holds(const secure::Tokens& tokens, const SignInIdentity& as) const {
    return secure::belongs_to(tokens, base_) && same_sign_in(as, tokens.sign_in());
}

std::optional<SignInIdentity> CloudClient::signed_in() const {
    const auto tokens = stored_pair();
    if (!tokens || !secure::belongs_to(*tokens, base_)) return std::nullopt;
    return tokens->sign_in();
}

Json CloudClient::authed(const std::string& method, const std::string& path, const std::optional<Json>& body) const {
    if (!body) return authed_send(method, path, nullptr);
    const cloud::Body text(*body);
    return authed_send(method, path, &text);
}

Json CloudClient::authed(const std::string& method, const std::string& path, const cloud::Body& body) const {
    return authed_send(method, path, &body);
}

Json CloudClient::authed_as(const SignInIdentity& as, const std::string& method, const std::string& path,
                            const std::optional<Json>& body) const {
    if (!body) return authed_as_send(as, method, path, nullptr);
    const cloud::Body text(*body);
    return authed_as_send(as, method, path, &text);
}

Json CloudClient::authed_as(const SignInIdentity& as, const std::string& method, const std::string& path,
                            const cloud::Body& body) const {
    return authed_as_send(as, method, path, &body);
}

Json CloudClient::authed_as_send(const SignInIdentity& as, const std::string& method, const std::string& path,
                                 const cloud::Body* body) const {
    const auto tokens = stored_pair();
    if (!tokens || !holds(*tokens, as)) throw not_logged_in();
    return send_as(as, tokens->access, method, path, body);
}

Json CloudClient::authed_send(const std::string& method, const std::string& path, const cloud::Body* body) const {
    const auto tokens = stored_pair();
    if (!tokens) throw not_logged_in();
    if (secure::belongs_to(*tokens, base_)) return send_as(tokens->sign_in(), tokens->access, method, path, body);
    // Another address than the pair's service is asked without a token: it still tells whether it
    // answers at all (an unreachable one is a network failure like any other), and its refusal
    // asks for a sign-in there.
    Reply reply = raw(method, path, body, std::nullopt);
    if (reply.status == 401) throw cloud::PairOfAnotherService();
    return accepted(reply);
}

Json CloudClient::send_as(const SignInIdentity& as, const std::string& access, const std::string& method,
                          const std::string& path, const cloud::Body* body) const {
    Reply reply = raw(method, path, body, access);
    // One renewal and one second attempt; a second refusal is the caller's error like any other.
    if (reply.status == 401) reply = raw(method, path, body, renewed_access_token(as, access));
    return accepted(reply);
}

std::string CloudClient::renewed_access_token(const std::string& refused) const {
    std::lock_guard hold(refresh_lock());
    const auto stored = stored_pair();
    if (!stored) throw not_logged_in();
    if (!secure::belongs_to(*stored, base_)) throw cloud::PairOfAnotherService();
    return renewed_locked(*stored, refused);
}

std::string CloudClient::renewed_access_token(const SignInIdentity& as, const std::string& refused) const {
    std::lock_guard hold(refresh_lock());
    const auto stored = stored_pair();
    // Another sign-in meanwhile: the request is not its to make.
    if (!stored || !holds(*stored, as)) throw not_logged_in();
    return renewed_locked(*stored, refused);
}

std::string CloudClient::renewed_locked(const secure::Tokens& stored, const std::string& refused) const {
    if (stored.access != refused) return stored.access;  // renewed by another request meanwhile

    Reply reply;
    try {
        reply = raw("POST", "/v1/auth/refresh", Json{{"refresh_token", stored.refresh}}, std::nullopt);
    } catch (const cloud::PassingFailure& lost) { throw cloud::RenewalPostponed(lost); }
    // Only a refusal of the refresh token ends the sign-in; trouble at the service leaves it standing.
    if (reply.passing) throw cloud::RenewalPostponed(passing_failure(reply));
    if (reply.status >= 400) throw AppError("E_AUTH_EXPIRED", "session expired, login again");
    secure::Tokens renewed = cloud::tokens_in_reply(reply.body);
    if (renewed.access.empty()) throw AppError("E_SERVER", "no tokens in response");  // the stored pair stays
    renewed.service = stored.service;  // the same service and account, a new pair
    renewed.account = stored.account;
    secure::save_tokens(renewed);
    return renewed.access;
}

namespace cloud {
bool may_have_been_carried_out(const AppError& error) {
    if (const auto* passing = dynamic_cast<const PassingFailure*>(&error)) return passing->met().may_have_been_done;
    return dynamic_cast<const LostAnswer*>(&error) != nullptr;
}
}  // namespace cloud

}  // namespace velmora
