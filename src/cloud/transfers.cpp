/*
 * Uploads images to the cloud service and downloads files by URL. Both uploads build a body and
 * share one authorised POST that must answer with a URL. Both downloads run through one retry
 * loop, which restarts the whole transfer after a passing failure and turns the last failure into
 * an exception.
 */
#include "cloud/base64.h"
#include "cloud/cloud_client.h"
#include "cloud/http_transfer.h"
#include "core/atomic_file.h"
#include "core/text.h"

#include <functional>
#include <thread>

namespace velmora {

namespace {
std::string upload_name(const std::filesystem::path& file) {
    std::string name = file.filename().string();
    return name.empty() || !text::is_valid_utf8(name) ? "image.jpg" : name;
}

// The request only views the URL, so the string passed in must outlive the transfer.
cloud::http::Request download_request(const std::string& url, const CloudClient::Limits& limits) {
    cloud::http::Request request;
    request.method = "GET";
    request.url = url;
    request.overall = limits.overall;
    request.download = true;
    request.stall = limits.stall;
    return request;
}

bool failed(const cloud::http::Result& result) { return result.refused || result.error; }

// The last failure of a download as the callers see it: every one is "E_NETWORK". An address
// that can never be fetched is refused for good like a file the server no longer serves.
[[noreturn]] void fail(const cloud::http::Result& result) {
    // Called only after failed() held, so a result that was not refused has an error text to read.
    const AppError error("E_NETWORK", result.refused ? "download failed" : *result.error);
    // Tested first because a refused reply can be passing as well, and it must then not be
    // reported as refused for good.
    if (result.passing) throw cloud::PassingFailure(error);
    if (result.refused || result.unusable_url) throw cloud::RefusedDownload(error);
    throw error;
}

// Runs `attempt` (a whole download from its start) until it succeeds, fails for good or the
// pauses run out.
void with_retries(const CloudClient::Limits& limits, const std::function<cloud::http::Result()>& attempt) {
    for (size_t tried = 0;; ++tried) {
        const cloud::http::Result result = attempt();
        if (!failed(result)) return;
        // Two pauses allow three attempts: the first two failures sleep, the third has tried == 2
        // and throws. With no pauses there is a single attempt.
        if (!result.passing || tried == limits.download_retry_pauses.size()) fail(result);
        std::this_thread::sleep_for(limits.download_retry_pauses[tried]);
    }
}
}  // namespace

std::string CloudClient::upload_bytes_b64(const std::string& base64, const std::string& filename) const {
    return upload(cloud::Body(Json{{"data_base64", base64}, {"filename", filename}}));
}

std::string CloudClient::upload_image(const std::filesystem::path& file) const {
    return upload(cloud::Body::with_file_base64(Json{{"filename", upload_name(file)}}, "data_base64", file));
}

std::string CloudClient::upload(const cloud::Body& body) const {
    const Json reply = authed("POST", "/v1/upload", body);
    const Json url = reply.is_object() ? reply.value("url", Json()) : Json();
    if (!url.is_string()) throw AppError("E_SERVER", "no url in response");
    return url.get<std::string>();
}

std::string CloudClient::download(const std::string& url) const {
    std::string bytes;
    with_retries(limits_, [&] {
        // Drops what a failed attempt had already received, which would otherwise stand before the
        // new copy.
        bytes.clear();
        return cloud::http::perform(download_request(url, limits_),
                                    [&](std::string_view piece) { bytes.append(piece); });
    });
    return bytes;
}

void CloudClient::download_to_file(const std::string& url, const std::filesystem::path& target) const {
    with_retries(limits_, [&] {
        // Each attempt writes a new file from the start, and only a complete transfer is committed
        // to the target.
        AtomicFile file(target);
        try {
            const auto result = cloud::http::perform(download_request(url, limits_),
                                                     [&](std::string_view piece) { file.write(piece); });
            if (failed(result)) file.discard();
            else file.commit();
            return result;
        } catch (...) {
            // Reached when writing a piece, committing or the transfer itself throws. The retry
            // loop catches nothing, so the exception ends the download without another attempt.
            file.discard();
            throw;
        }
    });
}

}  // namespace velmora
