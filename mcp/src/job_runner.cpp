#include "job_runner.h"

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

std::string text_member(const nlohmann::json& v, const char* key) {
    return v.is_object() && v.contains(key) && v[key].is_string() ? v[key].get<std::string>() : "";
}

[[noreturn]] void fail_job(const std::string& id, const std::string& status, const nlohmann::json& state) {
    std::string code = text_member(state, "error_code");
    if (code.empty()) code = "E_PROVIDER";
    std::string message = "job " + id + (status == "canceled" ? " was canceled at the service" : " failed");
    if (const std::string detail = text_member(state, "error_msg"); !detail.empty()) message += ": " + detail;
    throw ToolFailure(code, message);
}

}  // namespace

bool is_safe_job_id(std::string_view id) {
    if (id.empty() || id.size() > kMaxJobIdLength || id == "." || id == "..") return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '~';
    });
}

std::string job_path(const std::string& id) { return "/v1/ai/jobs/" + id; }

FinishedJob run_job(const CloudClient& cloud, const nlohmann::json& body, std::chrono::milliseconds time_limit,
                    const CallContext& ctx) {
    nlohmann::json state = cloud.post("/v1/ai/jobs", body);
    const std::string id = text_member(state, "id");
    if (id.empty()) throw ToolFailure("E_SERVER", "the service accepted the job but gave no job id");
    if (!is_safe_job_id(id)) throw ToolFailure("E_SERVER", "the service gave an unusable job id");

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
                                               std::to_string(time_limit.count() / 1000) +
                                               " s; it goes on at the service: read it later with get_job");
        if (!ctx.cancellation().wait_for(std::min(delay, left)))
            throw ToolFailure("E_CANCELED", "the call was cancelled; job " + id +
                                                " goes on at the service: read it later with get_job");
        delay = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(delay * 1.5), kMaxPollDelay);
        try {
            state = cloud.get(job_path(id));
        } catch (const ToolFailure& e) {
            if (e.code() != "E_NETWORK") throw;  // a lost connection: the next poll may get through
        }
        const std::string now = text_member(state, "status");
        ctx.progress("job " + id + ": " + (now.empty() ? "waiting" : now));
    }
}

}  // namespace mcp
