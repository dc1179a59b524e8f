#include "api_client.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <stdexcept>
#include <stdlib.h>

namespace velmora::devcloud_test {
namespace {

Reply to_reply(const httplib::Result& res) {
    Reply r;
    if (!res) {
        r.transport_error = true;
        return r;
    }
    r.status = res->status;
    r.raw = res->body;
    r.content_type = res->get_header_value("Content-Type");
    // With exceptions turned off, text that is not JSON, including an empty body, gives a
    // discarded value instead of a throw, and r.body stays null.
    auto parsed = nlohmann::json::parse(r.raw, nullptr, false);
    if (!parsed.is_discarded()) r.body = parsed;
    return r;
}

httplib::Headers auth(const std::string& token) {
    if (token.empty()) return {};
    return {{"Authorization", "Bearer " + token}};
}

}  // namespace

std::string Api::target(const std::string& path) const {
    if (path.starts_with("/v1") || path.starts_with("/healthz")) return "/api" + path;
    return path;
}

Reply Api::get(const std::string& path, const std::string& token) const {
    if (path.starts_with("http")) {
        // The search for the path starts after the scheme's own slashes. For host "h:80" it starts
        // at index 7 and finds the slash at 11, which splits origin from path. The URL must have a
        // path, because substr() throws when no slash is found.
        auto scheme_end = path.find("://") + 3;
        auto slash = path.find('/', scheme_end);
        httplib::Client c(path.substr(0, slash));
        c.set_read_timeout(120);
        return to_reply(c.Get(path.substr(slash), auth(token)));
    }
    httplib::Client c("127.0.0.1", dc_.port());
    c.set_read_timeout(120);
    return to_reply(c.Get(target(path), auth(token)));
}

Reply Api::post(const std::string& path, const nlohmann::json& body, const std::string& token) const {
    httplib::Client c("127.0.0.1", dc_.port());
    c.set_read_timeout(120);
    return to_reply(c.Post(target(path), auth(token), body.dump(), "application/json"));
}

Reply Api::post_empty(const std::string& path, const std::string& token) const {
    httplib::Client c("127.0.0.1", dc_.port());
    c.set_read_timeout(120);
    return to_reply(c.Post(target(path), auth(token)));
}

std::string Api::sign_in(const std::string& email, int64_t credits) const {
    dc_.post_control("users", {{"email", email}, {"password", "password-1"}, {"credits", credits}});
    Reply r = post("/v1/auth/login", {{"email", email},
                                      {"password", "password-1"},
                                      {"device_fingerprint", "dev-1"},
                                      {"device_name", "test (macos)"}});
    // Throws because the function returns a value, and gtest's ASSERT macros work only in
    // functions returning void.
    if (r.status != 200) throw std::runtime_error("sign-in failed: " + r.raw);
    return r.body["tokens"]["access_token"];
}

int64_t Api::credits(const std::string& token) const {
    return get("/v1/me", token).body.at("credits_balance").get<int64_t>();
}

nlohmann::json job_body(const std::string& kind, const std::string& prompt, int64_t duration_s,
                        const std::string& ratio, int64_t n) {
    return {{"client_task_id", "task-" + prompt.substr(0, 8)},
            {"duration_s", duration_s},
            {"first_frame", ""},
            {"kind", kind},
            {"model", ""},
            {"n", n},
            {"prompt", prompt},
            {"quality", ""},
            {"ratio", ratio},
            {"ref_images", nlohmann::json::array()},
            {"resolution", "720p"}};
}

ScratchDir::ScratchDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "devcloud-test-XXXXXX").string();
    // mkdtemp replaces the X's in the string's own buffer, so tmpl holds the real directory name
    // only after this call.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(dir_, ec);
}

std::string ScratchDir::write(const std::string& name, const std::string& bytes) const {
    const auto path = dir_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushed by hand because the stream's destructor would swallow a write error.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
    return path.string();
}

nlohmann::json probe(const std::string& path) {
    auto r =
        test_support::run_command({"ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", path});
    if (r.exit_code != 0) throw std::runtime_error("ffprobe failed: " + r.output);
    return nlohmann::json::parse(r.output);
}

}  // namespace velmora::devcloud_test
