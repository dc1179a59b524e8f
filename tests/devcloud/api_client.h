#pragma once
// A small HTTP client for talking to velmora-devcloud directly in its own tests.
#include "support/devcloud_process.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace velmora::devcloud_test {

struct Reply {
    bool transport_error = false;  // no HTTP answer at all (refused, dropped)
    int status = 0;
    std::string raw;
    std::string content_type;
    nlohmann::json body;  // parsed raw; null when empty or not JSON
};

class Api {
public:
    explicit Api(const test_support::DevcloudProcess& dc) : dc_(dc) {}

    // Paths starting with "/v1" or "/healthz" go under the API prefix; others (e.g. "/media/x",
    // "/__dev/x") are taken from the origin; absolute URLs are used as they are.
    Reply get(const std::string& path, const std::string& token = "") const;
    Reply post(const std::string& path, const nlohmann::json& body, const std::string& token = "") const;
    // A POST with no body at all (and no content type), as the app sends "/pay" and "/pay-mock".
    Reply post_empty(const std::string& path, const std::string& token = "") const;

    // Creates (or updates) a user through the control routes and signs it in; returns the
    // access token.
    std::string sign_in(const std::string& email, int64_t credits = 100000) const;
    int64_t credits(const std::string& token) const;

private:
    std::string target(const std::string& path) const;
    const test_support::DevcloudProcess& dc_;
};

// The 11-member body the app posts for a generation job.
nlohmann::json job_body(const std::string& kind, const std::string& prompt, int64_t duration_s = 0,
                        const std::string& ratio = "", int64_t n = 0);

// A temporary directory removed with everything in it when the object goes.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // Writes the bytes to a file of that name in the directory; returns its path.
    std::string write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path dir_;
};

// ffprobe's JSON description of a media file (streams and format).
nlohmann::json probe(const std::string& path);

}  // namespace velmora::devcloud_test
