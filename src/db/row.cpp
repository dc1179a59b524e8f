/*
 * Finds a column of the statement's current row by name and converts it only when its SQLite
 * storage class is the one asked for. The opt_ readers do the checking; text and integer wrap them
 * and turn NULL into an empty string or 0, and the readers with a default first ask whether the
 * column exists. A Row holds only a reference, so the statement must outlive it and stand on a row
 * when a value is read.
 */
#include "db/row.h"

#include "core/app_error.h"
#include "core/text.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

namespace velmora::db {
namespace {
const char* class_name(int type) {
    switch (type) {
    case SQLITE_INTEGER:
        return "INTEGER";
    case SQLITE_FLOAT:
        return "REAL";
    case SQLITE_TEXT:
        return "TEXT";
    case SQLITE_BLOB:
        return "BLOB";
    default:
        return "NULL";
    }
}

[[noreturn]] void mismatch(const char* column, const char* wanted, int found) {
    throw SQLite::Exception(std::string("error decoding column \"") + column + "\": expected " + wanted + ", found " +
                            class_name(found));
}
}  // namespace

// The search starts at hint_ and wraps round, so reading members in SELECT order costs one
// comparison each. With three columns, finding the last sets hint_ to 3, and the next search
// starts at 3 % 3 = 0. If two columns share a name, the one found depends on where the last search
// ended.
int Row::index(const char* column) const {
    if (names_.empty())
        for (int i = 0; i < st_.getColumnCount(); ++i) names_.push_back(st_.getColumnName(i));
    const size_t n = names_.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (hint_ + k) % n;
        if (names_[i] == column) {
            hint_ = i + 1;
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool Row::has(const char* column) const { return index(column) >= 0; }

std::optional<std::string> Row::opt_text(const char* column) const {
    const int i = index(column);
    if (i < 0) throw SQLite::Exception(std::string("no column found for name: ") + column);
    auto col = st_.getColumn(i);
    if (col.isNull()) return std::nullopt;
    if (col.getType() != SQLITE_TEXT) mismatch(column, "TEXT", col.getType());
    // The length comes from the byte count, not a terminator, so text with a NUL inside is kept
    // whole.
    std::string value(static_cast<const char*>(col.getBlob()), static_cast<size_t>(col.getBytes()));
    if (!text::is_valid_utf8(value))
        throw SQLite::Exception(std::string("error decoding column \"") + column + "\": invalid UTF-8 text");
    return value;
}

std::string Row::text(const char* column) const { return opt_text(column).value_or(std::string()); }

std::optional<int64_t> Row::opt_integer(const char* column) const {
    const int i = index(column);
    if (i < 0) throw SQLite::Exception(std::string("no column found for name: ") + column);
    auto col = st_.getColumn(i);
    if (col.isNull()) return std::nullopt;
    if (col.getType() != SQLITE_INTEGER) mismatch(column, "INTEGER", col.getType());
    return col.getInt64();
}

int64_t Row::integer(const char* column) const { return opt_integer(column).value_or(0); }

std::optional<double> Row::opt_real(const char* column) const {
    const int i = index(column);
    if (i < 0) throw SQLite::Exception(std::string("no column found for name: ") + column);
    auto col = st_.getColumn(i);
    if (col.isNull()) return std::nullopt;
    // Integers are not widened: a value stored as INTEGER 5 fails here with "expected REAL, found
    // INTEGER".
    if (col.getType() != SQLITE_FLOAT) mismatch(column, "REAL", col.getType());
    return col.getDouble();
}

// The fallback stands in for a missing column only; a column that is present but NULL gives an
// empty string.
std::string Row::text_or(const char* column, std::string fallback) const {
    return has(column) ? text(column) : std::move(fallback);
}
std::optional<std::string> Row::opt_text_or_absent(const char* column) const {
    return has(column) ? opt_text(column) : std::nullopt;
}
// As with text_or, NULL does not select the fallback: integer_or("n", 7) gives 0 when n is NULL
// and 7 when there is no column n.
int64_t Row::integer_or(const char* column, int64_t fallback) const { return has(column) ? integer(column) : fallback; }

// On success the statement is left on that row, ready to be read through a Row.
void expect_row(SQLite::Statement& st) {
    if (!st.executeStep()) throw AppError::not_found("row not found");
}
}  // namespace velmora::db
