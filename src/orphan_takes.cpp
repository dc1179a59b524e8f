#include "orphan_takes.h"

#include "db/ids.h"
#include "models/stored_paths.h"

#include <SQLiteCpp/Statement.h>
#include <ctime>
#include <iostream>
#include <set>
#include <string>

namespace velmora::startup {

namespace fs = std::filesystem;

namespace {
// The text a JSON document holds at `path`, when it is valid JSON and holds text there; the
// stored documents may be anything (an older program, a package), and none may stop the sweep.
std::string json_text_at(const std::string& column, const std::string& path) {
    const std::string at = column + ",'" + path + "'";
    return "CASE WHEN NOT json_valid(" + column + ") THEN NULL WHEN json_type(" + at + ")='text' THEN json_extract(" +
           at + ") END";
}

// Every media path a row names, as stored (relative to the media directory or absolute): the
// takes' files and thumbnails, the timeline's clips, every asset version's reference images (a
// shot's take may be one, and outlive its shot) and the files an asset's extra object names.
std::string named_paths_sql() {
    std::string sql =
        "SELECT file_path FROM take UNION SELECT thumb_path FROM take UNION SELECT file_path FROM edit_clip "
        "UNION SELECT " +
        json_text_at("r.value", "$.path") +
        " FROM asset_version v, json_each(CASE WHEN NOT json_valid(v.ref_images) THEN '[]' "
        "WHEN json_type(v.ref_images)='array' THEN v.ref_images ELSE '[]' END) r";
    for (const std::string_view member : stored_paths::kAssetExtraMembers)
        sql += " UNION SELECT " + json_text_at("extra", "$." + std::string(member)) + " FROM asset";
    return sql;
}

std::set<std::string> named_paths(db::Pool& pool) {
    auto conn = pool.acquire();
    SQLite::Statement st(*conn, named_paths_sql());
    std::set<std::string> out;
    while (st.executeStep())
        if (!st.getColumn(0).isNull()) out.insert(st.getColumn(0).getString());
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

// The take files of that form below root (regular files, not links), by their relative path.
std::vector<fs::path> take_files_under(const fs::path& root) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code ignored;
        if (it.depth() >= 6) it.disable_recursion_pending();  // a take file is six folders down
        const fs::path relative = it->path().lexically_relative(root);
        if (is_take_file(relative) && fs::is_regular_file(it->symlink_status(ignored))) out.push_back(relative);
    }
    return out;
}

// Moves the file without replacing one already at `to`; false when it stayed where it was.
bool move_file(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec))) return false;
    fs::create_directories(to.parent_path(), ec);
    fs::rename(from, to, ec);
    return !ec;
}

std::string utc_date() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char out[16];
    std::strftime(out, sizeof out, "%Y-%m-%d", &utc);
    return out;
}

bool is_named(const std::set<std::string>& named, const fs::path& media_root, const fs::path& relative) {
    return named.contains(relative.generic_string()) || named.contains((media_root / relative).string());
}

// Files set aside earlier that a row names again go back to their place in the media directory.
void bring_back_named(const std::set<std::string>& named, const fs::path& media_root, const fs::path& set_aside) {
    std::error_code ec;
    for (fs::directory_iterator day(set_aside, ec), end; !ec && day != end; day.increment(ec)) {
        for (const fs::path& relative : take_files_under(day->path())) {
            if (!is_named(named, media_root, relative)) continue;
            if (move_file(day->path() / relative, media_root / relative))
                std::cerr << "velmora: brought back the take file " << relative.generic_string() << " from "
                          << day->path().string() << ", as the database names it again\n";
        }
    }
}
}  // namespace

void set_aside_unlinked_take_files(db::Pool& pool, const fs::path& data_dir) {
    std::set<std::string> named;
    try {
        named = named_paths(pool);
    } catch (const std::exception&) {
        return;  // without the list, nothing is known to be unlinked
    }
    const fs::path media_root = data_dir / "media";
    const fs::path set_aside = data_dir / kUnlinkedTakes;
    bring_back_named(named, media_root, set_aside);

    const fs::path today = set_aside / utc_date();
    size_t moved = 0;
    for (const fs::path& relative : take_files_under(media_root)) {
        if (is_named(named, media_root, relative)) continue;
        if (move_file(media_root / relative, today / relative)) ++moved;
        else std::cerr << "velmora: the take file " << relative.generic_string() << " that no row names stays\n";
    }
    if (moved > 0)
        std::cerr << "velmora: moved " << moved << " take files that no row names to " << today.string()
                  << " (restoring the database that names them brings them back)\n";
}

}  // namespace velmora::startup
