// Uploads, and the unauthenticated downloads of uploaded and generated files.
#include "api_error.h"
#include "call.h"
#include "clock.h"
#include "content_types.h"
#include "crypto.h"
#include "json_fields.h"
#include "routes.h"
#include "uploads.h"

#include <fstream>
#include <memory>

namespace devcloud {
namespace {

namespace fs = std::filesystem;

// The bytes go to a ".part" sibling that is then renamed, so a reader finds either no file or a
// complete one. A failed write throws before the rename and leaves the target path as it was.
void write_file_atomically(const fs::path& path, const std::string& bytes) {
    const fs::path part = path.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushed explicitly because the stream's destructor would swallow a write error.
        if (!out.flush()) throw std::runtime_error("cannot store upload");
    }
    fs::rename(part, path);
}

// Streams the file (Range requests included) instead of loading it whole.
void serve_file(Call& call, const fs::path& path, const std::string& type) {
    // The content provider runs after this function has returned, so the lambda must share
    // ownership of the stream. A plain ifstream could not be captured by a copyable callback.
    auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
    const size_t size = fs::file_size(path);
    call.res.status = 200;
    // Called repeatedly until the range is sent, at most 64 KiB a time: 150000 bytes go out as
    // 65536, 65536 and 18928.
    call.res.set_content_provider(size, type, [in](size_t offset, size_t length, httplib::DataSink& sink) {
        char buf[64 * 1024];
        // A short read leaves failbit set, and seekg does nothing on a failed stream.
        in->clear();
        in->seekg(static_cast<std::streamoff>(offset));
        in->read(buf, static_cast<std::streamsize>(std::min(length, sizeof buf)));
        const auto got = in->gcount();
        // Nothing could be read, for example because the file has shrunk since its size was taken;
        // false aborts the transfer.
        if (got <= 0) return false;
        sink.write(buf, static_cast<size_t>(got));
        return true;
    });
}

}  // namespace

void add_file_routes(Router& r, Services& s) {
    Cloud& cloud = s.cloud;
    MediaFactory& media = s.media;

    r.post(s.api("/v1/upload"), [&cloud](Call& call) {
        std::string user_id;
        {
            auto lk = cloud.lock();
            // Only the id is copied out, since a User reference must not be used once the lock is
            // released.
            user_id = cloud.authenticate(call.bearer()).id;
        }
        const nlohmann::json& b = call.object();
        const std::string name = clean_file_name(fields::text_or(b, "filename", "file"));
        // Decoding a large file runs outside the lock.
        auto bytes = crypto::base64_decode(fields::text(b, "data_base64"));
        if (!bytes) throw param_error("data_base64 is not valid base64");

        auto lk = cloud.lock();
        // The account may have been removed while the data was being decoded without the lock.
        if (!cloud.state().users.count(user_id)) throw token_refused();
        Upload up;
        up.id = next_id("up", cloud.state().counters.upload);
        up.user_id = user_id;
        up.filename = name;
        up.size = static_cast<int64_t>(bytes->size());
        up.sha256 = crypto::sha256_hex(*bytes);
        up.created_ms = now_ms();
        // The file is named by upload id, so equal client file names cannot collide. It is written
        // before the record, so a failed write leaves no record pointing at nothing.
        write_file_atomically(cloud.paths().uploads / up.id, *bytes);
        cloud.state().uploads[up.id] = up;
        cloud.commit();
        call.reply(
            200,
            {{"url", upload_url(cloud.origin(), up)}, {"upload_id", up.id}, {"size", up.size}, {"sha256", up.sha256}});
    });

    r.get("/files/([^/]+)/(.+)", [&cloud](Call& call) {
        std::optional<Upload> up;
        {
            auto lk = cloud.lock();
            auto it = cloud.state().uploads.find(call.param(1));
            // The name in the URL must match the recorded one as well as the id. The record is
            // copied so that the file is served without the lock.
            if (it != cloud.state().uploads.end() && it->second.filename == call.param(2)) up = it->second;
        }
        const fs::path path = up ? cloud.paths().uploads / up->id : fs::path();
        if (!up || !fs::is_regular_file(path)) throw not_found("no such file");
        serve_file(call, path, content_type_for(up->filename));
    });

    r.get("/media/(.+)", [&media](Call& call) {
        auto path = media.find(call.param(1));
        if (!path) throw not_found("no such media");
        serve_file(call, *path, content_type_for(call.param(1)));
    });
}

}  // namespace devcloud
