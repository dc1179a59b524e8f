/*
 * Sends JSON requests with the held bearer token and turns what comes back into parsed JSON or a
 * ToolFailure. get and post both go through call, which fixes the sign-in the request belongs to,
 * checks the token against it, sends, and after a 401 tries once more with a renewed token. send
 * does one HTTP exchange on a fresh transfer and judges no status itself. The client keeps
 * references to the SignIn and the Cancellation, so both must outlive it and its copies.
 */
#include "cloud_client.h"

#include "core/json_depth.h"
#include "core/passing_failure.h"
#include "curl_transfer.h"
#include "tool_failure.h"
#include "wire_json.h"

#include <curl/curl.h>
#include <memory>

namespace mcp {
namespace {

using HeaderList = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// On failure curl_slist_append returns null and leaves the old list alone, so throwing here still
// lets the owner free it. On success the old pointer is released first: it may be the same head,
// and reset would free the list just extended.
void add_header(HeaderList& list, const std::string& line) {
    curl_slist* head = curl_slist_append(list.get(), line.c_str());
    if (!head) throw ToolFailure("E_NETWORK", "out of memory for request headers");
    (void)list.release();
    list.reset(head);
}

size_t append_body(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    // Any other count than the one received would make libcurl fail the transfer as a write error.
    return size * count;
}

// Only the service's own answer (its code, with or without a message) names what it refused; any
// other body (a proxy's page) says nothing of what was asked.
ToolFailure service_error(long status, bool sent, const std::string& reply_text) {
    // These defaults stand unless the body reads as the service's own refusal; a refusal with a
    // code but no message keeps the HTTP status text.
    std::string code = "E_SERVER";
    std::string message = "the service answered HTTP " + std::to_string(status);
    if (const auto refusal = velmora::read_service_refusal(reply_text)) {
        code = refusal->code;
        if (refusal->message) message = *refusal->message;
    }
    // Started without the workbench's channel, the server cannot have its token renewed.
    if (status == 401) message += " (restart the MCP server from Velmora to pass it a fresh sign-in)";
    return ToolFailure(code, message, velmora::passing_refusal(status, reply_text),
                       {status, velmora::may_have_been_done(sent, status, reply_text)});
}

// A redirect could send the request, its token or its prompt to another host: it is never followed.
ToolFailure redirected(long status, const std::string& to) {
    return ToolFailure("E_SERVER",
                       "the service's address answered HTTP " + std::to_string(status) + ", a redirect" +
                           (to.empty() ? "" : " to " + to) +
                           ", which is never followed: check Velmora's cloud service address",
                       false, {status, false});
}

}  // namespace

// The code, passing flag and outcome are carried over unchanged; only the message grows, so
// callers can still decide by them.
ToolFailure told_as_charged(const ToolFailure& e, const std::string& deed) {
    if (!e.outcome().may_have_been_done) return e;
    return ToolFailure(e.code(),
                       std::string(e.what()) + "; its answer was lost after the request left: the service may have " +
                           deed + " and may charge it, and calling the tool again posts it again and may charge again",
                       e.passing(), e.outcome());
}

CloudClient::CloudClient(std::string base_url, const SignIn& sign_in, const Cancellation& cancellation)
    : base_url_(std::move(base_url)), sign_in_(sign_in), cancellation_(cancellation) {
    while (!base_url_.empty() && base_url_.back() == '/') base_url_.pop_back();
    // Taken after the trailing slashes are gone, so the identity is formed from the same address
    // the requests use.
    own_.service = velmora::service_address(base_url_);
}

// Works on a copy, so this client goes on speaking for whichever account holds the token at the
// time.
CloudClient CloudClient::speaking_for(const velmora::CloudAccount& account) const {
    CloudClient client = *this;
    client.own_.account = account;
    return client;
}

void CloudClient::keep_to(const velmora::SignInIdentity& own, const velmora::SignInIdentity& held) {
    if (velmora::same_sign_in(own, held)) return;
    // An identity without a service is named with the request's own service, and one without a
    // known account by the service alone.
    const auto named = [&own](const velmora::SignInIdentity& sign_in) {
        const std::string service = sign_in.service.empty() ? own.service : sign_in.service;
        return sign_in.account.known() ? sign_in.account.name() + " at " + service : service;
    };
    throw ToolFailure("E_NOT_LOGGED_IN", "Velmora is now signed in to " + named(held) + ", not to " + named(own) +
                                             " whose request this is: it was not sent with that sign-in");
}

nlohmann::json CloudClient::get(const std::string& path) const { return call(path, nullptr); }

nlohmann::json CloudClient::post(const std::string& path, const nlohmann::json& body) const {
    // Serialised once and kept in a local, because call may send the same bytes twice and curl
    // reads them in place.
    const std::string text = to_wire(body);
    return call(path, &text);
}

nlohmann::json CloudClient::call(const std::string& path, const std::string* body) const {
    if (base_url_.empty()) throw ToolFailure("E_CONFIG", "VELMORA_BASE_URL is not set");
    // Each request keeps the token it started with; one refused is sent once more with the
    // renewed one. The service refuses a stale token before doing anything, so nothing runs twice.
    const HeldToken held = sign_in_.current(cancellation_);
    // Fixed once, before the first send. If no account was given, the one behind the starting
    // token counts for the whole request: when it starts as one account, gets a 401 and the
    // renewed token is another's, keep_to throws before the second send.
    const velmora::SignInIdentity own =
        own_.account.known() ? own_ : velmora::SignInIdentity{own_.service, held.sign_in.account};
    keep_to(own, held.sign_in);
    Reply reply = send(path, body, held.token);
    // Tried once only. With no renewed token the first 401 stands, and a second 401 is not
    // retried; both end in service_error below.
    if (reply.status == 401)
        if (const auto renewed = sign_in_.renewed(held.token, cancellation_)) {
            keep_to(own, renewed->sign_in);
            reply = send(path, body, renewed->token);
        }
    if (reply.status >= 300 && reply.status < 400) throw redirected(reply.status, reply.redirect);
    if (reply.status >= 400) throw service_error(reply.status, reply.sent, reply.text);
    const nlohmann::json answer = velmora::parse_json_bounded(reply.text);
    // The status was a success here, so a request that left may well have been carried out;
    // passing reply.sent on lets told_as_charged warn about it.
    if (answer.is_discarded())
        throw ToolFailure("E_SERVER", "the service's reply is not JSON", false, {reply.status, reply.sent});
    return answer;
}

CloudClient::Reply CloudClient::send(const std::string& path, const std::string* body, const std::string& token) const {
    CurlTransfer transfer(base_url_ + path, cancellation_);
    CURL* h = transfer.handle();

    HeaderList headers(nullptr, &curl_slist_free_all);
    add_header(headers, "Authorization: Bearer " + token);
    add_header(headers, "Accept: application/json");
    if (body) {
        add_header(headers, "Content-Type: application/json");
        // POSTFIELDS stores the pointer without copying, so the body must live until perform
        // returns. It also makes the request a POST; without a body it stays a GET.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->c_str());
        // The explicit size spares curl from measuring the body with strlen, which would stop at a
        // zero byte.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    Reply reply;
    // curl keeps only pointers to the header list and to reply.text, so both have to outlive
    // perform.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &append_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &reply.text);
    reply.status = transfer.perform();
    reply.sent = transfer.sent();
    const char* redirect = nullptr;
    // With following switched off, curl reports here where it would have gone. The string belongs
    // to the handle, so it is copied before the transfer is destroyed.
    if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect) reply.redirect = redirect;
    return reply;
}

}  // namespace mcp
