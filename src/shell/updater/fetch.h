#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace velmora::updater {

struct Answer {
    long status = 0;
    std::string body;
};

// GET of a small document. A transport failure throws UpdateError ("error sending request: ...").
Answer fetch_text(const std::string& url);

// Streams the body of a GET into `dest`; `progress(downloaded, total)` follows it (total 0
// when the server does not say). A transport failure or a status other than 2xx throws.
using Progress = std::function<void(uint64_t downloaded, uint64_t total)>;
void download_to(const std::string& url, const std::filesystem::path& dest, const Progress& progress);
}  // namespace velmora::updater
