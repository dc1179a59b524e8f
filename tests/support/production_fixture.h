#pragma once
#include "support/app_fixture.h"

#include <SQLiteCpp/Database.h>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// An application on a fresh data directory with shortcuts for building production data
// through the commands, and for the rows only the task queue writes (tasks and takes).
class ProductionFixture : public AppFixture {
protected:
    ProductionFixture();

    // Runs a command that must resolve and parses its result keeping the member order.
    OJson ordered(const std::string& name, const Json& args = Json::object());
    std::vector<std::string> keys(const OJson& object);

    std::string make_project(const Json& input = {{"title", "Film"}});
    std::string make_episode(const std::string& project_id);
    std::string make_shot(const std::string& episode_id);
    std::string make_asset(const std::string& project_id, const std::string& kind, const std::string& name,
                           const Json& more = Json::object());

    // Statements on the application's own database file; values bound in order.
    void exec(const std::string& sql, const std::vector<Json>& values = {});
    Json row(const std::string& sql, const std::vector<Json>& values = {});
    int64_t count(const std::string& sql, const std::vector<Json>& values = {});

    std::string insert_task(const std::string& kind, const std::string& target_type, const std::string& target_id,
                            const std::string& request, int64_t created_at, const std::string& status = "succeeded");
    std::string insert_take(const std::optional<std::string>& shot_id, const std::string& task_id,
                            const std::string& file_path, int64_t created_at,
                            const std::optional<std::string>& sha256 = std::nullopt);
};

}  // namespace velmora
