#include "startup.h"

#include "commands/common/temp_files.h"
#include "commands/edit/render_registry.h"
#include "core/in_flight.h"
#include "core/mcp_state.h"
#include "core/path_guard.h"
#include "core/private_temp_dir.h"
#include "core/runtime.h"
#include "db/migrations.h"
#include "orphan_takes.h"
#include "queue/task_queue.h"
#include "secure/tokens.h"
#include "services/cloud_settings.h"
#include "services/settings.h"

#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace velmora {

namespace fs = std::filesystem;

namespace startup {

namespace {
// A render stops within a fraction of a second; its clean-up must not hold the exit for long.
constexpr auto kRenderStop = std::chrono::seconds(5);
}  // namespace

fs::path resolve_data_dir() {
    if (const char* dir = std::getenv("VELMORA_DATA_DIR"); dir && *dir) return dir;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return fs::path(xdg) / "ai.velmora.desktop";
    const char* home = std::getenv("HOME");
    if (!home || !*home) throw std::runtime_error("cannot resolve the application data directory: HOME is not set");
    return fs::path(home) / ".local" / "share" / "ai.velmora.desktop";
}

DataDirLock::DataDirLock(const fs::path& data_dir) {
    const fs::path file = data_dir / "velmora.lock";
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) throw std::runtime_error("cannot open " + file.string());
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
        throw std::runtime_error("another Velmora process is already using " + data_dir.string());
    }
}

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

States setup(const fs::path& data_dir, const Options& options) {
    fs::create_directories(data_dir);
    secure::configure(data_dir);
    // It opens while the rest is set up: loading the keyring and asking it take a while. Where no
    // thread is to be had, it opens when waited for below.
    std::future<void> token_store;
    if (options.open_token_store)
        token_store = std::async(std::launch::async | std::launch::deferred, secure::open_store);

    States states;
    states.app = std::make_shared<AppState>();
    states.app->pool = db::init((data_dir / "velmora.db").string());

    const fs::path media_root = data_dir / "media";
    std::error_code ignored;
    fs::create_directories(media_root, ignored);
    states.app->media_store = std::make_shared<MediaStore>(media_root);
    // What a killed process left half-written: downloads and imports under the media directory
    // (before the queue resumes and downloads again), an export's hidden file wherever it was
    // written, a render's text files in the temporary directory. Take files no row names are
    // set aside, never removed.
    states.app->media_store->remove_unfinished();
    set_aside_unlinked_take_files(*states.app->pool, data_dir);
    in_flight::remove_leftovers(data_dir, export_::is_temp_file_name);
    in_flight::keep_records_in(data_dir);
    // Renders the last run began and never finished, told to the director once asked for.
    edit::RenderRegistry::shared().keep_records_in(data_dir / "renders");
    remove_stale_temp_dirs();

    states.handle = std::make_shared<AppHandle>();
    states.handle->data_dir = data_dir;
    path_guard::protect_data_dir(data_dir);
    states.handle->events = std::make_shared<EventHub>();

    const unsigned concurrency = settings::parse_concurrency(settings::get_or(*states.app->pool, "concurrency", "1"));
    states.queue = std::make_shared<TaskQueue>(states.app->pool, states.handle, states.app->media_store, concurrency);
    if (options.resume_tasks) {
        // Reading the unfinished tasks is short: with no thread to spare it is done here.
        try {
            Runtime::shared().spawn([queue = states.queue] { queue->recover(); });
        } catch (const Runtime::NoThread&) { states.queue->recover(); }
    }
    states.mcp = std::make_shared<McpState>();
    if (token_store.valid()) token_store.get();
    // A pair stored by an earlier build, without its service, is the set address's from now on.
    secure::load_tokens_at(settings::cloud_client(*states.app->pool).base());
    return states;
}

void stop_companions(const States& states) {
    if (states.mcp) states.mcp->shutdown();
}

void stop_renders() { edit::RenderRegistry::shared().stop_all(kRenderStop); }

void on_exit(const States& states) {
    stop_companions(states);
    // No render outlives the process.
    stop_renders();
    if (states.queue) states.queue->stop();
}
}  // namespace startup

}  // namespace velmora
