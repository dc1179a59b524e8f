/*
 * Turns a finished job's result into files: the URLs are collected first, so a result without any
 * fails before a download starts, then they are fetched one after another in result order. The
 * first failed download ends the loop, and its error is rethrown with what was already saved.
 */
#include "job_results.h"

#include "download.h"
#include "tool_failure.h"

namespace mcp {
namespace {

using nlohmann::json;

std::vector<std::string> result_urls(const FinishedJob& job, const std::string& kind) {
    // Const operator[] requires the key to exist, hence the contains checks; a missing result
    // becomes null and ends in the E_SERVER below.
    const json& result = job.state.contains("result") ? job.state["result"] : json();
    std::vector<std::string> urls;
    if (kind == "video") {
        if (result.is_object() && result.contains("video_url") && result["video_url"].is_string())
            urls.push_back(result["video_url"]);
    } else if (result.is_object() && result.contains("image_urls") && result["image_urls"].is_array()) {
        // Entries that are not strings are dropped before numbering: "a", null, "b" gives two
        // files, suffixed -1 and -2.
        for (const auto& u : result["image_urls"])
            if (u.is_string()) urls.push_back(u);
    }
    if (urls.empty())
        throw ToolFailure("E_SERVER", "job " + job.id + " succeeded but its result names no " +
                                          (kind == "video" ? "video URL" : "image URLs"));
    return urls;
}

}  // namespace

std::vector<std::string> save_job_results(const Workdir& dir, const FinishedJob& job, const std::string& kind,
                                          const Cancellation& cancellation) {
    const std::vector<std::string> urls = result_urls(job, kind);
    const std::string stem = safe_file_stem(job.id);
    const std::string fallback_ext = kind == "video" ? "mp4" : "bin";
    std::vector<std::string> paths;
    for (size_t i = 0; i < urls.size(); ++i) {
        const std::string name = urls.size() == 1 ? stem : stem + "-" + std::to_string(i + 1);
        try {
            paths.push_back(download_to(dir, urls[i], name, fallback_ext, cancellation).string());
        } catch (const ToolFailure& e) {
            // Earlier files stay on disk, so the message lists them; the error code is kept for
            // the caller.
            std::string saved;
            for (const auto& p : paths) saved += (saved.empty() ? "" : ", ") + p;
            throw ToolFailure(e.code(), std::string(e.what()) +
                                            (saved.empty() ? "" : " (saved before the failure: " + saved + ")") + "; " +
                                            left_to_get_job(job.id, job.home));
        }
    }
    return paths;
}

}  // namespace mcp
