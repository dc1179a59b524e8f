/*
 * Writes an unreadable row's id and error as JSON, with to_json parsing what write produced so
 * that both give the same shape.
 */
#include "models/damaged_row.h"

#include "core/text.h"

#include <SQLiteCpp/Column.h>

namespace velmora {

void DamagedRow::write(JsonWriter& o) const {
    o.begin_object().member("id", id).key("damaged").begin_object();
    o.member("code", std::string_view(error.code())).member("detail", error.detail()).end_object();
    o.end_object();
}

OJson DamagedRow::to_json() const {
    JsonWriter o;
    write(o);
    return OJson::parse(std::move(o).take());
}

std::string row_id(SQLite::Statement& st) {
    try {
        std::string id = st.getColumn("id").getString();
        // Text that is not valid UTF-8 counts as no id.
        return text::is_valid_utf8(id) ? id : std::string();
    } catch (const std::exception&) { return {}; }
}

}  // namespace velmora
