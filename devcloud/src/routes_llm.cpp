// Text completion: scripted replies first, else the deterministic writer.
#include "api_error.h"
#include "call.h"
#include "clock.h"
#include "json_fields.h"
#include "llm_writer.h"
#include "pricing.h"
#include "routes.h"

namespace devcloud {
namespace {

using nlohmann::json;

// Folds the conversation into one system text and one user text. Contents are joined in order
// without a separator, so user messages "ab" and "cd" become "abcd". Assistant turns are accepted
// but their text is dropped.
llm::Completion read_completion(const json& b) {
    llm::Completion c;
    c.json_mode = fields::boolean_or(b, "json_mode", false);
    c.max_tokens = fields::integer_or(b, "max_tokens", 1024);
    if (c.max_tokens <= 0) throw param_error("max_tokens must be positive");
    if (!b.contains("messages") || !b["messages"].is_array() || b["messages"].empty())
        throw param_error("messages must be a non-empty array");
    for (const auto& m : b["messages"]) {
        const std::string role = fields::text(m, "role");
        const std::string content = fields::text(m, "content");
        if (role == "system") c.system += content;
        else if (role == "user") c.user += content;
        else if (role != "assistant") throw param_error("unknown message role " + role);
    }
    return c;
}

}  // namespace

void add_llm_routes(Router& r, Services& s) {
    Cloud& cloud = s.cloud;

    r.post(s.api("/v1/ai/llm/complete"), [&cloud](Call& call) {
        auto lk = cloud.lock();
        User& u = cloud.authenticate(call.bearer());
        cloud.require_provider();
        const json& b = call.object();
        const llm::Completion c = read_completion(b);
        const std::string model = fields::text_or(b, "model", "");
        DevSettings& dev = cloud.dev();
        cloud.require_balance(u, pricing::kLlmCall);
        // The key joins user and day, so a new day starts from a fresh count without any reset
        // step.
        const std::string quota_key = u.id + "|" + day_utc(now_ms());
        // A negative quota means no limit and 0 refuses every call. With a quota of 3, counts 0, 1
        // and 2 pass and the fourth call is refused. A key not seen before is inserted with count
        // 0.
        if (dev.llm_daily_quota >= 0 && dev.llm_calls[quota_key] >= dev.llm_daily_quota)
            throw ApiError(429, "E_QUOTA", "daily AI text allowance used up");

        json reply = {{"model", model.empty() ? "llm-writer" : model}, {"task", llm::task_name(llm::classify(c))}};
        if (!dev.llm_replies.empty()) {
            // Copied, since pop_front destroys the element. It is removed before being
            // interpreted, so each script serves one call even when that call is dropped.
            const json scripted = dev.llm_replies.front();
            dev.llm_replies.pop_front();
            // The drop, raw and status forms return from here on, before the counter and the
            // charge, so they cost neither allowance nor credits.
            if (scripted.value("drop", false)) return call.drop();
            if (scripted.contains("raw"))
                return call.reply_raw(scripted.value("status", 200), scripted["raw"].get<std::string>(), "text/plain");
            if (scripted.contains("status"))
                return call.reply(scripted["status"].get<int>(), scripted.value("body", json::object()));
            if (scripted.contains("reply")) {
                // Replaces the whole object, model and task included, whereas "content" below
                // fills in just that field and is null when the script lacks it.
                reply = scripted["reply"];
            } else {
                reply["content"] = scripted.value("content", json());
            }
        } else {
            reply["content"] = llm::write_reply(c, dev.llm_fence);
        }
        // Reached by written replies and by scripts with "reply" or plain content; these count
        // against the day and are paid for.
        ++dev.llm_calls[quota_key];
        cloud.charge(u, "llm", pricing::kLlmCall, "llm");
        cloud.commit();
        call.reply(200, reply);
    });
}

}  // namespace devcloud
