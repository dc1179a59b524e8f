/*
 * Turns stored settings text into the typed values used for cloud calls and job polling. The
 * readers for pauses, poll delays and the answer limit pass "unset" to get_or and hand the result
 * to a strict parser. As "unset" is no number, a missing row, a failed read and a malformed value
 * all end in the same built-in default.
 */
#include "services/cloud_settings.h"

#include "services/settings.h"

#include <algorithm>
#include <charconv>

namespace velmora::settings {
std::optional<std::vector<std::chrono::milliseconds>> parse_retry_pauses(std::string_view text) {
    constexpr size_t kMostPauses = 10;
    constexpr long kLongestMs = 60'000;
    std::vector<std::chrono::milliseconds> pauses;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        long ms = -1;
        const auto [end, error] = std::from_chars(item.data(), item.data() + item.size(), ms);
        // from_chars accepts neither leading spaces nor "+", and stopping before the item's end
        // means stray characters, so "500, 1000" is refused whole. The size is tested before the
        // append, so an eleventh item refuses the list.
        if (error != std::errc() || end != item.data() + item.size() || ms < 0 || ms > kLongestMs ||
            pauses.size() == kMostPauses)
            return std::nullopt;
        pauses.emplace_back(ms);
        // npos + 1 wraps to 0, which would hand back the same text and read the last item again,
        // so that case ends the loop explicitly.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (comma != std::string_view::npos && text.empty()) return std::nullopt;  // a trailing comma
    }
    return pauses;
}

std::chrono::milliseconds PollDelays::after(std::chrono::milliseconds delay) const {
    // From 5000 ms the delays run 7500, 11250, 16875, 25312, then 30000 at the default ceiling.
    return std::min(delay + std::max(delay / 2, std::chrono::milliseconds(1)), ceiling);  // grows from 1 ms too
}

std::optional<PollDelays> parse_poll_delays(std::string_view text) {
    const auto delays = parse_retry_pauses(text);  // the same list of milliseconds, of two items here
    if (!delays || delays->size() != 2) return std::nullopt;
    const PollDelays parsed{(*delays)[0], (*delays)[1]};
    // A retry list may hold 0, but a first poll delay may not. The ceiling needs no zero test of
    // its own, being at least as long as the first delay.
    if (parsed.first.count() == 0 || parsed.first > parsed.ceiling) return std::nullopt;
    return parsed;
}

PollDelays poll_delays(db::Pool& pool) {
    return parse_poll_delays(get_or(pool, "job_poll_delays_ms", "unset")).value_or(PollDelays{});
}

std::optional<std::chrono::milliseconds> parse_foreign_answer_limit(std::string_view text) {
    constexpr long kLongestMs = 86'400'000;
    long ms = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (error != std::errc() || end != text.data() + text.size() || ms < 1 || ms > kLongestMs) return std::nullopt;
    return std::chrono::milliseconds(ms);
}

std::chrono::milliseconds foreign_answer_limit(db::Pool& pool) {
    return parse_foreign_answer_limit(get_or(pool, "job_foreign_answer_limit_ms", "unset"))
        .value_or(std::chrono::minutes(10));
}

CloudClient cloud_client(db::Pool& pool) {
    CloudClient::Limits limits;
    // Unset (or unreadable) gives a text that is no list: the product's pauses stay.
    if (auto pauses = parse_retry_pauses(get_or(pool, "download_retry_pauses_ms", "unset")))
        limits.download_retry_pauses = std::move(*pauses);
    return CloudClient(get_or(pool, "server_base_url", ""), limits);
}
}  // namespace velmora::settings
