#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// A folder of the program's own records inside the data directory ("in-flight", "renders").
// It is opened without following a link and written, read and swept only through that opening:
// when a link (to a user's folder, say) or anything but a folder holds its name, no record is
// kept there and nothing there is read or removed, and a link put in its place later leads
// nothing there either.
class OwnFolder {
public:
    // Made when missing.
    explicit OwnFolder(std::filesystem::path path);
    ~OwnFolder();
    OwnFolder(const OwnFolder&) = delete;
    OwnFolder& operator=(const OwnFolder&) = delete;

    // Whether it is a folder of the program's own; else `refusal` says why not.
    bool held() const { return fd_ >= 0; }
    const std::string& refusal() const { return refusal_; }
    const std::filesystem::path& path() const { return path_; }

    // The names of the regular files directly in it.
    std::vector<std::string> files() const;
    // The text of its regular file `name` ("E_IO" when it is none or cannot be read, "E_PARAM"
    // past `limit` bytes).
    std::string read(const std::string& name, uintmax_t limit) const;
    // Replaces `name` with an owner-only file holding `text`, synced and renamed into place
    // (atomic_file.h). "E_IO" when it cannot, or the folder is not held.
    void write(const std::string& name, std::string_view text) const;
    // Creates `name` new (fresh_file.h) holding `text`, unsynced: for a record that needs only
    // outlast the process. "E_IO" as write().
    void create(const std::string& name, std::string_view text) const;
    // Removes `name` when it is a regular file, and nothing else.
    void remove(const std::string& name) const;

private:
    // The held descriptor; "E_IO" with the refusal when there is none.
    int held_fd() const;

    std::filesystem::path path_;
    std::string refusal_;
    int fd_ = -1;
};

// Removes `name` in the open folder `folder` if it is a regular file; the reason it stays
// otherwise ("" when it was removed or is not there).
std::string remove_regular_file_at(int folder, const std::string& name);

}  // namespace velmora
