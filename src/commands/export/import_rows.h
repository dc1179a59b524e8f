#pragma once
#include "commands/export/package_records.h"
#include "db/pool.h"

namespace velmora::export_ {
// Writes every record of the package in one transaction, parents first, each row replacing
// the row of the same key; the project's updated_at becomes the time of the import. Another
// project's rows are never touched: the guard runs again inside the transaction.
void write_package_rows(db::Pool& pool, const Package& package);
}  // namespace velmora::export_
