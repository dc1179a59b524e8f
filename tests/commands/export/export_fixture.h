#pragma once
#include "support/app_fixture.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

namespace fs = std::filesystem;

// A second started application on its own fresh data directory: the machine a package moves to.
class OtherApp {
public:
    OtherApp();
    Json ok(const std::string& name, const Json& args);
    Json fails(const std::string& name, const Json& args);
    db::Pool& pool() { return *states.app->pool; }
    fs::path media() const { return states.app->media_store->root(); }

    TempDir dir;
    States states;
    std::unique_ptr<Dispatcher> dispatcher;
};

// How a package whose data does not read as a package is refused.
inline const Json kBadPackageData = {{"code", "E_PARAM"}, {"detail", "bad vmpkg data"}};

namespace seed {
// Statements on an application's database, values bound in order (null, integers, reals, texts).
void exec(db::Pool& pool, const std::string& sql, const std::vector<Json>& values = {});
// Every row of a query as an object by column name.
Json rows(db::Pool& pool, const std::string& sql, const std::vector<Json>& values = {});
int64_t count(db::Pool& pool, const std::string& table);

std::string project(db::Pool& pool, const std::string& title = "Night Train");
std::string episode(db::Pool& pool, const std::string& project_id, int64_t no);
std::string shot(db::Pool& pool, const std::string& episode_id, int64_t scene_no, int64_t shot_no,
                 int64_t duration_s = 5, const std::optional<std::string>& dialogue = std::nullopt);
// A generation task whose request names the project.
std::string task(db::Pool& pool, const std::string& project_id, const std::string& kind = "video");
std::string take(db::Pool& pool, const std::optional<std::string>& shot_id, const std::string& task_id,
                 const std::string& file_path, int64_t created_at,
                 const std::optional<std::string>& thumb_path = std::nullopt);
void select(db::Pool& pool, const std::string& shot_id, const std::string& take_id);
}  // namespace seed

namespace files {
void write(const fs::path& path, std::string_view bytes);  // parents created
std::string read(const fs::path& path);
std::string digest(const fs::path& path);
// Every regular file below dir by its "/"-separated relative path, with its digest.
std::map<std::string, std::string> tree(const fs::path& dir);
// A short real MP4 made by ffmpeg (players and probes read it).
void make_video(const fs::path& path);
}  // namespace files

class ExportFixture : public AppFixture {
protected:
    db::Pool& pool() { return *states.app->pool; }
    fs::path media() const { return states.app->media_store->root(); }
    // A file of the media store at a stored (relative) path.
    void media_file(const std::string& relative, std::string_view bytes) { files::write(media() / relative, bytes); }
    // Names of the entries of a directory, sorted.
    static std::vector<std::string> listing(const fs::path& dir);

    TempDir out;  // where exports go, apart from the data directory
};

}  // namespace velmora
