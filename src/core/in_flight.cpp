#include "core/in_flight.h"

#include "core/own_folder.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <mutex>
#include <unistd.h>

namespace velmora::in_flight {

namespace fs = std::filesystem;

namespace {
constexpr const char* kRecords = "in-flight";
// A record holds one folder's path, and a path is never longer than this.
constexpr uintmax_t kMaxRecordBytes = PATH_MAX;

std::mutex lock;
// Held open while records are kept, so a link put in its place later leads no record elsewhere.
std::shared_ptr<const OwnFolder> records_folder;  // none: nothing is recorded

std::shared_ptr<const OwnFolder> current_records() {
    std::lock_guard guard(lock);
    return records_folder;
}

// Only a plain absolute path names a folder: no "." or ".." step may lead the sweep
// somewhere other than what the path reads as.
bool is_plain_absolute(const fs::path& folder) {
    if (!folder.is_absolute()) return false;
    for (const auto& step : folder.relative_path())
        if (step == "." || step == "..") return false;
    return true;
}

// The folder that holds the temporary `name`, as the record's text gives it: the folder's
// path ending in "/", or, as records were written before, the temporary's whole path.
// Empty, with the reason in `problem`, when the text names no such folder.
fs::path folder_of(const std::string& text, const std::string& name, std::string& problem) {
    if (text.find('\0') != std::string::npos) {
        problem = "the record holds a NUL";
        return {};
    }
    fs::path folder;
    if (text.ends_with('/')) {
        folder = text.size() == 1 ? text : text.substr(0, text.size() - 1);
    } else {
        const fs::path whole(text);
        if (whole.filename() != name) {
            problem = "the record names a file other than its own temporary";
            return {};
        }
        folder = whole.parent_path();
    }
    if (!is_plain_absolute(folder)) {
        problem = "the record's folder is not a plain absolute path";
        return {};
    }
    return folder;
}

// Removes the temporary that the record `name` names; the reason it was left, empty when it was
// removed or was already gone.
std::string remove_recorded(const OwnFolder& records, const std::string& name,
                            bool (*is_own)(std::string_view file_name)) {
    if (!is_own(name)) return "the record is not named after a temporary of this program";
    std::string text;
    try {
        text = records.read(name, kMaxRecordBytes);
    } catch (const std::exception&) { return "the record cannot be read"; }
    std::string problem;
    const fs::path folder = folder_of(text, name, problem);
    if (folder.empty()) return problem;
    // The file is looked up in the folder once opened, so the folder cannot change under the
    // check and the removal.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return "its folder " + folder.string() + " cannot be opened: " + std::strerror(errno);
    problem = remove_regular_file_at(dir, name);
    ::close(dir);
    return problem.empty() ? "" : (folder / name).string() + ": " + problem;
}
}  // namespace

void keep_records_in(const fs::path& data_dir) {
    auto records = std::make_shared<const OwnFolder>(data_dir / kRecords);
    if (!records->held()) {
        std::cerr << "velmora: exports' hidden files are not recorded in " << records->path().string() << ": "
                  << records->refusal() << "\n";
        records.reset();
    }
    std::lock_guard guard(lock);
    records_folder = std::move(records);
}

void remove_leftovers(const fs::path& data_dir, bool (*is_own)(std::string_view file_name)) {
    const OwnFolder records(data_dir / kRecords);
    for (const std::string& name : records.files()) {
        const std::string problem = remove_recorded(records, name, is_own);
        if (!problem.empty())
            std::cerr << "velmora: left what the record " << (records.path() / name).string() << " names: " << problem
                      << "\n";
        records.remove(name);
    }
}

Record::Record(const fs::path& temp) : records_(current_records()), name_(temp.filename().native()) {
    if (!records_) return;
    // Named after the temporary, whose name is unique; holding the folder it is written in,
    // resolved, as the sweep takes only a plain path.
    std::error_code ec;
    fs::path folder = fs::canonical(fs::absolute(temp).parent_path(), ec);
    if (ec) folder = fs::absolute(temp).parent_path().lexically_normal();
    try {
        records_->create(name_, (folder / "").native());
    } catch (const std::exception& e) {
        // Without its record the temporary is only left behind if the process is killed.
        std::cerr << "velmora: cannot record " << temp.string() << ": " << e.what() << "\n";
        records_.reset();
    }
}

Record::~Record() {
    if (records_) records_->remove(name_);
}

}  // namespace velmora::in_flight
