#include "queue/passing_answers.h"

#include "db/ids.h"
#include "queue/failure_messages.h"
#include "queue/task_status.h"

#include <SQLiteCpp/Statement.h>

namespace velmora::queue {
namespace {
// A refusal of something in front of the service: below 500 and not one that asking again may well
// change by itself (passing_http_status: 408, 421, 425, 429).
bool foreign_refusal(long status) { return status >= 400 && status < 500 && !passing_http_status(status); }

// Runs `sql` with the text bound first and the id last; true when it changed the row.
bool write(db::Pool& pool, const std::string& sql, const std::optional<std::string>& text, const std::string& id) {
    try {
        auto conn = pool.acquire();
        SQLite::Statement st(*conn, sql);
        int next = 1;
        if (text) {
            st.bind(next++, *text);
            st.bind(next++, db::now_ms());
        }
        st.bind(next, id);
        return st.exec() > 0;
    } catch (const std::exception&) {
        return false;  // the row shows what it showed; the next read writes again
    }
}
}  // namespace

PassingAnswers::PassingAnswers(db::Pool& pool, const AppHandle& app, std::string task_id,
                               std::optional<std::string> shown, std::chrono::milliseconds bound)
    : pool_(pool), app_(app), task_id_(std::move(task_id)), shown_(std::move(shown)), bound_(bound) {}

void PassingAnswers::met(const cloud::PassingFailure& failure) {
    const std::string text = failure.met().text.empty() ? failure.detail() : failure.met().text;
    if (text != shown_ &&
        write(pool_,
              where_active("UPDATE gen_task SET passing_answer=?, passing_since=COALESCE(passing_since, ?) "
                           "WHERE id=? AND "),
              text, task_id_)) {
        shown_ = text;
        emit_task(pool_, app_, task_id_);
    }
    if (!foreign_refusal(failure.met().status)) {
        foreign_since_.reset();
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!foreign_since_) foreign_since_ = now;
    const auto lasted = std::chrono::duration_cast<std::chrono::milliseconds>(now - *foreign_since_);
    if (lasted >= bound_) throw UnansweredJob("E_NETWORK", unanswered_job_message(text, lasted));
}

void PassingAnswers::answered() {
    foreign_since_.reset();
    if (!shown_) return;
    shown_.reset();
    if (write(pool_,
              "UPDATE gen_task SET passing_answer=NULL, passing_since=NULL WHERE passing_answer IS NOT NULL AND id=?",
              std::nullopt, task_id_))
        emit_task(pool_, app_, task_id_);
}
}  // namespace velmora::queue
