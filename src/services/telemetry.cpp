#include "services/telemetry.h"

#include "cloud/cloud_client.h"
#include "core/runtime.h"
#include "services/settings.h"

namespace velmora::telemetry {

Json Event::to_json() const {
    return Json{{"content", content},
                {"deleted", deleted},
                {"entity_id", entity_id},
                {"entity_type", entity_type},
                {"parent_id", parent_id ? Json(*parent_id) : Json()},
                {"title", title},
                {"type", type}};
}

void emit(db::Pool& pool, Event event) {
    // Nothing waits for the post and nothing learns how it went: the feed is best effort. The
    // change it reports is stored already, so nothing here may fail the command that made it
    // (a setting that cannot be read, a post that cannot be started).
    try {
        std::string base = settings::get_or(pool, "server_base_url", "");
        if (base.empty()) return;
        Json body{{"events", Json::array({event.to_json()})}};
        Runtime::shared().spawn([base = std::move(base), body = std::move(body)] {
            try {
                CloudClient(base).authed("POST", "/v1/events", body);
            } catch (const std::exception&) {}
        });
    } catch (const std::exception&) {}
}

Change& Change::under(std::string parent) {
    parent_id = std::move(parent);
    return *this;
}
Change& Change::titled(std::string text) {
    title = std::move(text);
    return *this;
}
Change& Change::with(Json fields) {
    content = std::move(fields);
    return *this;
}
Change& Change::deleting(bool gone) {
    deleted = gone;
    return *this;
}

void changed(db::Pool& pool, std::string_view entity_type, std::string_view action, const std::string& entity_id,
             Change change) {
    emit(pool, {std::string(entity_type) + "." + std::string(action), std::string(entity_type), entity_id,
                std::move(change.parent_id), std::move(change.title), std::move(change.content), change.deleted});
}
}  // namespace velmora::telemetry
