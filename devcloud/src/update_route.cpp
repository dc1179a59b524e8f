/*
 * Serves two read-only routes from one release directory: the first answers whether a newer
 * version exists, the second streams the package that answer's url names. The version route reads
 * the platform's JSON file afresh on each request, compares it with the version in the path and
 * replies 204 unless both versions parse and the offered one is greater. The handlers share no
 * mutable state; each holds its own copy of the directory string.
 */
#include "update_route.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>

namespace devcloud {

namespace {
namespace fs = std::filesystem;

// "1.2.3" (a pre-release or build suffix is ignored) as three numbers.
std::optional<std::array<unsigned long, 3>> version_numbers(const std::string& text) {
    static const std::regex form(R"(v?(\d+)\.(\d+)\.(\d+)([-+].*)?)");
    std::smatch m;
    if (!std::regex_match(text, m, form)) return std::nullopt;
    return std::array<unsigned long, 3>{std::stoul(m[1]), std::stoul(m[2]), std::stoul(m[3])};
}

// The first character must be a letter or digit and no slash is allowed, so "..", dotfiles and
// names with a directory part do not match.
bool plain_name(const std::string& name) {
    static const std::regex form(R"([A-Za-z0-9][A-Za-z0-9._-]*)");
    return std::regex_match(name, form);
}
}  // namespace

void add_update_routes(httplib::Server& server, const std::string& releases_dir) {
    server.Get(R"(/api/update/velmora/([^/]+)/([^/]+)/([^/]+))", [releases_dir](const httplib::Request& req,
                                                                                httplib::Response& res) {
        const std::string platform = req.matches[1].str() + "-" + req.matches[2].str();
        std::ifstream in(fs::path(releases_dir) / (platform + ".json"));
        // Parsing runs with exceptions off: broken JSON yields a discarded value, which is not an
        // object and so ends in 204, just like an absent file.
        const auto release = plain_name(platform) && in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
        const auto offered = release.is_object() ? version_numbers(release.value("version", "")) : std::nullopt;
        const auto running = version_numbers(req.matches[3].str());
        // Arrays compare number by number from the left, so 1.10.0 is newer than 1.9.3, where a
        // text comparison would say the opposite.
        if (!offered || !running || *offered <= *running) {
            res.status = 204;
            return;
        }
        nlohmann::json answer = {
            {"version", release["version"]},
            {"notes", release.value("notes", nlohmann::json())},
            {"pub_date", release.value("pub_date", nlohmann::json())},
            {"url", "http://" + req.get_header_value("Host") + "/api/update/files/" + release.value("file", "")},
            {"signature", release.value("signature", "")}};
        res.set_content(answer.dump(), "application/json");
    });
    server.Get(R"(/api/update/files/([^/]+))", [releases_dir](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        const fs::path file = fs::path(releases_dir) / name;
        std::error_code ec;
        // The error_code overload turns a missing or unreadable path into false, so it ends in 404
        // instead of an exception.
        if (!plain_name(name) || !fs::is_regular_file(file, ec)) {
            res.status = 404;
            res.set_content("no such release file", "text/plain");
            return;
        }
        // The provider runs after this handler has returned, so the stream must be owned by the
        // lambda; shared_ptr because std::function needs a copyable callable and ifstream is not.
        auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
        res.set_content_provider(fs::file_size(file, ec), "application/gzip",
                                 [stream](size_t offset, size_t length, httplib::DataSink& sink) {
                                     // At most 64 KiB go out per call, and httplib calls again
                                     // with the next offset. A file of 150000 bytes takes three
                                     // calls: 65536, 65536 and 18928. Returning false ends the
                                     // transfer.
                                     std::vector<char> buffer(std::min<size_t>(length, 1 << 16));
                                     stream->seekg(static_cast<std::streamoff>(offset));
                                     stream->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
                                     return stream->gcount() > 0 &&
                                            sink.write(buffer.data(), static_cast<size_t>(stream->gcount()));
                                 });
    });
}

}  // namespace devcloud
