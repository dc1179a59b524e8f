#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace velmora {

// A file written under "<target>.part" and moved to its name only once its data is on
// disk, so a reader never sees a partial file under the final name.
class AtomicFile {
public:
    AtomicFile(std::filesystem::path target, unsigned mode = 0666);
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();  // closes; a file never committed stays as ".part" unless discard() was called

    void write(std::string_view bytes);
    // Full sync of data and metadata, close, rename to the target.
    void commit();
    // Closes and removes the ".part" file.
    void discard();
    const std::filesystem::path& part_path() const { return part_; }

private:
    std::filesystem::path target_, part_;
    int fd_ = -1;
};

// Writes a whole small file atomically (used for state and secrets); throws on failure.
void write_file_atomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode = 0666);
// The last OS error as text for E_IO details.
std::string errno_text(const std::string& what, const std::filesystem::path& path);

}  // namespace velmora
