/*
 * Keeps the whole State as one JSON document that is read and written in full. Saving writes a
 * ".part" file, syncs it, renames it over the real one and then syncs the directory, so a crash
 * leaves either the old or the new state.
 */
#include "state_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace devcloud {
namespace {

void write_all(int fd, const std::string& data, const std::filesystem::path& path) {
    size_t done = 0;
    while (done < data.size()) {
        // write may accept fewer bytes than asked, so the loop continues from what was taken; a
        // signal merely causes a retry.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("write " + path.string() + ": " + std::strerror(errno));
        }
        done += static_cast<size_t>(n);
    }
}

void fsync_dir(const std::filesystem::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    // Best effort: by now the new file is in place, so a failure here is not reported.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

State load_state(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened counts as a first start with empty state, whereas one that
    // opens but does not parse throws.
    if (!in) return State{};
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        return nlohmann::json::parse(ss.str()).get<State>();
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot read state file " + file.string() + ": " + e.what());
    }
}

void save_state(const std::filesystem::path& file, const State& state) {
    // A text that is not UTF-8 (a client's bytes kept as they came) is written with U+FFFD in its
    // place rather than making this and every later write fail.
    const std::string text = nlohmann::json(state).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::filesystem::path tmp = file.string() + ".part";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("open " + tmp.string() + ": " + std::strerror(errno));
    try {
        write_all(fd, text, tmp);
        // Must precede the rename, or a crash could leave the real name on a file whose data never
        // reached the disk.
        if (::fsync(fd) != 0) throw std::runtime_error("fsync " + tmp.string() + ": " + std::strerror(errno));
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    std::filesystem::rename(tmp, file);
    fsync_dir(file.parent_path());
}

}  // namespace devcloud
