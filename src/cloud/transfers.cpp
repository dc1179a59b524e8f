#include "cloud/base64.h"
#include "cloud/cloud_client.h"
#include "cloud/http_transfer.h"
#include "core/atomic_file.h"
#include "core/text.h"

namespace velmora {

namespace {
std::string upload_name(const std::filesystem::path& file) {
    std::string name = file.filename().string();
    return name.empty() || !text::is_valid_utf8(name) ? "image.jpg" : name;
}

cloud::http::Request download_request(const std::string& url, const CloudClient::Limits& limits) {
    cloud::http::Request request;
    request.method = "GET";
    request.url = url;
    request.overall = limits.overall;
    request.download = true;
    request.stall = limits.stall;
    return request;
}

// A download's failures, as its callers see them: every one is "E_NETWORK".
void check_download(const cloud::http::Result& result) {
    if (result.refused) throw AppError("E_NETWORK", "download failed");
    if (result.error) throw AppError("E_NETWORK", *result.error);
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
    check_download(
        cloud::http::perform(download_request(url, limits_), [&](std::string_view piece) { bytes.append(piece); }));
    return bytes;
}

void CloudClient::download_to_file(const std::string& url, const std::filesystem::path& target) const {
    AtomicFile file(target);
    try {
        check_download(
            cloud::http::perform(download_request(url, limits_), [&](std::string_view piece) { file.write(piece); }));
        file.commit();
    } catch (...) {
        file.discard();
        throw;
    }
}

}  // namespace velmora
