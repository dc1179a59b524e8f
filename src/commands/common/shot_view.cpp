#include "commands/common/shot_view.h"

#include "core/app_error.h"
#include "models/damaged_row.h"

#include <SQLiteCpp/Statement.h>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace velmora {

namespace {
// The completing reads cover either one shot or a whole episode; both select the same
// rows in the same order, so a shot's view never depends on how it was asked for.
struct Scope {
    const char* picks;
    const char* take_counts;
    const char* last_statuses;
};

constexpr Scope kOneShot = {
    "SELECT sa.*, a.name AS name, a.kind AS kind FROM shot_asset sa JOIN asset a ON a.id = sa.asset_id "
    "WHERE sa.shot_id = ? ORDER BY CASE a.kind WHEN 'character' THEN 0 WHEN 'scene' THEN 1 ELSE 2 END, sa.rowid",
    "SELECT s.id, (SELECT COUNT(*) FROM take t WHERE t.shot_id = s.id) FROM shot s WHERE s.id = ?",
    "SELECT target_id, status, created_at, id FROM gen_task WHERE target_type = 'shot' AND target_id = ?"};

constexpr Scope kEpisode = {
    "SELECT sa.*, a.name AS name, a.kind AS kind FROM shot_asset sa JOIN asset a ON a.id = sa.asset_id "
    "JOIN shot s ON s.id = sa.shot_id WHERE s.episode_id = ? "
    "ORDER BY CASE a.kind WHEN 'character' THEN 0 WHEN 'scene' THEN 1 ELSE 2 END, sa.rowid",
    "SELECT s.id, (SELECT COUNT(*) FROM take t WHERE t.shot_id = s.id) FROM shot s WHERE s.episode_id = ?",
    "SELECT g.target_id, g.status, g.created_at, g.id FROM gen_task g JOIN shot s ON s.id = g.target_id "
    "WHERE g.target_type = 'shot' AND s.episode_id = ?"};

// A column's text as it lies in the row, for a look-up that keeps no copy.
std::string_view text_of(const SQLite::Column& column) {
    return {static_cast<const char*>(column.getBlob()), static_cast<size_t>(column.getBytes())};
}

// `prepare(sql)` gives a statement ready to bind (a pointer-like handle): one prepared for this
// call, or one kept on the connection.
template <class Prepare>
std::vector<ShotDTO> complete(Prepare&& prepare, std::vector<Shot> shots, const Scope& scope, const std::string& key) {
    std::vector<ShotDTO> views(shots.size());
    // Keyed by the views' own ids, which stay where they are: the completing rows are found
    // without a copy of an id per shot or per row.
    std::unordered_map<std::string_view, ShotDTO*> by_id;
    by_id.reserve(shots.size());
    for (size_t i = 0; i < shots.size(); ++i) {
        views[i].shot = std::move(shots[i]);
        by_id.emplace(views[i].shot.id, &views[i]);
    }
    auto find = [&](std::string_view id) -> ShotDTO* {
        auto it = by_id.find(id);
        return it == by_id.end() ? nullptr : it->second;
    };

    auto picks = prepare(scope.picks);
    picks->bind(1, key);
    db::Row pick_row(*picks);
    while (picks->executeStep()) {
        auto entry = ShotAssetEntry::read(pick_row);
        if (auto* v = find(entry.shot_id)) v->assets.push_back(std::move(entry));
    }

    auto counts = prepare(scope.take_counts);
    counts->bind(1, key);
    while (counts->executeStep())
        if (auto* v = find(text_of(counts->getColumn(0)))) v->take_count = counts->getColumn(1).getInt64();

    // The newest task per shot (latest created_at, then the later id) is kept in one pass
    // instead of sorting every task of the episode.
    // The columns are NOT NULL texts and integers of the schema, so they are read by position.
    std::unordered_map<ShotDTO*, std::pair<int64_t, std::string>> newest;
    auto statuses = prepare(scope.last_statuses);
    statuses->bind(1, key);
    while (statuses->executeStep()) {
        auto* v = find(text_of(statuses->getColumn(0)));
        if (!v) continue;
        const int64_t created_at = statuses->getColumn(2).getInt64();
        const std::string_view id = text_of(statuses->getColumn(3));
        auto [it, first] = newest.try_emplace(v, created_at, id);
        if (!first && std::pair(created_at, id) <= std::pair<int64_t, std::string_view>(it->second)) continue;
        if (!first) it->second = {created_at, std::string(id)};
        v->last_task_status = statuses->getColumn(1).getString();
    }
    return views;
}

// Each statement prepared for this one call.
auto prepared_here(SQLite::Database& db) {
    return [&db](const char* sql) { return std::make_unique<SQLite::Statement>(db, sql); };
}
}  // namespace

void ShotDTO::write(JsonWriter& o) const {
    o.begin_object();
    shot.write(o);
    o.key("assets").begin_array();
    for (const auto& a : assets) a.write(o);
    o.end_array();
    o.member("take_count", take_count).member("last_task_status", last_task_status).end_object();
}

OJson ShotDTO::to_json() const {
    JsonWriter o;
    write(o);
    return OJson::parse(std::move(o).take());
}

namespace shot {
Shot fetch_shot(SQLite::Database& db, const std::string& id) {
    SQLite::Statement st(db, "SELECT * FROM shot WHERE id = ?");
    st.bind(1, id);
    if (!st.executeStep()) throw AppError::not_found("shot");
    return Shot::read(db::Row(st));
}

ShotDTO shot_dto(SQLite::Database& db, Shot s) {
    const std::string id = s.id;
    std::vector<Shot> one;
    one.push_back(std::move(s));
    return std::move(complete(prepared_here(db), std::move(one), kOneShot, id).front());
}

ShotDTO shot_dto_by_id(SQLite::Database& db, const std::string& id) { return shot_dto(db, fetch_shot(db, id)); }

ShotDTO shot_dto_by_id(db::Pool& pool, const std::string& id) {
    auto conn = pool.acquire();
    return shot_dto_by_id(*conn, id);
}

JsonText episode_shot_views_json(db::Conn& conn, const std::string& episode_id) {
    // A board is read again after every change, so its queries stay prepared on the connection.
    auto prepare = [&conn](const char* sql) { return conn.prepared(sql); };
    auto st = prepare("SELECT * FROM shot WHERE episode_id = ? ORDER BY order_key");
    st->bind(1, episode_id);
    // A shot that cannot be read keeps its place on the board: before the readable shot `before`.
    std::vector<Shot> shots;
    std::vector<std::pair<size_t, DamagedRow>> damaged;
    read_each(
        *st, Shot::read, [&](Shot s) { shots.push_back(std::move(s)); },
        [&](DamagedRow d) { damaged.emplace_back(shots.size(), std::move(d)); });
    JsonWriter o;
    o.begin_array();
    auto next_damaged = damaged.begin();
    const auto views = complete(prepare, std::move(shots), kEpisode, episode_id);
    for (size_t i = 0; i <= views.size(); ++i) {
        for (; next_damaged != damaged.end() && next_damaged->first == i; ++next_damaged) next_damaged->second.write(o);
        if (i < views.size()) views[i].write(o);
    }
    o.end_array();
    return {std::move(o).take()};
}
}  // namespace shot

}  // namespace velmora
