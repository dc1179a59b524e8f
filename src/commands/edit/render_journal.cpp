#include "commands/edit/render_journal.h"

#include "core/atomic_file.h"
#include "core/file_bytes.h"

#include <algorithm>
#include <iostream>

namespace velmora::edit {

namespace fs = std::filesystem;

namespace {
constexpr std::string_view kSuffix = ".json";
// A record holds two ids, a path and a time.
constexpr uintmax_t kMaxRecordBytes = 64 * 1024;

// Only a name this journal gives (an id of letters, digits and dashes) is read or removed.
bool is_run_id(std::string_view id) {
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

UnfinishedRender parse_record(const fs::path& file, const std::string& run_id) {
    const Json j = Json::parse(read_whole_file(file, kMaxRecordBytes));
    UnfinishedRender r;
    r.run_id = run_id;
    r.project_id = j.at("project_id").get<std::string>();
    r.dest_path = j.at("dest_path").get<std::string>();
    r.started_at = j.at("started_at").get<int64_t>();
    return r;
}
}  // namespace

OJson UnfinishedRender::to_json() const {
    return {{"project_id", project_id}, {"run_id", run_id}, {"dest_path", dest_path}, {"started_at", started_at}};
}

RenderJournal::RenderJournal(fs::path dir) : dir_(std::move(dir)) {
    std::error_code ec;
    fs::create_directories(dir_, ec);
    for (fs::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.ends_with(kSuffix)) earlier_.push_back(name.substr(0, name.size() - kSuffix.size()));
    }
}

void RenderJournal::record(const UnfinishedRender& render) {
    if (!is_run_id(render.run_id)) return;
    const OJson body = {
        {"project_id", render.project_id}, {"dest_path", render.dest_path}, {"started_at", render.started_at}};
    try {
        write_file_atomically(dir_ / (render.run_id + std::string(kSuffix)), body.dump(), 0600);
    } catch (const std::exception& e) {
        // A record that cannot be written costs only the word at the next start, not the render.
        std::cerr << "velmora: cannot record the render " << render.run_id << ": " << e.what() << "\n";
    }
}

void RenderJournal::erase(const std::string& run_id) {
    if (!is_run_id(run_id)) return;
    std::error_code ignored;
    fs::remove(dir_ / (run_id + std::string(kSuffix)), ignored);
}

std::vector<UnfinishedRender> RenderJournal::take_earlier() {
    std::vector<UnfinishedRender> out;
    for (const std::string& run_id : earlier_) {
        const fs::path file = dir_ / (run_id + std::string(kSuffix));
        if (!is_run_id(run_id) || !fs::is_regular_file(fs::symlink_status(file))) continue;
        try {
            out.push_back(parse_record(file, run_id));
        } catch (const std::exception& e) {
            std::cerr << "velmora: the record " << file.string()
                      << " of an unfinished render is unreadable: " << e.what() << "\n";
        }
        erase(run_id);
    }
    earlier_.clear();
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.started_at < b.started_at; });
    return out;
}

}  // namespace velmora::edit
