#include "job_runner.h"

#include "core/passing_failure.h"
#include "reply_fields.h"
#include "tool_failure.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace mcp {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kFirstPollDelay = 5s;
constexpr std::chrono::milliseconds kMaxPollDelay = 30s;
constexpr size_t kMaxJobIdLength = 200;

std::string seconds_text(std::chrono::milliseconds d) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(d).count()) + " s";
}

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

// A refusal below 500 that is not in the service's own words: something in front of the service
// (a proxy, a gateway) answered in its place.
bool answered_in_its_place(const ToolFailure& e) {
    const long status = e.outcome().status;
    return e.passing() && status >= 400 && !velmora::passing_http_status(status);
}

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
    JobPolls(const CloudClient& cloud, std::string id, JobHome home, std::chrono::milliseconds foreign_answer_limit)
        : cloud_(cloud), id_(std::move(id)), home_(std::move(home)), foreign_limit_(foreign_answer_limit) {}

    // Reads the job into `state`, or keeps it where the read failed for a reason that may pass
    // or the job waits for its account's sign-in. Returns what to tell the agent; throws the
    // failure that ends the call.
    std::string poll(nlohmann::json& state) {
        away_ = false;
        const auto asked = Clock::now();
        try {
            state = cloud_.get(job_path(id_));
            since_.reset();
            const std::string now = text_member(state, "status");
            return "job " + id_ + ": " + (now.empty() ? "waiting" : now);
        } catch (const ToolFailure& e) {
            if (answered_in_its_place(e)) return answered_in_place(e, asked);
            since_.reset();  // the service answered, or could not be reached: polled as ever
            if (e.passing()) return "job " + id_ + ": " + e.what() + "; polling on";
            if (wants_sign_in(e)) return wait_for_sign_in(e.what());
            if (e.code() != "E_NOT_FOUND") throw ended(e);
        }
        return not_found();
    }

    // How long the polls may go on meeting answers in the service's place before the call ends;
    // none while they meet anything else.
    std::optional<std::chrono::milliseconds> foreign_time_left() const {
        if (!since_) return std::nullopt;
        return std::max(0ms,
                        std::chrono::duration_cast<std::chrono::milliseconds>(*since_ + foreign_limit_ - Clock::now()));
    }

    // The failure that ends the call once the polls met only answers in the service's place for
    // the bound.
    ToolFailure foreign_end() const {
        return ToolFailure("E_SERVER", "for " + seconds_text(foreign_limit_) + " every poll of job " + id_ +
                                           " was answered " + foreign_answer_ +
                                           ", not in the service's own words: something in front of the service "
                                           "answers in its place; " +
                                           later());
    }

    // What the time limit's failure adds: what the polls have met lately.
    std::string lately() const {
        if (!since_) return "";
        return "; its polls have met only answers not in the service's own words (" + foreign_answer_ + ") for " +
               seconds_text(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *since_));
    }

    // What the agent is told to do when the call ends now.
    std::string later() const { return left_to_get_job(id_, home_, away_); }

private:
    std::string answered_in_place(const ToolFailure& e, Clock::time_point asked) {
        if (!since_) since_ = asked;
        foreign_answer_ = "HTTP " + std::to_string(e.outcome().status);
        return "job " + id_ + ": " + e.what() + "; polling on (answers not in the service's own words for " +
               seconds_text(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *since_)) +
               "; the call ends after " + seconds_text(foreign_limit_) + " of them, keeping the job)";
    }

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
        const Account& owner = home_.account;
        // Gone for good only when the account that posted it says so.
        if (owner.known() && velmora::same_account(owner, now))
            throw ToolFailure("E_NOT_FOUND", "job " + id_ + " is no longer found at the service");
        if (!owner.known())
            throw ToolFailure("E_NOT_FOUND", "job " + id_ + " is not found under the account " + now.name() +
                                                 " that Velmora is signed in to now; it may belong to another "
                                                 "account: " +
                                                 later());
        away_ = true;
        return "job " + id_ + " belongs to the account " + owner.name() + ", and Velmora is now signed in to " +
               now.name() + ": waiting until Velmora is signed in to " + owner.name() + " again";
    }

    std::string wait_for_sign_in(const std::string& why) {
        away_ = true;
        return "job " + id_ + ": " + why + "; waiting until Velmora is signed in" +
               (home_.account.known() ? " to " + home_.account.name() : "") + " again";
    }

    ToolFailure ended(const ToolFailure& e) const {
        return ToolFailure(e.code(), std::string(e.what()) + "; " + later());
    }

    const CloudClient& cloud_;
    const std::string id_;
    const JobHome home_;
    const std::chrono::milliseconds foreign_limit_;
    bool away_ = false;  // the last poll found the job out of its account's reach
    // Since when every poll met an answer in the service's place, and the last of them.
    std::optional<Clock::time_point> since_;
    std::string foreign_answer_;
};

}  // namespace

bool is_safe_job_id(std::string_view id) {
    if (id.empty() || id.size() > kMaxJobIdLength || id == "." || id == "..") return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '~';
    });
}

std::string job_path(const std::string& id) { return "/v1/ai/jobs/" + id; }

std::string left_to_get_job(const std::string& id, const JobHome& home, bool away) {
    const std::string where = "job " + id + " stays at the service " + home.service + " (already paid for)" +
                              (home.account.known() ? " with the account " + home.account.name() : "");
    const std::string read =
        "read it with get_job, which asks the service again and charges nothing new; do not "
        "generate it again";
    if (away && home.account.known()) return where + ": sign in to that account in Velmora and " + read;
    return where + ": " + read;
}

FinishedJob run_job(const CloudClient& cloud, const nlohmann::json& body, const JobBounds& bounds,
                    const JobLedger& ledger, const CallContext& ctx) {
    const std::optional<Account> owner = account_before_posting(cloud);
    const CloudClient own_cloud = owner ? cloud.speaking_for(*owner) : cloud;
    nlohmann::json state = post_job(own_cloud, body, ctx.cancellation());
    const std::string id = text_member(state, "id");
    if (id.empty()) throw ToolFailure("E_SERVER", "the service accepted the job but gave no job id");
    if (!is_safe_job_id(id)) throw ToolFailure("E_SERVER", "the service gave an unusable job id");
    const JobHome home{cloud.service(), owner.value_or(Account{})};
    ctx.progress("job " + id + " submitted");
    try {
        ledger.record(id, home);
    } catch (const ToolFailure& e) {
        ctx.progress("job " + id + ": " + e.what() + "; get_job will ask whichever service this server serves");
    }

    JobPolls polls(own_cloud, id, home, bounds.foreign_answer_limit);
    const auto deadline = Clock::now() + bounds.time_limit;
    auto delay = kFirstPollDelay;
    for (;;) {
        const std::string status = text_member(state, "status");
        if (status == "succeeded") return {id, home, state};
        if (status == "failed" || status == "canceled") fail_job(id, status, state);

        const auto foreign_left = polls.foreign_time_left();
        if (foreign_left && *foreign_left <= 0ms) throw polls.foreign_end();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms)
            throw ToolFailure("E_TIMEOUT", "job " + id + " did not finish within " + seconds_text(bounds.time_limit) +
                                               polls.lately() + "; " + polls.later());
        // At the bound's end one more poll asks whether the answers in the service's place go on.
        if (!ctx.cancellation().wait_for(std::min({delay, left, foreign_left.value_or(delay)})))
            throw ToolFailure("E_CANCELED", "the call was cancelled; " + polls.later());
        delay = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(delay * 1.5), kMaxPollDelay);
        ctx.progress(polls.poll(state));
    }
}

}  // namespace mcp
