#pragma once
#include <SQLiteCpp/Statement.h>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::db {

// One result row read by column name with strict storage classes: NULL reads as absent
// (or empty text / 0 for required members); a value of another class fails the read
// with an error naming the column, which callers report as E_DB.
class Row {
public:
    explicit Row(SQLite::Statement& st) : st_(st) {}

    bool has(const char* column) const;
    std::string text(const char* column) const;
    std::optional<std::string> opt_text(const char* column) const;
    int64_t integer(const char* column) const;
    std::optional<int64_t> opt_integer(const char* column) const;
    std::optional<double> opt_real(const char* column) const;

    // The same, with a default when the row has no such column.
    std::string text_or(const char* column, std::string fallback) const;
    std::optional<std::string> opt_text_or_absent(const char* column) const;
    int64_t integer_or(const char* column, int64_t fallback) const;

private:
    int index(const char* column) const;
    SQLite::Statement& st_;
    // The statement's column names, read once: a row is read member after member, often for
    // thousands of rows, and the search starts after the column found last.
    mutable std::vector<std::string> names_;
    mutable size_t hint_ = 0;
};

// Steps a prepared, bound statement to its first row; a query that finds none is the caller's
// E_NOT_FOUND "row not found".
void expect_row(SQLite::Statement& st);
}  // namespace velmora::db
