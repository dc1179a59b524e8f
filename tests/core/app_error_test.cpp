/*
 * Checks that a missing row, an SQLite error and a filesystem error each become an AppError with
 * the right code, and which codes count as known.
 */
#include "core/app_error.h"

#include "core/json.h"
#include "db/row.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>

namespace velmora {

TEST(AppErrors, Conversions) {
    SQLite::Database memory(":memory:");
    // WHERE 0 lets no row through, so expect_row has none to find and must throw.
    SQLite::Statement nothing(memory, "SELECT 1 WHERE 0");
    try {
        db::expect_row(nothing);
        ADD_FAILURE() << "a query without rows passed";
    } catch (const std::exception& e) {
        EXPECT_EQ(AppError::from(e).to_json().dump(), R"({"code":"E_NOT_FOUND","detail":"row not found"})");
    }
    // The database's message is kept whole as the detail, with the column names in it.
    auto constraint = AppError::from(SQLite::Exception("UNIQUE constraint failed: episode.project_id, episode.no"));
    EXPECT_STREQ(constraint.code(), "E_DB");
    EXPECT_EQ(constraint.detail(), "UNIQUE constraint failed: episode.project_id, episode.no");
    auto file =
        AppError::from(std::filesystem::filesystem_error("cannot read", std::error_code(2, std::generic_category())));
    EXPECT_STREQ(file.code(), "E_IO");
    EXPECT_EQ(AppError::param("").to_json().dump(), R"({"code":"E_PARAM","detail":""})");
    EXPECT_TRUE(is_known_error_code("E_PKG_VERSION"));
    EXPECT_FALSE(is_known_error_code("E_AUTH_TOKEN"));
}

}  // namespace velmora
