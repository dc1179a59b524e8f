/*
 * Keeps a bounded record in memory of handled calls, with a count for each method and path.
 * Entries are built from the finished call, then numbered and stored under the mutex that also
 * guards reading and clearing.
 */
#include "journal.h"

#include "call.h"
#include "clock.h"
#include "json_fields.h"

namespace devcloud {
namespace {

constexpr size_t kMaxEntries = 20'000;
// Strings longer than this (inline images and audio) are kept as a prefix and their length.
constexpr size_t kMaxString = 64 * 1024;

// An empty body becomes null, and text that is not valid JSON is kept as a string, since parse is
// told not to throw.
nlohmann::json body_value(const std::string& body) {
    if (body.empty()) return nullptr;
    auto v = nlohmann::json::parse(body, nullptr, false);
    if (!v.is_discarded()) return fields::shorten_strings(v, kMaxString);
    return fields::shorten_text(body, kMaxString);
}

nlohmann::json response_value(const httplib::Response& res) {
    const std::string type = res.get_header_value("Content-Type");
    // An empty body with a nonzero content length belongs to a streamed answer. That and binary
    // content are recorded by type and size only.
    if (!res.body.empty() || res.content_length_ == 0) {
        if (type.starts_with("application/json") || type.starts_with("text/") || type.empty())
            return body_value(res.body);
    }
    return {{"content_type", type}, {"bytes", res.body.empty() ? res.content_length_ : res.body.size()}};
}

}  // namespace

void Journal::record(const Call& call, int64_t started_ms) {
    nlohmann::json e = {
        {"method", call.req.method},
        {"path", call.req.target},
        {"route", call.req.path},
        {"token", call.bearer() ? nlohmann::json(*call.bearer()) : nlohmann::json()},
        {"body", call.parsed() ? fields::shorten_strings(*call.parsed(), kMaxString) : body_value(call.body)},
        {"status", call.dropped ? 0 : call.res.status},
        {"response", call.dropped ? nlohmann::json() : response_value(call.res)},
        {"dropped", call.dropped},
        {"injected", call.injected},
        {"time_ms", started_ms},
        {"duration_ms", now_ms() - started_ms},
    };
    // Parsing and shortening are done before this, so large bodies do not hold up other requests.
    std::lock_guard g(mu_);
    // Numbered under the same lock as the push, so entries stay in ascending order.
    e["seq"] = ++seq_;
    ++counters_[call.req.method + " " + call.req.path];
    entries_.push_back(std::move(e));
    // The oldest entry goes first; its request stays in the counters.
    if (entries_.size() > kMaxEntries) entries_.pop_front();
}

nlohmann::json Journal::entries(int64_t after) const {
    std::lock_guard g(mu_);
    nlohmann::json out = nlohmann::json::array();
    for (const auto& e : entries_)
        if (e["seq"].get<int64_t>() > after) out.push_back(e);
    return out;
}

nlohmann::json Journal::counters() const {
    std::lock_guard g(mu_);
    return counters_;
}

void Journal::clear() {
    // The sequence number runs on, so an `after` value that a reader kept still works.
    std::lock_guard g(mu_);
    entries_.clear();
    counters_.clear();
}

}  // namespace devcloud
