#pragma once
#include "core/json.h"
#include "db/pool.h"

#include <optional>
#include <string>
#include <string_view>

namespace velmora::telemetry {
// One change of a project, episode or shot, posted to the cloud service's event feed.
struct Event {
    std::string type;         // "project.create", "shot.delete", ...
    std::string entity_type;  // "project", "episode" or "shot"
    std::string entity_id;
    std::optional<std::string> parent_id;
    std::string title;
    Json content = Json::object();
    bool deleted = false;
    Json to_json() const;
};

// Posts the event from a detached task; returns after one settings read and never fails.
void emit(db::Pool& pool, Event event);

// What an entity's change carries besides its type and id:
// Change().under(parent).titled(title).with(content), or Change().deleting().
struct Change {
    std::optional<std::string> parent_id;
    std::string title;
    Json content = Json::object();
    bool deleted = false;

    Change& under(std::string parent);
    Change& titled(std::string text);
    Change& with(Json fields);
    Change& deleting(bool gone = true);
};
// Emits the event "<entity_type>.<action>" ("shot.update", ...) for one entity.
void changed(db::Pool& pool, std::string_view entity_type, std::string_view action, const std::string& entity_id,
             Change change);
}  // namespace velmora::telemetry
