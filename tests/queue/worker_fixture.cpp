/*
 * Sets up a signed-in user, a small project and a running service for the worker tests, then
 * starts tasks and observes them from outside. A test usually builds a request, passes it to
 * start_task and calls wait_status, which polls the database until the worker is done. Results are
 * then checked from three sides: rows in the database, events gathered by the attached handler,
 * and the service's own journal, jobs and credits. The handler and event_statuses share the event
 * list under events_lock.
 */
#include "worker_fixture.h"

#include "db/ids.h"
#include "queue/task_queue.h"
#include "secure/tokens.h"
#include "services/settings.h"
#include "support/test_limit.h"

#include <SQLiteCpp/Statement.h>
#include <thread>

namespace velmora {

WorkerFixture::WorkerFixture() {
    settings::set(*states.app->pool, "server_base_url", cloud.base_url());
    // Short pauses keep the tests that retry downloads or poll a job quick.
    settings::set(*states.app->pool, "download_retry_pauses_ms", "20,40,80");
    settings::set(*states.app->pool, "job_poll_delays_ms", "20,200");
    auto user = cloud.post_control(
        "/__dev/users", {{"email", kDirector}, {"password", "secret-pass"}, {"credits", 100000}, {"tokens", true}});
    secure::save_tokens({user["tokens"]["access_token"], user["tokens"]["refresh_token"]});
    cloud.post_control("/__dev/jobs/config", {{"timing", "instant"}});
    // Rows go in parent first: the episode and asset name the project, and the shot names the
    // episode.
    auto conn = states.app->pool->acquire();
    (*conn).exec(R"(
      INSERT INTO project(id,title,media_root,created_at,updated_at) VALUES('p1','P','p1',1,1);
      INSERT INTO episode(id,project_id,no) VALUES('e1','p1',1);
      INSERT INTO shot(id,episode_id,scene_no,shot_no,order_key) VALUES('s1','e1',1,1,'000001');
      INSERT INTO asset(id,project_id,kind,name,created_at,updated_at) VALUES('a1','p1','character','Lin',1,1);
    )");
    // Keeps task updates alone, in order of arrival, so that a test can compare the whole run of
    // statuses. The lock is needed because events may arrive while the test thread reads the list.
    states.handle->events->attach([this](const std::string& name, const OJson& payload) {
        if (name != "task_updated") return;
        std::lock_guard guard(events_lock);
        events.emplace_back(payload["id"].get<std::string>(), payload["status"].get<std::string>());
    });
}

TaskRequest WorkerFixture::video_request(const std::string& prompt) const {
    TaskRequest r;
    r.prompt = prompt;
    r.duration_s = 2;
    r.ratio = "16:9";
    r.n = 1;
    r.project_id = project;
    r.episode_id = episode;
    r.shot_id = shot;
    return r;
}

// Asks for two images, so a test can make the second fail and still find one take stored. The
// target is an asset, and the shot and episode stay unset.
TaskRequest WorkerFixture::image_request(const std::string& prompt) const {
    TaskRequest r;
    r.prompt = prompt;
    r.n = 2;
    r.project_id = project;
    r.asset_id = asset;
    return r;
}

void WorkerFixture::hold(Json rule) {
    rule["hold"] = true;
    cloud.post_control("/__dev/inject", rule);
}

// Looks at the whole rule list, so another rule still waiting there keeps this false until the
// time limit.
bool WorkerFixture::held() {
    // The rule is used up once the request reached it.
    return wait_until([this] { return cloud.get_control("/__dev/inject")["rules"].empty(); });
}

void WorkerFixture::release() { cloud.post_control("/__dev/release"); }

// The inner block commits the row and lets go of the connection before the queue hears of the id,
// so the worker finds the task when it looks. A kind other than "image" is aimed at the shot.
std::string WorkerFixture::start_task(const std::string& kind, TaskRequest request) {
    const std::string id = db::new_id();
    {
        auto conn = states.app->pool->acquire();
        SQLite::Statement st(*conn,
                             "INSERT INTO gen_task(id,kind,target_type,target_id,provider,request,status,"
                             "billing_mode,created_at,updated_at) VALUES(?,?,?,?,'jimeng',?,'queued','byok',?,?)");
        st.bind(1, id);
        st.bind(2, kind);
        st.bind(3, kind == "image" ? "asset" : "shot");
        st.bind(4, kind == "image" ? asset : shot);
        st.bind(5, request.to_text());
        st.bind(6, db::now_ms());
        st.bind(7, db::now_ms());
        st.exec();
    }
    states.queue->spawn(id);
    return id;
}

// The job must stay unfinished until it is completed here, or the task could pass through polling
// unseen between two looks. Returns the row after the task has left the active statuses.
Json WorkerFixture::retry_kept_job(const std::string& id, const std::string& job) {
    EXPECT_TRUE(ok("task_retry", {{"id", id}}).is_null());
    const Json polling = wait_status(id, "polling");
    EXPECT_EQ(polling["status"], "polling") << polling.dump();
    cloud.post_control("/__dev/jobs/complete", {{"id", job}});
    return wait_status(id);
}

// Returns the first row with its column names as keys, or null when nothing matches. Integers and
// floats stay numbers, so tests can compare them without parsing. The SQL needs a placeholder for
// the one parameter.
Json WorkerFixture::sql_row(const std::string& sql, const std::string& param) {
    auto conn = states.app->pool->acquire();
    SQLite::Statement st(*conn, sql);
    st.bind(1, param);
    if (!st.executeStep()) return nullptr;
    Json row = Json::object();
    for (int i = 0; i < st.getColumnCount(); ++i) {
        auto col = st.getColumn(i);
        if (col.isNull()) row[st.getColumnName(i)] = nullptr;
        else if (col.isInteger()) row[st.getColumnName(i)] = col.getInt64();
        else if (col.isFloat()) row[st.getColumnName(i)] = col.getDouble();
        else row[st.getColumnName(i)] = col.getString();
    }
    return row;
}

// Clears what tells which service and account the job belongs to, but leaves provider_task_id, so
// the task still knows its job.
void WorkerFixture::as_kept_by_an_earlier_build(const std::string& id, const std::string& status) {
    auto conn = states.app->pool->acquire();
    SQLite::Statement st(*conn,
                         "UPDATE gen_task SET job_service=NULL, job_account_id=NULL, job_account_email=NULL, status=? "
                         "WHERE id=?");
    st.bind(1, status);
    st.bind(2, id);
    st.exec();
}

Json WorkerFixture::task_row(const std::string& id) { return sql_row("SELECT * FROM gen_task WHERE id = ?", id); }

// An empty status waits for the task to leave queued, submitted and polling. A named status waits
// for exactly that one: a task that fails while "polling" is awaited runs to the time limit. The
// row is returned on timeout too, so callers must check its status. The task has to exist, since a
// null row has no status to read.
Json WorkerFixture::wait_status(const std::string& id, const std::string& status) {
    const auto deadline = std::chrono::steady_clock::now() + kTestLimit;
    for (;;) {
        Json row = task_row(id);
        const std::string now = row["status"];
        const bool active = now == "queued" || now == "submitted" || now == "polling";
        if ((status.empty() && !active) || now == status || std::chrono::steady_clock::now() > deadline) {
            // Draining is skipped for an active task, whose job may be waiting for the test itself
            // to act. The row is read again afterwards because that last write may have changed
            // it.
            if (!active) states.queue->drain();  // let the worker finish its last write and event
            return task_row(id);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::vector<std::string> WorkerFixture::event_statuses(const std::string& id) {
    std::lock_guard guard(events_lock);
    std::vector<std::string> out;
    for (const auto& [task, status] : events)
        if (task == id) out.push_back(status);
    return out;
}

// Counts requests, whereas jobs_made counts the jobs the service lists. The body is checked to be
// an object first, because value() throws on other kinds of JSON.
int WorkerFixture::job_posts(const std::string& client_task_id) {
    int posts = 0;
    for (const auto& entry : cloud.journal()) {
        if (entry.value("method", "") != "POST") continue;
        const std::string path = entry.value("path", "");
        if (path.find("/v1/ai/jobs") == std::string::npos) continue;
        const auto& body = entry["body"];
        if (body.is_object() && body.value("client_task_id", "") == client_task_id) ++posts;
    }
    return posts;
}

// Takes the service as a parameter, so a test can ask one other than the fixture's own.
int64_t WorkerFixture::jobs_made(const test_support::DevcloudProcess& service, const std::string& task) {
    int64_t made = 0;
    const Json jobs = service.get_control("/__dev/jobs");
    for (const auto& job : jobs["items"])
        if (job.value("client_task_id", "") == task) ++made;
    return made;
}

// Sends no amount and reads the balance from the answer. Tests take it before and after a task,
// and the difference is the charge.
int64_t WorkerFixture::credits() {
    return cloud.post_control("/__dev/credits", {{"email", kDirector}})["credits_balance"];
}

// COUNT gives a row even for an unknown task, so the result is 0 there and never null.
int64_t WorkerFixture::takes(const std::string& task) {
    return sql_row("SELECT COUNT(*) AS n FROM take WHERE task_id = ?", task)["n"];
}

// The condition is tried before the clock is checked, so it runs at least once, and it may run
// many times.
bool WorkerFixture::wait_until(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kTestLimit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace velmora
