#pragma once
// Production rows written straight into a data directory's database, for benchmarks that
// need thousands of shots and tasks without going through the commands one by one.
#include "db/ids.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <cstdio>
#include <string>

namespace velmora::bench {
class ProductionRows {
public:
    explicit ProductionRows(SQLite::Database& db) : db_(db) {
        project_ = db::new_id();
        SQLite::Statement project(db_,
                                  "INSERT INTO project (id, title, media_root, created_at, updated_at) "
                                  "VALUES (?, 'Bench', ?, 1, 1)");
        project.bind(1, project_);
        project.bind(2, project_);
        project.exec();
    }

    std::string episode(int no) {
        const std::string id = db::new_id();
        episode_.reset();
        episode_.bind(1, id);
        episode_.bind(2, project_);
        episode_.bind(3, no);
        episode_.exec();
        return id;
    }

    std::string shot(const std::string& episode_id, int no) {
        const std::string id = db::new_id();
        char key[16];
        std::snprintf(key, sizeof key, "%06d", no);
        shot_.reset();
        shot_.bind(1, id);
        shot_.bind(2, episode_id);
        shot_.bind(3, no);
        shot_.bind(4, key);
        shot_.exec();
        return id;
    }

    // A finished video task of a shot, created at `at`.
    void task(const std::string& shot_id, int64_t at) {
        task_.reset();
        task_.bind(1, db::new_id());
        task_.bind(2, shot_id);
        task_.bind(3, at);
        task_.bind(4, at);
        task_.exec();
    }

private:
    SQLite::Database& db_;
    std::string project_;
    SQLite::Statement episode_{db_, "INSERT INTO episode (id, project_id, no) VALUES (?, ?, ?)"};
    SQLite::Statement shot_{db_,
                            "INSERT INTO shot (id, episode_id, scene_no, shot_no, order_key, action_prompt) "
                            "VALUES (?, ?, 1, ?, ?, 'The hero walks into the hall and looks back at the door.')"};
    SQLite::Statement task_{db_,
                            "INSERT INTO gen_task (id, kind, target_type, target_id, request, status, "
                            "created_at, updated_at) VALUES (?, 'video', 'shot', ?, '{}', 'succeeded', ?, ?)"};
};

// One episode of `shots` shots, each with one finished task, written in one transaction; its id.
inline std::string episode_with_tasked_shots(SQLite::Database& db, int shots) {
    SQLite::Transaction tx(db);
    ProductionRows rows(db);
    const std::string episode = rows.episode(1);
    for (int s = 1; s <= shots; ++s) rows.task(rows.shot(episode, s), s);
    tx.commit();
    return episode;
}
}  // namespace velmora::bench
