/*
 * Checks when media::probe_report asks ffmpeg again and how many CPUs media::usable_cpus counts.
 * Each change is applied to a fresh copy of a one-second tone that has already been probed once,
 * so the text of the second report tells whether the first was reused. The CPU test compares the
 * count with the affinity mask of the thread that asks.
 */
#include "media/probe_report.h"

#include "media/ffmpeg.h"
#include "support/temp_dir.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <thread>

namespace velmora {

namespace fs = std::filesystem;

namespace {
// Returns void because ASSERT_EQ needs it; a failure leaves this helper but not the calling test.
void make_tone(const fs::path& file, int seconds) {
    const auto run = ffmpeg::run_to_end(ffmpeg::prepare(),
                                        {"-v", "error", "-y", "-f", "lavfi", "-i",
                                         "sine=frequency=440:duration=" + std::to_string(seconds), file.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
}

// Zeros over the file's bytes, through the same inode: its size stays, its content is no media.
void zero_in_place(const fs::path& file) {
    // Opening for both reading and writing keeps the old content; opening for output alone would
    // cut the file to 0 bytes before its size is read below.
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out << std::string(fs::file_size(file), '\0');
}

struct Change {
    const char* name;
    std::function<void(const fs::path& file, const fs::path& dir)> apply;
    bool keep_time;          // the modification time is set back to what it was
    const char* report_has;  // a text the report after the change contains
};
}  // namespace

TEST(ProbeReport, IsAskedAnewOnlyWhenTheFileChanged) {
    // The first row expects the old duration although the bytes are now zeros, which proves that
    // the report was reused. The last row ends with the same bytes, size and time and differs only
    // in being another file under that name, so it must be probed again.
    const std::vector<Change> changes = {
        {"rewritten in place with the same size and time", [](auto& file, auto&) { zero_in_place(file); }, true,
         "Duration: 00:00:01.00"},
        {"rewritten in place with the same size, a new time", [](auto& file, auto&) { zero_in_place(file); }, false,
         "Invalid data"},
        {"written anew with another size, the same time", [](auto& file, auto&) { make_tone(file, 2); }, true,
         "Duration: 00:00:02.00"},
        {"replaced by another file of the same size and time",
         [](auto& file, auto& dir) {
             fs::copy_file(file, dir / "other.wav");
             zero_in_place(dir / "other.wav");
             fs::rename(dir / "other.wav", file);
         },
         true, "Invalid data"},
    };
    TempDir samples;
    make_tone(samples / "tone.wav", 1);
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        TempDir dir;
        const fs::path file = dir / "tone.wav";
        fs::copy_file(samples / "tone.wav", file);
        // This first call also leaves behind the report that the second call may reuse.
        ASSERT_NE(media::probe_report(file).find("Duration: 00:00:01.00"), std::string::npos);
        const auto time = fs::last_write_time(file);
        change.apply(file, dir.path());
        // The time is set outright in both cases: a quick rewrite might otherwise land on the same
        // timestamp, and one second more is a sure difference.
        fs::last_write_time(file, change.keep_time ? time : time + std::chrono::seconds(1));
        EXPECT_NE(media::probe_report(file).find(change.report_has), std::string::npos);
    }
}

TEST(ProbeReport, RunsAsManyProbesAtOnceAsTheProcessHasCpus) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(media::usable_cpus(), static_cast<size_t>(CPU_COUNT(&all)));
    size_t pinned = 0;
    // The affinity is narrowed in a thread of its own, so it ends with that thread and the test's
    // own thread keeps its CPUs.
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        // Takes the first CPU the process may use, since CPU 0 need not be among them.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &one);
                break;
            }
        // If pinning fails, `pinned` stays 0 and the expectation below fails.
        if (::sched_setaffinity(0, sizeof one, &one) == 0) pinned = media::usable_cpus();
    }).join();
    EXPECT_EQ(pinned, 1u);
}

}  // namespace velmora
