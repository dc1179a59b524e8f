#pragma once
#include "cloud/cloud_client.h"
#include "core/app_error.h"
#include "core/sign_in_identity.h"
#include "db/pool.h"
#include "db/row.h"

#include <SQLiteCpp/Statement.h>
#include <optional>
#include <string>

// A posted job belongs to the sign-in that posted it: the service it was posted to and the account
// there. Another service, or another account of it, cannot ask for the job: what they answer says
// nothing of whether the job still stands.
namespace velmora::queue {
// The stored sign-in as the store knows it; none when signed out.
std::optional<SignInIdentity> stored_sign_in();

// The stored sign-in when it is `cloud`'s service's, with its account: one not known yet (a pair
// saved before accounts were kept) is asked of the service (GET /v1/me) and kept with the pair, so
// that later calls need not ask. None when signed out, signed in at another service, or when the
// service does not tell.
std::optional<SignInIdentity> signed_in(const CloudClient& cloud);

// The sign-in a gen_task row's job was posted under: its "job_service", "job_account_id" and
// "job_account_email".
SignInIdentity read_job_sign_in(const db::Row& row);

// Binds a job's sign-in to the three parameters from `first` on, as its "job_service",
// "job_account_id" and "job_account_email": each NULL when not known.
void bind_job_sign_in(SQLite::Statement& st, int first, const SignInIdentity& sign_in);

// Throws the failure of a task of `kind` whose job, posted under `job`, cannot be asked for now: the
// address set ("server_base_url") is another service's, or `now` (the stored sign-in) is another
// sign-in. The failure ("E_OTHER_ACCOUNT") names the job's address and account; the task keeps its
// job for the retry made there. Returns when the job's own sign-in may ask, or when signed out (the
// job waits).
void refuse_other_sign_in(db::Pool& pool, const std::string& kind, const SignInIdentity& job,
                          const std::optional<SignInIdentity>& now);
}  // namespace velmora::queue
