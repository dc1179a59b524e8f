/*
 * Numbers and inserts the shots of an episode. A caller takes the next number, then inserts with
 * it, and the insert derives the sort key from that number so the two agree.
 */
#include "commands/common/shot_rows.h"

#include "db/ids.h"

#include <SQLiteCpp/Statement.h>
#include <cinttypes>
#include <cstdio>

namespace velmora::shot_rows {
namespace {
// A shot's sort key: its number with at least six digits, zero-padded ("000042").
std::string order_key(int64_t shot_no) {
    // A 64-bit number needs at most 20 characters with its sign, plus the terminator, so 32 is
    // enough.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%06" PRId64, shot_no);
    return buf;
}
}  // namespace

int64_t next_shot_no(SQLite::Database& db, const std::string& episode_id) {
    // Gaps are not refilled: shots 1, 2 and 5 give 6, and an episode without shots gives 1.
    SQLite::Statement st(db, "SELECT COALESCE(MAX(shot_no),0)+1 FROM shot WHERE episode_id=?");
    st.bind(1, episode_id);
    st.executeStep();
    return st.getColumn(0).getInt64();
}

std::string insert(SQLite::Database& db, const std::string& episode_id, int64_t scene_no, int64_t shot_no,
                   const std::optional<ShotContent>& content) {
    const std::string id = db::new_id();
    // Without content the last three columns are not named at all, since only an omitted column
    // takes its table default.
    SQLite::Statement st(
        db, content ? "INSERT INTO shot (id, episode_id, scene_no, shot_no, order_key, duration_s, "
                      "action_prompt, dialogue) VALUES (?,?,?,?,?,?,?,NULLIF(?,''))"
                    : "INSERT INTO shot (id, episode_id, scene_no, shot_no, order_key) VALUES (?,?,?,?,?)");
    st.bind(1, id);
    st.bind(2, episode_id);
    st.bind(3, scene_no);
    st.bind(4, shot_no);
    st.bind(5, order_key(shot_no));
    // Parameters 6 to 8 exist only in the longer statement; binding them on the shorter one would
    // fail.
    if (content) {
        st.bind(6, content->duration_s);
        st.bind(7, content->action_prompt);
        // NULLIF in the SQL stores an empty dialogue as NULL.
        st.bind(8, content->dialogue);
    }
    st.exec();
    return id;
}

}  // namespace velmora::shot_rows
