#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

struct StoredFile {
    std::string path;    // relative to the media directory, "/" separated
    std::string sha256;  // lower-case hex
};

// Every file the system produces or imports lives under one media directory, written
// under a fresh time-ordered name through a ".part" file that is synced and renamed.
class MediaStore {
public:
    explicit MediaStore(std::filesystem::path root) : root_(std::move(root)) {}
    const std::filesystem::path& root() const { return root_; }

    StoredFile save_bytes(std::string_view subdir, std::string_view ext, std::string_view bytes) const;
    // Streams the copy and the digest; the extension is the source's own, lower-cased ("bin" if none).
    StoredFile import_file(std::string_view subdir, const std::filesystem::path& source) const;
    // A fresh name for a file that another writer fills (a streamed download): the
    // relative path to store and the absolute path to write through its ".part" file.
    struct Target {
        std::string path;
        std::filesystem::path absolute;
    };
    Target allocate(std::string_view subdir, std::string_view ext) const;
    // A JPEG thumbnail (fit in 512×512, quality 75) under "thumbs/"; none when the image does not decode.
    std::optional<std::string> make_image_thumb(std::string_view relative) const;

    // Removes the ".part" files below the root that a writer killed part-way left behind.
    // Only for the start, before anything writes there.
    void remove_unfinished() const;

    // The one checked join of a relative path with the root: refuses absolute and empty
    // paths and any "." or ".." component with "E_PATH".
    std::filesystem::path resolve(std::string_view relative) const;
    // The same for a file about to be read: also refuses, with "E_PATH", a path whose links
    // lead out of the media directory.
    std::filesystem::path resolve_inside(std::string_view relative) const;

private:
    std::filesystem::path prepare_dir(std::string_view subdir) const;
    std::filesystem::path root_;
};

namespace media {
std::string hex(std::string_view bytes);
}

}  // namespace velmora
