#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

// A file written under "<target>.part" and moved to its name only once its data is on
// disk, so a reader never sees a partial file under the final name. The ".part" file is
// created new (fresh_file.h), never written through what stands at its name, and the rename
// replaces a link at the target rather than following it.
class AtomicFile {
public:
    AtomicFile(const std::filesystem::path& target, unsigned mode = 0666);
    // `name` in the open folder `folder`, which stays the caller's; `shown` names it in errors.
    AtomicFile(int folder, std::string name, std::filesystem::path shown, unsigned mode);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();  // closes; a file never committed stays as ".part" unless discard() was called

    void write(std::string_view bytes);
    // Sets the mode exactly, whatever the process's mask.
    void set_mode(unsigned mode);
    // Full sync of data and metadata, close, rename to the target.
    void commit();
    // Closes and removes the ".part" file.
    void discard();

private:
    void open(unsigned mode);

    int folder_ = -1;
    bool own_folder_ = false;
    std::string name_, part_;
    std::filesystem::path shown_, part_shown_;
    int fd_ = -1;
};

// Writes a whole small file atomically with exactly `mode` (used for state and secrets); throws on failure.
void write_file_atomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode);
// The same of `name` in the open folder `folder`.
void write_file_atomically_at(int folder, const std::string& name, const std::filesystem::path& shown,
                              std::string_view bytes, unsigned mode);
// The last OS error as text for E_IO details.
std::string errno_text(const std::string& what, const std::filesystem::path& path);

}  // namespace velmora
