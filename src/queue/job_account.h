#pragma once
#include "cloud/cloud_client.h"
#include "db/row.h"
#include "secure/tokens.h"

#include <optional>

// A posted job belongs to the account that posted it: the service answers "not found" to any
// other account, which says nothing of whether the job still stands.
namespace velmora::queue {
// The account of the stored sign-in. One not known yet (a pair saved before accounts were kept) is
// asked of the service (GET /v1/me) and kept with the pair, so that later calls need not ask.
// None when signed out or when the service does not tell.
std::optional<secure::Account> signed_in_account(const CloudClient& cloud);

// The account a gen_task row's job was posted under: its "job_account_id" and "job_account_email".
secure::Account read_job_account(const db::Row& row);

// Whether `job_account` is known and another than `signed_in` (none: signed out).
bool another_account(const secure::Account& job_account, const std::optional<secure::Account>& signed_in);

// The failure of a task of `kind` whose job `job_account` posted, asked while another account is
// signed in ("E_OTHER_ACCOUNT"): the task keeps its job for that account's retry.
AppError other_account_failure(const std::string& kind, const secure::Account& job_account);
}  // namespace velmora::queue
