#pragma once
#include "cloud/request_body.h"
#include "core/app_error.h"
#include "core/json.h"
#include "core/passing_failure.h"
#include "core/sign_in_identity.h"
#include "db/pool.h"
#include "secure/tokens.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The only way to the cloud service. Built per command or background task from a base URL
// (the services read it from the "server_base_url" setting); every request has an overall time-out of 300 s and honours
// the proxy variables of the environment.
class CloudClient {
public:
    // How long a transfer may take. The product runs with the defaults; tests shorten them.
    struct Limits {
        std::chrono::milliseconds overall{300'000};
        std::chrono::milliseconds stall{60'000};  // downloads: give up when no byte came for this long
        // Downloads: the pause before each further attempt after a failure that may pass
        // (a passing status, a dropped or stalled connection, a time-out); a file server's other
        // refusals are final.
        std::vector<std::chrono::milliseconds> download_retry_pauses{kDownloadRetryPauses.begin(),
                                                                     kDownloadRetryPauses.end()};
    };

    explicit CloudClient(std::string base_url);  // trailing "/" removed, never fails
    CloudClient(std::string base_url, Limits limits);

    struct Reply {
        long status = 0;
        Json body;             // null when empty or not JSON
        bool passing = false;  // refused for a reason that may well pass (passing_refusal)
        // A refusal (400 or more): what it was as the director may read it (cloud::http_answer_text),
        // and whether the service may still have carried the request out (may_have_been_done).
        std::string answer;
        bool may_have_been_done = false;
    };
    // One request, no judgement of the status; transport failures throw "E_NETWORK" (as a
    // cloud::PassingFailure when they may pass, else as a cloud::LostAnswer once the request left).
    Reply raw(const std::string& method, const std::string& path, const std::optional<Json>& body,
              const std::optional<std::string>& bearer) const;
    Reply raw(const std::string& method, const std::string& path, const cloud::Body* body,
              const std::optional<std::string>& bearer) const;
    // Without a token: the parsed body below 400, else cloud::err_from(body), thrown as a
    // cloud::PassingFailure when the answer may pass (passing_refusal: a passing status, or a
    // body that is not the service's own), else as a cloud::RefusedRequest.
    Json anon(const std::string& method, const std::string& path, const std::optional<Json>& body = std::nullopt) const;
    // The sign-in of the stored pair when it is this client's service's; none when signed out or
    // when the pair is another service's.
    std::optional<SignInIdentity> signed_in() const;
    // With the stored access token while the stored pair is the sign-in `as` at this client's
    // service, else "E_NOT_LOGGED_IN" with nothing sent. After a 401 the pair is renewed (or
    // taken as another request renewed it) only within `as`, and the request sent once more; when
    // the stored pair is by then another sign-in or gone, "E_NOT_LOGGED_IN" and it is not sent
    // again. A second refusal is the caller's error like any other.
    Json authed_as(const SignInIdentity& as, const std::string& method, const std::string& path,
                   const std::optional<Json>& body = std::nullopt) const;
    Json authed_as(const SignInIdentity& as, const std::string& method, const std::string& path,
                   const cloud::Body& body) const;
    // As the sign-in of the stored pair when it starts (`authed_as`). A pair of another service
    // is not sent: the request goes without a token, and a 401 there fails as
    // cloud::PairOfAnotherService.
    Json authed(const std::string& method, const std::string& path,
                const std::optional<Json>& body = std::nullopt) const;
    Json authed(const std::string& method, const std::string& path, const cloud::Body& body) const;

    std::string upload_bytes_b64(const std::string& base64, const std::string& filename) const;
    // Streams the file's base64 from disk; an unreadable file fails with "E_IO" before any request.
    std::string upload_image(const std::filesystem::path& file) const;
    // A plain GET of an absolute http(s) URL, whole body in memory (small files: images), tried
    // again after the pauses of the limits while it fails for a passing reason. Fails with
    // "E_NETWORK": a cloud::RefusedDownload when the server refused the file for good, a
    // cloud::PassingFailure when passing failures outlasted the pauses.
    std::string download(const std::string& url) const;
    // The same, streamed into a file (videos) through a ".part" file, each attempt from the start;
    // gives up on a stalled transfer.
    void download_to_file(const std::string& url, const std::filesystem::path& target) const;

    const std::string& base() const { return base_; }

    // The access token to use after the service refused `refused`: the stored one when another
    // request renewed the pair meanwhile, else a renewal of the stored pair (saved). One renewal
    // at a time in the whole process. "E_NOT_LOGGED_IN", "E_AUTH_EXPIRED" (the refresh token was
    // refused, or the pair is another service's: cloud::PairOfAnotherService, nothing sent),
    // a cloud::RenewalPostponed (the service's trouble or a lost connection: the pair stays),
    // "E_SERVER", "E_NETWORK", "E_KEYRING".
    std::string renewed_access_token(const std::string& refused) const;
    // The same within the sign-in `as`: "E_NOT_LOGGED_IN", nothing sent, when the stored pair is
    // by then another sign-in (another account's or another service's) or gone.
    std::string renewed_access_token(const SignInIdentity& as, const std::string& refused) const;

private:
    Json authed_send(const std::string& method, const std::string& path, const cloud::Body* body) const;
    Json authed_as_send(const SignInIdentity& as, const std::string& method, const std::string& path,
                        const cloud::Body* body) const;
    Json send_as(const SignInIdentity& as, const std::string& access, const std::string& method,
                 const std::string& path, const cloud::Body* body) const;
    // The stored pair, as read where this client's service is set.
    std::optional<secure::Tokens> stored_pair() const;
    // Whether `tokens` is the sign-in `as` at this client's service.
    bool holds(const secure::Tokens& tokens, const SignInIdentity& as) const;
    // Under the refresh lock: the renewal of `stored` after `refused`.
    std::string renewed_locked(const secure::Tokens& stored, const std::string& refused) const;
    std::string upload(const cloud::Body& body) const;

    std::string base_;
    Limits limits_;
};

namespace cloud {
// What a request met in place of an answer it could use.
struct Unanswered {
    long status = 0;   // 0: no answer came
    std::string text;  // as the director may read it (answer_text.h); "" when not told
    // The request had left this machine and no answer of the service's own came
    // (may_have_been_done): the service may still have carried it out.
    bool may_have_been_done = false;
};
// A failure that may well pass (passing_refusal and http::Result::passing decide): a caller that
// can wait, such as the poll of a running job, asks again later; to any other it is the AppError
// it carries. A request's failure tells what it met; a download's tells nothing more.
class PassingFailure : public AppError {
public:
    explicit PassingFailure(const AppError& error, Unanswered met = {}) : AppError(error), met_(std::move(met)) {}
    const Unanswered& met() const { return met_; }

private:
    Unanswered met_;
};
// A failure for good that came after the request left this machine, with no answer of the
// service's own (a reply that could not be read): the service may still have carried it out.
class LostAnswer : public AppError {
public:
    explicit LostAnswer(const AppError& error) : AppError(error) {}
};
// Whether the request that failed with `error` may still have been carried out by the service.
bool may_have_been_carried_out(const AppError& error);
// A request the service itself refused (its {"code","message"} body, or a 401) with a status that
// will not pass, with that status: callers that follow a job tell a job gone for good from a
// sign-in refused.
class RefusedRequest : public AppError {
public:
    RefusedRequest(const AppError& error, long status) : AppError(error), status_(status) {}
    long status() const { return status_; }

private:
    long status_;
};
// A download the server refused for good (an answer below 500 other than 429), or of an address
// that can never be fetched (relative, unparsable, a scheme other than http and https): asking
// again will not bring the file back.
class RefusedDownload : public AppError {
public:
    explicit RefusedDownload(const AppError& error) : AppError(error) {}
};
// The AppError a refused request stands for, from the service's {"code","message"} body.
AppError err_from(const Json& body);
// Saves the token pair of a sign-in reply, with the service that issued it (a base URL) and the
// account (the reply's "user_id", the e-mail signed in with), and returns its "user_id" ("" when
// absent).
std::string store_login_response(const Json& reply, const std::string& service, const std::string& email);
// An id or number made safe to put into a URL path segment or query value.
std::string url_component(std::string_view text);
// An id that stands for one URL path segment: escaped like any component, and refused with
// "E_PARAM" when empty, "." or ".." (which would name another path).
std::string path_segment(std::string_view id);
}  // namespace cloud

}  // namespace velmora
