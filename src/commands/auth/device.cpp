/*
 * Supplies the two values a sign-in sends about this installation: a stored identifier and a
 * readable device name. The identifier comes from the settings or is made anew, and storage errors
 * derived from std::exception never reach the caller. The name comes from the environment or,
 * failing that, from a child process whose output is read through a pipe.
 */
#include "cloud/utf8_lossy.h"
#include "commands/auth/auth.h"
#include "core/text.h"
#include "db/ids.h"
#include "services/settings.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace velmora {

namespace auth {
namespace {
// Standard output of `hostname`, started without a shell; empty when it cannot be started.
std::string hostname_output() {
    int out[2];
    // Close-on-exec keeps the pipe's own descriptors out of the started program; the copy made by
    // dup2 lacks the flag and survives as its standard output.
    if (::pipe2(out, O_CLOEXEC) != 0) return "";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char name[] = "hostname";
    char* argv[] = {name, nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "hostname", &actions, nullptr, argv, environ);
    // The parent's write end has to be closed before reading, or read would never report the end
    // of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    if (rc == 0) {
        char buffer[512];
        // Zero means the child's side is closed. An interrupted read is retried; another error
        // ends the loop and keeps the text so far.
        for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        // Collects the child so it does not linger as a zombie; its exit status does not affect
        // the result.
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    ::close(out[0]);
    return text;
}
}  // namespace

std::string device_id(AppState& app) {
    try {
        // An empty stored value counts as none, and so does a read that throws: both lead to a new
        // id.
        if (auto stored = settings::get(*app.pool, "device_id"); stored && !stored->empty()) return *stored;
    } catch (const std::exception&) {}
    std::string id = db::new_id();
    try {
        settings::set(*app.pool, "device_id", id);
    } catch (const std::exception&) {
        // Not kept: this sign-in still sends it, the next one makes another.
    }
    return id;
}

std::string device_name() {
    const char* env = std::getenv("HOSTNAME");
    // A HOSTNAME that is not valid UTF-8 is passed over for the command's output, which is made
    // valid before trimming.
    const std::string host =
        env && text::is_valid_utf8(env) ? std::string(env) : text::trim(cloud::lossy_utf8(hostname_output()));
    return host + " (linux)";
}
}  // namespace auth

}  // namespace velmora
