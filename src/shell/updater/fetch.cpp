/*
 * Runs the updater's HTTP requests through libcurl. Both entry points take a handle from
 * session(), which vets the URL and sets the shared options, then attach their own write callback
 * and call perform(), which turns a transfer error into UpdateError. The text path hands the HTTP
 * status back to its caller, while the file path makes libcurl fail on an error status.
 */
#include "shell/updater/fetch.h"

#include "cloud/curl_library.h"
#include "shell/updater/release.h"

#include <cstdio>
#include <memory>

namespace velmora::updater {
namespace {
constexpr const char* kUserAgent = "velmora-updater/" VELMORA_VERSION;

// A failure to load the library is rethrown as UpdateError, so callers have one exception type to
// handle.
const VelmoraCurlApi& api() {
    try {
        return cloud::curl_library();
    } catch (const std::exception& e) { throw UpdateError(std::string("error sending request: ") + e.what()); }
}

struct CurlDeleter {
    void operator()(CURL* c) const { api().easy_cleanup(c); }
};

std::unique_ptr<CURL, CurlDeleter> session(const std::string& url) {
    if (!transport_allowed(url)) throw UpdateError("refusing to fetch " + url + ": updates travel over HTTPS only");
    std::unique_ptr<CURL, CurlDeleter> curl(api().easy_init());
    if (!curl) throw UpdateError("error sending request: cannot start the HTTP client");
    api().easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    api().easy_setopt(curl.get(), CURLOPT_USERAGENT, kUserAgent);
    api().easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 1L);
    api().easy_setopt(curl.get(), CURLOPT_MAXREDIRS, 10L);
    api().easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    // The first request may be plain HTTP, because transport_allowed() accepts that for loopback,
    // but a redirect may lead only to HTTPS.
    api().easy_setopt(curl.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // Keeps libcurl from using signals for its timeouts, which is unsuitable in a process with
    // several threads.
    api().easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    return curl;
}

void perform(CURL* curl) {
    // Starts out empty, so when libcurl leaves no detailed text the messages below fall back to
    // easy_strerror().
    char message[CURL_ERROR_SIZE] = {};
    api().easy_setopt(curl, CURLOPT_ERRORBUFFER, message);
    const CURLcode rc = api().easy_perform(curl);
    if (rc != CURLE_OK && rc != CURLE_WRITE_ERROR && rc != CURLE_ABORTED_BY_CALLBACK)
        throw UpdateError(std::string("error sending request: ") + (*message ? message : api().easy_strerror(rc)));
    if (rc != CURLE_OK)
        throw UpdateError(std::string("the download failed: ") + (*message ? message : api().easy_strerror(rc)));
}

long status_of(CURL* curl) {
    long status = 0;
    api().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

// libcurl takes a return value other than the number of bytes offered as a write error and stops
// the transfer.
size_t append_text(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

struct Sink {
    std::FILE* file;
    const Progress* progress;
};

// fwrite counts whole items, so the result is scaled back to bytes. On a full disk the count falls
// short and perform() reports a failed download.
size_t write_file(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    return std::fwrite(data, size, count, sink->file) * size;
}

int report(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* sink = static_cast<Sink*>(user);
    // An empty std::function must not be called, and calls before the first body byte are dropped.
    // Returning 0 lets the transfer go on.
    if (*sink->progress && now > 0) (*sink->progress)(static_cast<uint64_t>(now), static_cast<uint64_t>(total));
    return 0;
}
}  // namespace

Answer fetch_text(const std::string& url) {
    auto curl = session(url);
    Answer answer;
    api().easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, append_text);
    api().easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer.body);
    perform(curl.get());
    answer.status = status_of(curl.get());
    return answer;
}

void download_to(const std::string& url, const std::filesystem::path& dest, const Progress& progress) {
    auto curl = session(url);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(dest.c_str(), "wb"), std::fclose);
    if (!file) throw UpdateError("cannot write the download to " + dest.string());
    Sink sink{file.get(), &progress};
    api().easy_setopt(curl.get(), CURLOPT_FAILONERROR, 1L);
    api().easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, write_file);
    api().easy_setopt(curl.get(), CURLOPT_WRITEDATA, &sink);
    api().easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, report);
    api().easy_setopt(curl.get(), CURLOPT_XFERINFODATA, &sink);
    // libcurl leaves the progress callback uncalled until this option is cleared.
    api().easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    perform(curl.get());
    // Buffered bytes may fail to reach the disk only now. The closer's result is discarded, so the
    // flush has to be checked here.
    if (std::fflush(file.get()) != 0 || std::ferror(file.get()))
        throw UpdateError("cannot write the download to " + dest.string());
}
}  // namespace velmora::updater
