#pragma once
// The peak resident memory of the ffmpeg processes this process starts, whichever of its
// threads starts them (a command runs on a worker thread): a watcher reads the children
// of every thread from /proc every few milliseconds and keeps the largest high-water mark
// (VmHWM) that a child reported. The mark only grows, so a reading misses at most what a
// child adds in its last milliseconds.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace velmora::bench {
class ChildMemory {
public:
    explicit ChildMemory(std::string program = "ffmpeg") : program_(std::move(program)) {
        watcher_ = std::thread([this] {
            while (!stop_) {
                look();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~ChildMemory() {
        stop_ = true;
        watcher_.join();
    }
    ChildMemory(const ChildMemory&) = delete;
    ChildMemory& operator=(const ChildMemory&) = delete;

    // The largest peak of one child since the start or the last call, in bytes.
    long long take_peak_bytes() { return peak_kb_.exchange(0) * 1024; }

private:
    void look() {
        namespace fs = std::filesystem;
        std::error_code ignored;
        for (const auto& task : fs::directory_iterator("/proc/self/task", ignored)) {
            std::ifstream children(task.path() / "children");
            for (std::string pid; children >> pid;) {
                std::string name;
                std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
                if (name != program_) continue;
                std::ifstream status("/proc/" + pid + "/status");
                for (std::string line; std::getline(status, line);) {
                    if (!line.starts_with("VmHWM:")) continue;
                    long long kb = 0;
                    std::istringstream(line.substr(6)) >> kb;
                    long long seen = peak_kb_.load();
                    while (kb > seen && !peak_kb_.compare_exchange_weak(seen, kb)) {}
                }
            }
        }
    }

    std::string program_;
    std::atomic<bool> stop_{false};
    std::atomic<long long> peak_kb_{0};
    std::thread watcher_;
};

inline std::string megabytes(long long bytes) { return std::to_string(bytes / (1024 * 1024)) + " MB"; }
}  // namespace velmora::bench
