#include "job_runner.h"

#include "reply_fields.h"
#include "tool_failure.h"

#include <algorithm>
#include <cctype>

namespace mcp {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kFirstPollDelay = 5s;
constexpr std::chrono::milliseconds kMaxPollDelay = 30s;
constexpr size_t kMaxJobIdLength = 200;

[[noreturn]] void fail_job(const std::string& id, const std::string& status, const nlohmann::json& state) {
    std::string code = text_member(state, "error_code");
    if (code.empty()) code = "E_PROVIDER";
    std::string message = "job " + id + (status == "canceled" ? " was canceled at the service" : " failed");
    if (const std::string detail = text_member(state, "error_msg"); !detail.empty()) message += ": " + detail;
    throw ToolFailure(code, message);
}

// The account the job is posted under; none when the service cannot tell just now (the job is
// posted all the same, and a "not found" of it is then its end).
std::optional<Account> account_before_posting(const CloudClient& cloud) {
    try {
        return signed_in_account(cloud);
    } catch (const ToolFailure& e) {
        if (e.code() == "E_CANCELED") throw;
        return std::nullopt;
    }
}

// Velmora holds no usable sign-in just now (signed out, its sign-in expired, or signed in to
// another account than the request's): one may come.
bool wants_sign_in(const ToolFailure& e) { return e.code() == "E_NOT_LOGGED_IN" || e.code() == "E_AUTH_EXPIRED"; }

// Posts the job once, under its account's sign-in alone. Once on its way the post is let end
// even when the call is cancelled meanwhile, so that the call names the job it may be charged for.
nlohmann::json post_job(const CloudClient& cloud, const nlohmann::json& body, const Cancellation& cancellation) {
    const Cancellation::Deferral posting(cancellation);
    if (posting.too_late()) throw ToolFailure("E_CANCELED", "the call was cancelled; nothing was posted");
    try {
        return cloud.post("/v1/ai/jobs", body);
    } catch (const ToolFailure& e) {
        // A refused sign-in is refused before anything runs.
        if (wants_sign_in(e)) throw ToolFailure(e.code(), std::string(e.what()) + "; nothing was posted or charged");
        throw told_as_charged(e, "accepted the job");
    }
}

// The polls of one posted job.
class JobPolls {
public:
    JobPolls(const CloudClient& cloud, std::string id, std::optional<Account> owner)
        : cloud_(cloud), id_(std::move(id)), owner_(std::move(owner)) {}

    // Reads the job into `state`, or keeps it where the read failed for a reason that may pass
    // or the job waits for its account's sign-in. Returns what to tell the agent; throws the
    // failure that ends the call.
    std::string poll(nlohmann::json& state) {
        away_ = false;
        try {
            state = cloud_.get(job_path(id_));
            const std::string now = text_member(state, "status");
            return "job " + id_ + ": " + (now.empty() ? "waiting" : now);
        } catch (const ToolFailure& e) {
            if (e.passing()) return "job " + id_ + ": " + e.what() + "; polling on";
            if (wants_sign_in(e)) return wait_for_sign_in(e.what());
            if (e.code() != "E_NOT_FOUND") throw ended(e);
        }
        return not_found();
    }

    // What the agent is told to do when the call ends now.
    std::string later() const { return left_to_get_job(id_, away_ ? owner_ : std::nullopt); }

private:
    // Not found: the job's end, unless the token now held signs in to another account.
    std::string not_found() {
        Account now;
        try {
            now = signed_in_account(cloud_);
        } catch (const ToolFailure& e) {
            if (e.passing()) return "job " + id_ + ": whose sign-in Velmora holds is unknown just now; polling on";
            if (wants_sign_in(e)) return wait_for_sign_in(e.what());
            throw ended(e);
        }
        // Gone for good only when the account that posted it says so.
        if (owner_ && velmora::same_account(*owner_, now))
            throw ToolFailure("E_NOT_FOUND", "job " + id_ + " is no longer found at the service");
        if (!owner_)
            throw ToolFailure("E_NOT_FOUND", "job " + id_ + " is not found under the account " + now.name() +
                                                 " that Velmora is signed in to now; it may belong to another "
                                                 "account: " +
                                                 left_to_get_job(id_));
        away_ = true;
        return "job " + id_ + " belongs to the account " + owner_->name() + ", and Velmora is now signed in to " +
               now.name() + ": waiting until Velmora is signed in to " + owner_->name() + " again";
    }

    std::string wait_for_sign_in(const std::string& why) {
        away_ = true;
        return "job " + id_ + ": " + why + "; waiting until Velmora is signed in" +
               (owner_ ? " to " + owner_->name() : "") + " again";
    }

    ToolFailure ended(const ToolFailure& e) const {
        return ToolFailure(e.code(), std::string(e.what()) + "; " + later());
    }

    const CloudClient& cloud_;
    const std::string id_;
    const std::optional<Account> owner_;
    bool away_ = false;  // the last poll found the job out of its account's reach
};

}  // namespace

bool is_safe_job_id(std::string_view id) {
    if (id.empty() || id.size() > kMaxJobIdLength || id == "." || id == "..") return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '~';
    });
}

std::string job_path(const std::string& id) { return "/v1/ai/jobs/" + id; }

std::string left_to_get_job(const std::string& id, const std::optional<Account>& owner) {
    if (owner)
        return "job " + id + " stays at the service (already paid for) with the account " + owner->name() +
               ": sign in to that account in Velmora and read it with get_job; do not generate it again";
    return "job " + id + " stays at the service (already paid for): read it with get_job; do not generate it again";
}

FinishedJob run_job(const CloudClient& cloud, const nlohmann::json& body, std::chrono::milliseconds time_limit,
                    const CallContext& ctx) {
    std::optional<Account> owner = account_before_posting(cloud);
    const CloudClient own_cloud = owner ? cloud.speaking_for(*owner) : cloud;
    nlohmann::json state = post_job(own_cloud, body, ctx.cancellation());
    const std::string id = text_member(state, "id");
    if (id.empty()) throw ToolFailure("E_SERVER", "the service accepted the job but gave no job id");
    if (!is_safe_job_id(id)) throw ToolFailure("E_SERVER", "the service gave an unusable job id");

    JobPolls polls(own_cloud, id, std::move(owner));
    const auto deadline = Clock::now() + time_limit;
    auto delay = kFirstPollDelay;
    ctx.progress("job " + id + " submitted");
    for (;;) {
        const std::string status = text_member(state, "status");
        if (status == "succeeded") return {id, state};
        if (status == "failed" || status == "canceled") fail_job(id, status, state);

        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms)
            throw ToolFailure("E_TIMEOUT", "job " + id + " did not finish within " +
                                               std::to_string(time_limit.count() / 1000) + " s; " + polls.later());
        if (!ctx.cancellation().wait_for(std::min(delay, left)))
            throw ToolFailure("E_CANCELED", "the call was cancelled; " + polls.later());
        delay = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(delay * 1.5), kMaxPollDelay);
        ctx.progress(polls.poll(state));
    }
}

}  // namespace mcp
