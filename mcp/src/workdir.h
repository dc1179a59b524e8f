#pragma once
// The directory where tool results land (VELMORA_WORKDIR). Names are made from sanitised ids, so
// no input can place a file outside it, and an existing file is never replaced: a second result
// under a taken name gets a numbered name instead.
#include "partial_file.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace mcp {

class Workdir {
public:
    // Creates the directory with its parents when missing. ToolFailure "E_CONFIG" when no directory
    // is configured, "E_IO" when it cannot be made.
    explicit Workdir(const std::filesystem::path& root);

    const std::filesystem::path& root() const { return root_; }

    // Gives a finished file the name "<stem>.<ext>", or "<stem>-2.<ext>", "<stem>-3.<ext>", ... when
    // that is taken. Returns the full path.
    std::filesystem::path publish(PartialFile& file, const std::string& stem, const std::string& ext) const;

    // Writes bytes through a partial file and publishes them.
    std::filesystem::path write(const std::string& stem, const std::string& ext, std::string_view bytes) const;

private:
    std::filesystem::path root_;
};

// A file-name stem from an id chosen elsewhere (the service's job id): letters, digits, ".", "_"
// and "-" kept, anything else "_", never starting with "." and at most 100 characters.
std::string safe_file_stem(std::string_view id);

}  // namespace mcp
