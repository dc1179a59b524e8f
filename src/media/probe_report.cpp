/*
 * Keeps ffmpeg's reports in a process-wide map guarded by one mutex. A request compares the file's
 * current identity with the stored one; on a mismatch it runs ffmpeg and stores the report only if
 * a second look finds the same identity.
 */
#include "media/probe_report.h"

#include "media/ffmpeg.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <sched.h>
#include <sys/stat.h>
#include <thread>

namespace velmora::media {
namespace {
struct Identity {
    dev_t device;
    ino_t inode;
    off_t size;
    int64_t modified_ns;
    bool operator==(const Identity&) const = default;
};

// None when stat fails; such a file is still handed to ffmpeg, but its report is not remembered.
std::optional<Identity> identity_of(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return Identity{st.st_dev, st.st_ino, st.st_size, int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec};
}

struct Remembered {
    Identity identity;
    std::string report;
};

// Bounded, so that a long session over many files keeps little: when full it starts afresh.
constexpr size_t kMaxRemembered = 4096;

std::mutex remembered_mutex;
std::map<std::string, Remembered>& remembered() {
    static std::map<std::string, Remembered> reports;
    return reports;
}
}  // namespace

std::string probe_report(const std::filesystem::path& file) {
    // Normalising makes "clips/../a.mp4" and "a.mp4" share one entry.
    const std::string key = std::filesystem::absolute(file).lexically_normal().string();
    const auto before = identity_of(file);
    if (before) {
        const std::lock_guard lock(remembered_mutex);
        const auto it = remembered().find(key);
        if (it != remembered().end() && it->second.identity == *before) return it->second.report;
    }
    // The mutex is not held during the run, so probes can overlap; two first calls for one file
    // may both start ffmpeg.
    std::string report = ffmpeg::run_to_end(ffmpeg::prepare(), {"-i", file.string()}).err;
    // A file that changed while ffmpeg read it may have been reported half-written.
    if (before && identity_of(file) == before) {
        const std::lock_guard lock(remembered_mutex);
        // The 4097th entry empties the map and is then kept alone.
        if (remembered().size() >= kMaxRemembered) remembered().clear();
        remembered().insert_or_assign(key, Remembered{*before, report});
    }
    return report;
}

size_t usable_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<size_t>(CPU_COUNT(&set));
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace velmora::media
