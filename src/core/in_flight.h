#pragma once
#include "core/own_folder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

// Temporaries being written outside the data directory (an export's hidden file beside its
// destination) are recorded inside it while they exist, so the start after a kill finds and
// removes them wherever they are, instead of leaving them in the user's folder.
namespace velmora::in_flight {

// Records go to "in-flight" in this data directory from now on, the folder held open (own_folder.h);
// before, nothing is recorded, nor while a link or anything but a folder holds that name.
void keep_records_in(const std::filesystem::path& data_dir);

// Removes the temporaries that records of a killed process name, and the records: the regular
// files of the data directory's own "in-flight" folder, never what a link there leads to. A record is
// named after its temporary and holds the folder it is in; only a regular file of that name
// directly in that folder is removed, and only when `is_own` accepts the name, the folder's
// path is a plain absolute one and the record holds nothing else. Whatever a record names
// beyond that is left, and said on the error stream: a record never costs a user's file.
void remove_leftovers(const std::filesystem::path& data_dir, bool (*is_own)(std::string_view file_name));

// The record of one temporary, made before the temporary and removed with this object (by
// then the temporary has been renamed or removed).
class Record {
public:
    explicit Record(const std::filesystem::path& temp);
    ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

private:
    std::shared_ptr<const OwnFolder> records_;  // none: not recorded
    std::string name_;
};

}  // namespace velmora::in_flight
