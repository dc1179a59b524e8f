/*
 * Builds and recognises one name shape from the same prefix and suffix, so the sweep can only
 * delete names that temp_file_name could have made.
 */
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
constexpr auto kStaleAfter = std::chrono::hours(1);
}  // namespace

bool is_temp_file_name(std::string_view name) {
    // Holds substr back until an id part is known to exist: ".velmora-.part" has no characters
    // between its ends and is refused.
    return name.starts_with(kPrefix) && name.ends_with(kSuffix) && name.size() > kPrefix.size() + kSuffix.size() &&
           db::looks_like_id(name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size()));
}

std::string temp_file_name() { return std::string(kPrefix) + db::new_id() + std::string(kSuffix); }

void remove_stale_temp_files(const fs::path& dir) {
    const auto now = fs::file_time_type::clock::now();
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!is_temp_file_name(it->path().filename().native())) continue;
        std::error_code ignored;
        // symlink_status looks at the entry itself, so a link to a regular file is skipped.
        // Per-file errors go to `ignored`, because an error in `ec` ends the loop.
        if (!fs::is_regular_file(it->symlink_status(ignored))) continue;
        const auto written = fs::last_write_time(it->path(), ignored);
        if (!ignored && now - written > kStaleAfter) fs::remove(it->path(), ignored);
    }
}

}  // namespace export_

}  // namespace velmora
