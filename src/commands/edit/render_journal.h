#pragma once
#include "core/json.h"
#include "core/own_folder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Each running render is recorded in a file of its own while it runs, so that the start after
// a quit that stopped it, or a crash, tells the director which video was never written.
namespace velmora::edit {

struct UnfinishedRender {
    std::string project_id, run_id, dest_path;
    int64_t started_at = 0;  // seconds since the epoch
    OJson to_json() const;
};

class RenderJournal {
public:
    // Keeps its records in `dir` (made if missing); those found there are an earlier process's.
    // While a link or anything but a folder holds that name, it keeps and reads no record.
    explicit RenderJournal(const std::filesystem::path& dir);

    void record(const UnfinishedRender& render);
    void erase(const std::string& run_id);

    // The renders earlier processes left unfinished, oldest first: each is given once, its
    // record removed. A record that cannot be read is removed, and said on the error stream.
    std::vector<UnfinishedRender> take_earlier();

private:
    OwnFolder dir_;
    std::vector<std::string> earlier_;  // the run ids of the records found at the start
};

}  // namespace velmora::edit
