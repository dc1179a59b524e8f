/*
 * Downloads a URL into a partial file and publishes it under its final name only once the transfer
 * is complete. download_to is the retry loop and download_once a single attempt with its own file
 * and transfer, so a retry starts from the first byte.
 */
#include "download.h"

#include "core/passing_failure.h"
#include "curl_transfer.h"
#include "media_format.h"
#include "tool_failure.h"

#include <optional>

namespace mcp {
namespace {

// Carries a write failure past libcurl, which can only report that the callback stopped.
struct Sink {
    PartialFile& file;
    std::optional<ToolFailure> error;
};

size_t write_chunk(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    // An exception must not unwind through libcurl's C frames, so it is stored here and rethrown
    // after perform.
    try {
        sink->file.write({data, size * count});
        return size * count;
    } catch (const ToolFailure& e) {
        sink->error = e;
        return 0;  // makes libcurl stop the transfer
    }
}

std::filesystem::path download_once(const Workdir& dir, const std::string& url, const std::string& stem,
                                    const std::string& fallback_ext, const Cancellation& cancellation) {
    PartialFile file(dir.root());
    Sink sink{file, std::nullopt};
    CurlTransfer transfer(url, cancellation);
    transfer.follow_redirects();
    // Makes a status of 400 and above fail the transfer, so an error page is not saved as the
    // result.
    curl_easy_setopt(transfer.handle(), CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(transfer.handle(), CURLOPT_WRITEFUNCTION, &write_chunk);
    curl_easy_setopt(transfer.handle(), CURLOPT_WRITEDATA, &sink);
    try {
        transfer.perform();
    } catch (const ToolFailure& e) {
        // Checked first: curl reports a failed disk write as a transfer error, which would hide
        // the real cause.
        if (sink.error) throw *sink.error;
        if (e.code() != "E_NETWORK") throw;
        throw ToolFailure(e.code(), "download of " + url + " failed: " + e.what(), e.passing());
    }
    file.finish();
    return dir.publish(file, stem, sniff_extension(file.head()).value_or(fallback_ext));
}

}  // namespace

std::filesystem::path download_to(const Workdir& dir, const std::string& url, const std::string& stem,
                                  const std::string& fallback_ext, const Cancellation& cancellation) {
    // One attempt more than there are pauses: with three pauses, the failures at tried 0, 1 and 2
    // each wait, and the one at 3 is thrown. A failure that is not passing is thrown at once.
    for (size_t tried = 0;; ++tried) {
        try {
            return download_once(dir, url, stem, fallback_ext, cancellation);
        } catch (const ToolFailure& e) {
            if (!e.passing() || tried == velmora::kDownloadRetryPauses.size()) throw;
        }
        if (!cancellation.wait_for(velmora::kDownloadRetryPauses[tried]))
            throw ToolFailure("E_CANCELED", "the call was cancelled");
    }
}

}  // namespace mcp
