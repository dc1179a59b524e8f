/*
 * Checks that the status names, their parsing and the two tests for an active task agree, one
 * written in C++ and one in SQL. Looping over kTaskStatuses brings a status added there into the
 * checks.
 */
#include "queue/task_status.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <set>

namespace velmora::queue {

TEST(TaskStatus, NamesReadBackAndUnknownTextIsNoStatus) {
    for (const TaskStatus s : kTaskStatuses) EXPECT_EQ(parse_status(status_name(s)), s) << status_name(s);
    // Names match exactly, case included, and text that names no status counts as not active.
    for (const char* text : {"", "Queued", "running", "cancelled"}) {
        EXPECT_FALSE(parse_status(text)) << text;
        EXPECT_FALSE(is_active_status(text)) << text;
    }
}

// The SQL test and the C++ test must pick the same rows, whatever the queue writes.
TEST(TaskStatus, SqlFragmentSelectsExactlyTheActiveStatuses) {
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec("CREATE TABLE gen_task (id TEXT, status TEXT)");
    std::set<std::string> active;
    for (const TaskStatus s : kTaskStatuses) {
        SQLite::Statement insert(db, "INSERT INTO gen_task (id, status) VALUES (?, ?)");
        // The status name doubles as the id, so the selected ids can be compared directly with the
        // active names.
        insert.bind(1, status_name(s));
        insert.bind(2, status_name(s));
        insert.exec();
        EXPECT_EQ(is_active_status(status_name(s)), is_active(s));
        if (is_active(s)) active.insert(status_name(s));
    }
    SQLite::Statement select(db, where_active("SELECT id FROM gen_task WHERE ", " ORDER BY id"));
    std::set<std::string> selected;
    while (select.executeStep()) selected.insert(select.getColumn(0).getString());
    EXPECT_EQ(selected, active);
    // Without this literal set, both tests could agree on a wrong choice and still pass.
    EXPECT_EQ(active, (std::set<std::string>{"polling", "queued", "submitted"}));
}

}  // namespace velmora::queue
