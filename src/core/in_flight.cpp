#include "core/in_flight.h"

#include <fstream>
#include <iterator>
#include <mutex>

namespace velmora::in_flight {

namespace fs = std::filesystem;

namespace {
constexpr const char* kRecords = "in-flight";

std::mutex lock;
fs::path records_dir;  // empty: nothing is recorded

fs::path current_records_dir() {
    std::lock_guard guard(lock);
    return records_dir;
}
}  // namespace

void keep_records_in(const fs::path& data_dir) {
    std::error_code ignored;
    fs::create_directories(data_dir / kRecords, ignored);
    std::lock_guard guard(lock);
    records_dir = data_dir / kRecords;
}

void remove_leftovers(const fs::path& data_dir, bool (*is_own)(std::string_view file_name)) {
    std::error_code ec;
    for (fs::directory_iterator it(data_dir / kRecords, ec), end; !ec && it != end; it.increment(ec)) {
        std::ifstream in(it->path());
        const fs::path temp(std::string(std::istreambuf_iterator<char>(in), {}));
        std::error_code ignored;
        if (temp.is_absolute() && is_own(temp.filename().native()) &&
            fs::is_regular_file(fs::symlink_status(temp, ignored)))
            fs::remove(temp, ignored);
        fs::remove(it->path(), ignored);
    }
}

Record::Record(const fs::path& temp) {
    const fs::path dir = current_records_dir();
    if (dir.empty()) return;
    file_ = dir / temp.filename();  // temporaries' names are unique
    std::ofstream(file_) << fs::absolute(temp).native();
}

Record::~Record() {
    std::error_code ignored;
    if (!file_.empty()) fs::remove(file_, ignored);
}

}  // namespace velmora::in_flight
