#include "cloud/base64.h"
#include "cloud/cloud_client.h"
#include "commands/asset/asset_commands.h"
#include "commands/shared_production/file_bytes.h"

OJson read_local_image(const std::string& path) { return cloud::base64_encode(read_whole_file(path)); }

OJson fetch_image_data(AppState& app, const std::string& url) {
    if (url.starts_with("http")) return cloud::base64_encode(CloudClient::from_settings(*app.pool).download(url));
    // A stored reference names a file of the media directory and nothing outside it.
    return cloud::base64_encode(read_whole_file(app.media_store->resolve(url)));
}

OJson upload_image_cloud(AppState& app, const std::string& file_path) {
    return CloudClient::from_settings(*app.pool).upload_image(file_path);
}
