/*
 * Makes chosen requests misbehave according to stored rules. A rule is parsed and appended by add;
 * apply takes one use from the first match and then sleeps, waits or answers from its own copy, so
 * a slow fault does not keep the mutex from other requests. An outcome due after the route's work
 * is left on the call as a callback, and a byte limit as a number. The rule list, the id counter
 * and the release generation share one mutex.
 */
#include "fault_injection.h"

#include "api_error.h"
#include "call.h"
#include "json_fields.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

namespace devcloud {

// Greedy match with one point of return: star is the last '*' seen and mark is where its run ends
// in the text. On a mismatch the run grows by one character and matching resumes after the star.
// With "/a*c" and "/abcc" the run is first "b", which leaves a "c" over, then "bc", which matches.
bool glob_match(const std::string& pattern, const std::string& text) {
    size_t p = 0, t = 0, star = std::string::npos, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string::npos) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    // Only trailing stars may be left over, since they match an empty run: "/a*" matches "/a", but
    // "/a/b" does not.
    return p == pattern.size();
}

FaultRule FaultInjector::add(const nlohmann::json& given) {
    if (!given.is_object()) throw param_error("fault rule must be an object");
    FaultRule r;
    r.method = fields::text_or(given, "method", "");
    // Method names are compared exactly in matches, so "post" has to become "POST" here.
    std::transform(r.method.begin(), r.method.end(), r.method.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    r.pattern = fields::text(given, "path");
    r.remaining = fields::integer_or(given, "times", 1);
    // The countdown in take touches only positive values, so a stored 0 would act as an endless
    // rule.
    if (r.remaining == 0) throw param_error("times must not be 0");
    r.delay_ms = fields::integer_or(given, "delay_ms", 0);
    r.hold = fields::boolean_or(given, "hold", false);
    r.drop = fields::boolean_or(given, "drop", false);
    r.empty = fields::boolean_or(given, "empty", false);
    if (given.contains("status")) r.status = static_cast<int>(fields::integer(given, "status"));
    if (given.contains("body")) r.body = given["body"];
    if (given.contains("raw")) r.raw = fields::text(given, "raw");
    r.content_type = fields::text_or(given, "content_type", r.content_type);
    r.after_route = fields::boolean_or(given, "after_route", false);
    if (given.contains("cut_after")) r.cut_after = fields::integer(given, "cut_after");
    if (r.cut_after && *r.cut_after < 0) throw param_error("cut_after must not be negative");
    if (r.status && (*r.status < 100 || *r.status > 599)) throw param_error("status out of range");
    // Locked only after all checks, so a refused rule uses no id and leaves the list as it was.
    std::lock_guard g(mu_);
    r.id = ++next_id_;
    rules_.push_back(r);
    return r;
}

nlohmann::json FaultInjector::list() const {
    std::lock_guard g(mu_);
    nlohmann::json out = nlohmann::json::array();
    for (const auto& r : rules_)
        out.push_back({{"id", r.id}, {"method", r.method}, {"path", r.pattern}, {"remaining", r.remaining}});
    return out;
}

void FaultInjector::clear() {
    std::lock_guard g(mu_);
    rules_.clear();
}

void FaultInjector::release_held() {
    std::lock_guard g(mu_);
    // Waiters compare this number with the one they saw on entry; a request that starts to hold
    // afterwards waits for the next release.
    ++release_generation_;
    released_.notify_all();
}

bool FaultInjector::matches(const FaultRule& r, const std::string& method, const std::string& path,
                            const std::string& target) const {
    if (!r.method.empty() && r.method != "*" && r.method != method) return false;
    // A pattern with a query part is matched against the raw target; a pattern may name the
    // path with or without the API prefix.
    if (r.pattern.find('?') != std::string::npos)
        return glob_match(r.pattern, target) || glob_match(prefix_ + r.pattern, target);
    return glob_match(r.pattern, path) || glob_match(prefix_ + r.pattern, path);
}

std::optional<FaultRule> FaultInjector::take(const std::string& method, const std::string& path,
                                             const std::string& target) {
    std::lock_guard g(mu_);
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        if (!matches(*it, method, path, target)) continue;
        // Copied before the countdown, because erase destroys the element. With times 2 the first
        // match leaves 1 and the second removes the rule; a negative count is not changed.
        FaultRule r = *it;
        if (it->remaining > 0 && --it->remaining == 0) rules_.erase(it);
        return r;
    }
    return std::nullopt;
}

void FaultInjector::hold_until_released() {
    std::unique_lock lk(mu_);
    // The wait gives up the mutex, so rules can be added and taken meanwhile. A wakeup without a
    // new generation is ignored, and after 120 seconds the request goes on as if released.
    const uint64_t gen = release_generation_;
    released_.wait_for(lk, std::chrono::seconds(120), [&] { return release_generation_ != gen; });
}

namespace {
// The rule's own outcome: a dropped connection or an answer of its own. False for a rule that
// only delays, holds or cuts.
bool answer(Call& call, const FaultRule& rule) {
    // The order settles rules that set several outcomes: drop, then empty, then raw, then body or
    // status.
    if (rule.drop) {
        call.drop();
        return true;
    }
    if (rule.empty) {
        call.reply_raw(rule.status.value_or(200), "", "");
        call.res.headers.erase("Content-Type");
        return true;
    }
    if (rule.raw) {
        call.reply_raw(rule.status.value_or(200), *rule.raw, rule.content_type);
        return true;
    }
    if (rule.body || rule.status) {
        // A status alone is answered with {}, a body alone with 200.
        call.reply(rule.status.value_or(200), rule.body.value_or(nlohmann::json::object()));
        return true;
    }
    return false;
}
}  // namespace

bool FaultInjector::apply(Call& call) {
    auto rule = take(call.req.method, call.req.path, call.req.target);
    if (!rule) return false;
    call.injected = true;
    if (rule->delay_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(rule->delay_ms));
    if (rule->hold) hold_until_released();
    if (rule->after_route) {
        // The callback owns a copy of the rule, since the local one is gone when it runs. The
        // fresh Response discards the route's headers and body.
        call.after_route = [rule = *rule](Call& done) {
            done.res = httplib::Response();
            answer(done, rule);
        };
        return false;
    }
    if (answer(call, *rule)) return true;
    if (rule->cut_after) call.cut_after = static_cast<size_t>(*rule->cut_after);
    return false;  // a pure delay, hold or cut: the route answers afterwards
}

void cut_streamed_body(httplib::Response& res, size_t bytes) {
    // Only bodies from a provider of known length are cut.
    if (!res.content_provider_ || res.is_chunked_content_provider_) return;
    res.content_provider_ = [whole = std::move(res.content_provider_), bytes](size_t offset, size_t length,
                                                                              httplib::DataSink& sink) {
        if (offset >= bytes) return false;  // a provider that fails ends the connection
        // With bytes 1000, a call at offset 900 for 400 bytes is passed on as 100, and the next
        // one, at offset 1000, fails.
        return whole(offset, std::min(length, bytes - offset), sink);
    };
}

}  // namespace devcloud
