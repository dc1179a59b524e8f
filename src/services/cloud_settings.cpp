#include "services/cloud_settings.h"

#include "services/settings.h"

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
        if (error != std::errc() || end != item.data() + item.size() || ms < 0 || ms > kLongestMs ||
            pauses.size() == kMostPauses)
            return std::nullopt;
        pauses.emplace_back(ms);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        if (comma != std::string_view::npos && text.empty()) return std::nullopt;  // a trailing comma
    }
    return pauses;
}

CloudClient cloud_client(db::Pool& pool) {
    CloudClient::Limits limits;
    // Unset (or unreadable) gives a text that is no list: the product's pauses stay.
    if (auto pauses = parse_retry_pauses(get_or(pool, "download_retry_pauses_ms", "unset")))
        limits.download_retry_pauses = std::move(*pauses);
    return CloudClient(get_or(pool, "server_base_url", ""), limits);
}
}  // namespace velmora::settings
