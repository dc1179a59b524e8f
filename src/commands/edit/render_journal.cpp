/*
 * Keeps one small JSON file per running render, named after its run id. The constructor notes the
 * ids already on disk; `record` and `erase` then add and drop files for this process's renders.
 * `take_earlier` reads the noted files, deletes them and returns what could be parsed. Trouble
 * with a record is reported on the error stream instead of stopping the caller.
 */
#include "commands/edit/render_journal.h"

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
    // The allowed characters leave out slashes and dots, so an id cannot form a path out of the
    // folder.
    return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    });
}

std::string record_name(const std::string& run_id) { return run_id + std::string(kSuffix); }

UnfinishedRender parse_record(const OwnFolder& dir, const std::string& run_id) {
    const Json j = Json::parse(dir.read(record_name(run_id), kMaxRecordBytes));
    UnfinishedRender r;
    // The id comes from the file's name, since the body does not hold it. A missing or mistyped
    // field throws, which `take_earlier` catches.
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

RenderJournal::RenderJournal(const fs::path& dir) : dir_(dir) {
    if (!dir_.held())
        std::cerr << "velmora: renders are not recorded in " << dir.string() << ": " << dir_.refusal() << "\n";
    // Listed once, before this process records anything, so its own renders are never taken for
    // earlier ones. "a1.json" gives the id "a1".
    for (const std::string& name : dir_.files()) {
        if (!name.ends_with(kSuffix)) continue;
        std::string run_id = name.substr(0, name.size() - kSuffix.size());
        if (is_run_id(run_id)) earlier_.push_back(std::move(run_id));
    }
}

void RenderJournal::record(const UnfinishedRender& render) {
    if (!dir_.held() || !is_run_id(render.run_id)) return;
    const OJson body = {
        {"project_id", render.project_id}, {"dest_path", render.dest_path}, {"started_at", render.started_at}};
    try {
        dir_.write(record_name(render.run_id), body.dump());
    } catch (const std::exception& e) {
        // A record that cannot be written costs only the word at the next start, not the render.
        std::cerr << "velmora: cannot record the render " << render.run_id << ": " << e.what() << "\n";
    }
}

void RenderJournal::erase(const std::string& run_id) {
    if (is_run_id(run_id)) dir_.remove(record_name(run_id));
}

std::vector<UnfinishedRender> RenderJournal::take_earlier() {
    std::vector<UnfinishedRender> out;
    for (const std::string& run_id : earlier_) {
        try {
            out.push_back(parse_record(dir_, run_id));
        } catch (const std::exception& e) {
            std::cerr << "velmora: the record " << (dir_.path() / record_name(run_id)).string()
                      << " of an unfinished render is unreadable: " << e.what() << "\n";
        }
        // Runs after a failed parse too, or the same unreadable record would be reported at each
        // start.
        erase(run_id);
    }
    earlier_.clear();
    // The files are listed by name, not by age, so the order has to be made here.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.started_at < b.started_at; });
    return out;
}

}  // namespace velmora::edit
