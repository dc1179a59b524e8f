/*
 * Keeps a local copy of the cloud service's style catalogue and serves styles from it. A sync
 * fetches the catalogue, rewrites the copy if the fetch worked, and then answers from the table
 * like a plain listing. An unreachable service thus still yields the styles stored earlier.
 */
#include "commands/style/style_commands.h"

#include "db/ids.h"
#include "db/row.h"
#include "services/cloud_settings.h"

#include <SQLiteCpp/Statement.h>

namespace velmora {

namespace {
// A missing member and one that is not text both read as empty; the item must be an object.
std::string text_member(const Json& item, const char* key) {
    auto it = item.find(key);
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The catalogue's items, or nothing when the service cannot be asked or answers oddly.
std::optional<Json> fetch_catalogue(db::Pool& pool) {
    try {
        Json reply = settings::cloud_client(pool).authed("GET", "/v1/styles");
        // A reply that is not an object is given the end iterator, so the one test below covers it
        // and a missing "items" alike.
        auto items = reply.is_object() ? reply.find("items") : reply.end();
        if (items != reply.end() && items->is_array()) return *items;
    } catch (const std::exception&) {}
    return std::nullopt;
}

// Replaces the local copy row by row; each statement stands alone and a failing one is
// skipped, so a refresh never fails the command.
void replace_local_copy(SQLite::Database& db, const Json& items) {
    try {
        db.exec("DELETE FROM style_cache");
    } catch (const std::exception&) {}
    // Taken once, so the rows of one refresh share the same time.
    const int64_t synced_at = db::now_ms();
    for (size_t position = 0; position < items.size(); ++position) {
        const Json& item = items[position];
        const std::string id = item.is_object() ? text_member(item, "id") : std::string();
        // An item without a usable id is skipped but still uses up its position: if the second of
        // three is dropped, the others get 0 and 2, which keeps their order.
        if (id.empty()) continue;
        try {
            SQLite::Statement st(db,
                                 "INSERT OR REPLACE INTO style_cache(id,name,prompt,image_url,sort_order,synced_at) "
                                 "VALUES(?,?,?,?,?,?)");
            st.bind(1, id);
            st.bind(2, text_member(item, "name"));
            st.bind(3, text_member(item, "prompt"));
            st.bind(4, text_member(item, "image_url"));
            st.bind(5, static_cast<int64_t>(position));
            st.bind(6, synced_at);
            st.exec();
        } catch (const std::exception&) {}
    }
}
}  // namespace

namespace style {
OJson local_styles(SQLite::Database& db) {
    SQLite::Statement st(db, "SELECT id, name, prompt, image_url FROM style_cache ORDER BY sort_order, name");
    const db::Row row(st);
    OJson out = OJson::array();
    while (st.executeStep()) {
        OJson s = OJson::object();
        s["id"] = row.text("id");
        s["name"] = row.text("name");
        s["prompt"] = row.text("prompt");
        s["image_url"] = row.text("image_url");
        out.push_back(std::move(s));
    }
    return out;
}
}  // namespace style

OJson styles_sync(AppState& app) {
    // The service is asked before a connection is taken, so none is held by this function during
    // the request.
    const auto items = fetch_catalogue(*app.pool);
    auto conn = app.pool->acquire();
    // A failed fetch leaves the old copy alone, whereas an empty list from the service is a valid
    // answer and clears it.
    if (items) replace_local_copy(*conn, *items);
    return style::local_styles(*conn);
}

OJson styles_list(AppState& app) {
    auto conn = app.pool->acquire();
    return style::local_styles(*conn);
}

}  // namespace velmora
