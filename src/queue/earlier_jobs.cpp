#include "queue/earlier_jobs.h"

#include "queue/job_account.h"
#include "services/cloud_settings.h"

#include <SQLiteCpp/Statement.h>

namespace velmora::queue {
namespace {
constexpr const char* kUnowned = " FROM gen_task WHERE provider_task_id IS NOT NULL AND job_service IS NULL";

bool any_unowned(db::Pool& pool) {
    auto conn = pool.acquire();
    SQLite::Statement st(*conn, std::string("SELECT 1") + kUnowned + " LIMIT 1");
    return st.executeStep();
}
}  // namespace

void own_earlier_jobs(db::Pool& pool) {
    try {
        if (!any_unowned(pool)) return;
        // The pair of the address set, its account asked of the service when not known; else the
        // pair of another service as the store knows it. With no account told, the address set
        // now is all that tells where they were posted: they take it, their account not known, so
        // that a later change of address never hands them to another service.
        const CloudClient cloud = settings::cloud_client(pool);
        auto owner = signed_in(cloud);
        if (!owner) owner = stored_sign_in();
        if (!owner || !owner->account.known()) owner = SignInIdentity{cloud.base(), {}};
        if (owner->service.empty()) return;
        auto conn = pool.acquire();
        // The account columns keep what a row knew: both are read as they were before the update.
        SQLite::Statement st(*conn,
                             "UPDATE gen_task SET job_service=?, "
                             "job_account_id=CASE WHEN job_account_id IS NULL AND job_account_email IS NULL "
                             "THEN ? ELSE job_account_id END, "
                             "job_account_email=CASE WHEN job_account_id IS NULL AND job_account_email IS NULL "
                             "THEN ? ELSE job_account_email END WHERE provider_task_id IS NOT NULL AND "
                             "job_service IS NULL");
        bind_job_sign_in(st, 1, *owner);
        st.exec();
    } catch (const std::exception&) {
        // Left as they are: the next start meets them again.
    }
}
}  // namespace velmora::queue
