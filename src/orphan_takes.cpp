#include "orphan_takes.h"

#include "db/ids.h"

#include <SQLiteCpp/Statement.h>
#include <set>
#include <string>

namespace velmora::startup {

namespace fs = std::filesystem;

namespace {
// Every media path a row names, as stored (relative to the media directory or absolute).
std::set<std::string> named_paths(db::Pool& pool) {
    auto conn = pool.acquire();
    SQLite::Statement st(*conn,
                         "SELECT file_path FROM take UNION SELECT thumb_path FROM take WHERE thumb_path IS NOT NULL "
                         "UNION SELECT file_path FROM edit_clip");
    std::set<std::string> out;
    while (st.executeStep()) out.insert(st.getColumn(0).getString());
    return out;
}

// "<project>/episodes/<episode>/shots/<shot>/takes/<id>.<ext>", as the queue stores a video.
bool is_take_file(const fs::path& relative) {
    std::vector<std::string> parts;
    for (const auto& part : relative) parts.push_back(part.string());
    if (parts.size() != 7 || parts[1] != "episodes" || parts[3] != "shots" || parts[5] != "takes") return false;
    const std::string& name = parts[6];
    const size_t dot = name.find('.');
    return dot != std::string::npos && dot + 1 < name.size() && name.find('.', dot + 1) == std::string::npos &&
           db::looks_like_id(std::string_view(name).substr(0, dot));
}
}  // namespace

void remove_orphan_take_files(db::Pool& pool, const fs::path& media_root) {
    std::set<std::string> named;
    try {
        named = named_paths(pool);
    } catch (const std::exception&) {
        return;  // without the list, nothing is known to be orphaned
    }
    std::error_code ec;
    for (fs::recursive_directory_iterator it(media_root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (it.depth() > 6) continue;
        const fs::path relative = it->path().lexically_relative(media_root);
        if (!is_take_file(relative) || !fs::is_regular_file(it->symlink_status(ignored))) continue;
        if (named.contains(relative.generic_string()) || named.contains(it->path().string())) continue;
        fs::remove(it->path(), ignored);
    }
}

}  // namespace velmora::startup
