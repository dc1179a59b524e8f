#pragma once
#include <stdexcept>

namespace db {
// Thrown by single-row reads that find nothing; AppError::from maps it to E_NOT_FOUND "row not found".
struct NoRow : std::runtime_error {
    NoRow() : std::runtime_error("no rows returned by a query that expected to return at least one row") {}
};
}  // namespace db
