#include "commands/common/temp_files.h"
#include "db/ids.h"
#include <algorithm>
#include <chrono>
#include <string_view>

namespace velmora {

namespace fs = std::filesystem;

namespace export_ {
namespace {
constexpr std::string_view kPrefix = ".velmora-", kSuffix = ".part";
constexpr size_t kIdLength = 36;  // a hyphenated UUID
constexpr auto kStaleAfter = std::chrono::hours(1);

bool is_temp_file_name(std::string_view name) {
    if (name.size() != kPrefix.size() + kIdLength + kSuffix.size() || !name.starts_with(kPrefix) ||
        !name.ends_with(kSuffix))
        return false;
    const auto id = name.substr(kPrefix.size(), kIdLength);
    return std::all_of(id.begin(), id.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-'; });
}
}  // namespace

std::string temp_file_name() { return std::string(kPrefix) + db::new_id() + std::string(kSuffix); }

void remove_stale_temp_files(const fs::path& dir) {
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_temp_file_name(it->path().filename().native())) continue;
        std::error_code ignored;
        if (!fs::is_regular_file(it->symlink_status(ignored))) continue;
        const auto written = fs::last_write_time(it->path(), ignored);
        if (!ignored && now - written > kStaleAfter) fs::remove(it->path(), ignored);
    }
}

}  // namespace export_

}  // namespace velmora
