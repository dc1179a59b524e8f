#pragma once
#include "db/pool.h"

// Task rows of earlier builds kept their job without the sign-in it was posted under (the account
// and the service were not kept then). Met first by this build, they take the sign-in on record,
// which posted them as far as anything tells, so that their job stays with it like any other.
namespace velmora::queue {
// Gives each row that keeps a job without a service the sign-in of the stored pair: its service and,
// where the row knows no account, its account (asked of the service when the pair does not know
// it). Signed out, or with the account not told, the rows take the address set ("server_base_url")
// as their service and keep no account; with no address set they are left for the next start.
// Never fails.
void own_earlier_jobs(db::Pool& pool);
}  // namespace velmora::queue
