/*
 * Finds the traces a render leaves, as hidden files beside its destination and as entries in
 * /proc, and prepares a project whose render lasts long enough to be caught running. Nothing is
 * cached: each call looks at the disk or /proc afresh, so a test can hand either search to
 * wait_until as its condition.
 */
#include "render_processes.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace velmora {

namespace fs = std::filesystem;

std::vector<std::string> hidden_files(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with(".velmora-")) out.push_back(e.path().filename());
    return out;
}

std::vector<pid_t> renders_in(const fs::path& dir) {
    std::vector<pid_t> out;
    std::error_code ec;
    // A failed open or step ends the scan through ec instead of throwing.
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename();
        if (!std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        std::vector<std::string> args;
        std::ifstream in(it->path() / "cmdline", std::ios::binary);
        // Arguments in cmdline end in a null byte. A zombie's cmdline is empty, which the
        // args.empty() test below skips before args[0] is read.
        for (std::string arg; std::getline(in, arg, '\0');) args.push_back(arg);
        // The added slash keeps /tmp/a from matching /tmp/ab/x.mp4.
        const auto names_dir = [&](const std::string& a) { return a.starts_with(dir.string() + "/"); };
        if (!args.empty() && fs::path(args[0]).filename() == "ffmpeg" &&
            std::find(args.begin(), args.end(), "-filter_complex") != args.end() &&
            std::any_of(args.begin(), args.end(), names_dir))
            out.push_back(std::stoi(pid));
    }
    return out;
}

bool wait_until(const std::function<bool()>& done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

Json SlowRenderTest::slow_render(const fs::path& to) {
    const std::string p = make_project("9:16");
    save(p, Json::array({media_clip(media_samples::coloured("red", 440), 0, 0, {{"out_s", 600}})}));
    std::ofstream(to) << "earlier";
    return {{"projectId", p}, {"destPath", to.string()}, {"height", 1080}};
}

}  // namespace velmora
