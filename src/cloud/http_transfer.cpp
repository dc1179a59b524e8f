/*
 * Performs one HTTP request on its own libcurl handle and sorts the outcome into a Result. The URL
 * is checked first, then options and headers are set; while easy_perform runs, libcurl calls back
 * into the write, read, seek and progress functions, which share one Exchange on perform's stack.
 * An exception from the sink or the body reader is parked there, because it must not cross
 * libcurl's C frames, and is thrown again once the transfer has ended. Refusals and transport
 * failures are returned in the Result instead.
 */
#include "cloud/http_transfer.h"

#include "cloud/curl_library.h"
#include "core/passing_failure.h"
#include "core/text.h"

#include <exception>

namespace velmora::cloud::http {
namespace {
using Clock = std::chrono::steady_clock;

// The sink and body are borrowed from the caller and must outlive the transfer. The reader is
// filled only for a request with a body, before on_read can run.
struct Exchange {
    const std::function<void(std::string_view)>* sink = nullptr;
    const Body* body = nullptr;
    std::optional<Body::Reader> reader;
    std::exception_ptr failure;
    std::chrono::milliseconds stall{};
    // No real count equals -1, so the first progress call always restarts the silence clock.
    curl_off_t received = -1;
    Clock::time_point last_byte = Clock::now();
    bool stalled = false;
};

size_t on_write(char* data, size_t size, size_t count, void* user) {
    auto& x = *static_cast<Exchange*>(user);
    try {
        (*x.sink)(std::string_view(data, size * count));
        return size * count;
    } catch (...) {
        x.failure = std::current_exception();
        // Taking fewer bytes than offered makes libcurl end the transfer.
        return 0;
    }
}

size_t on_read(char* buffer, size_t size, size_t count, void* user) {
    auto& x = *static_cast<Exchange*>(user);
    try {
        return x.reader->read(buffer, size * count);
    } catch (...) {
        x.failure = std::current_exception();
        return CURL_READFUNC_ABORT;
    }
}

// Only a rewind to the start is ever asked for; it starts a new pass over the body.
int on_seek(void* user, curl_off_t offset, int origin) {
    auto& x = *static_cast<Exchange*>(user);
    if (offset != 0 || origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
    x.reader.emplace(*x.body);
    return CURL_SEEKFUNC_OK;
}

// libcurl calls this regularly even when nothing arrives, which is what lets silence be noticed.
// Any change of the count is a sign of life, also a drop, as when a redirect starts a new
// response.
int on_progress(void* user, curl_off_t, curl_off_t now_received, curl_off_t, curl_off_t) {
    auto& x = *static_cast<Exchange*>(user);
    const auto now = Clock::now();
    if (now_received != x.received) {
        x.received = now_received;
        x.last_byte = now;
        return 0;
    }
    if (now - x.last_byte < x.stall) return 0;
    x.stalled = true;
    // A non-zero return aborts the transfer; the flag tells perform why.
    return 1;
}

// libcurl keeps the list's pointer and makes no copy, so this must live until easy_perform has
// returned.
struct HeaderList {
    const VelmoraCurlApi& curl;
    curl_slist* list = nullptr;
    void add(const std::string& line) { list = curl.slist_append(list, line.c_str()); }
    ~HeaderList() { curl.slist_free_all(list); }
};

// The URL parsed strictly (no scheme guessing, so a relative URL or an empty base fails)
// and limited to http and https.
std::optional<std::string> set_url(const VelmoraCurlApi& curl, CURLU* url, std::string_view text) {
    const CURLUcode rc = curl.url_set(url, CURLUPART_URL, std::string(text).c_str(), 0);
    if (rc != CURLUE_OK) return "invalid URL " + std::string(text) + ": " + curl.url_strerror(rc);
    char* scheme = nullptr;
    curl.url_get(url, CURLUPART_SCHEME, &scheme, 0);
    const std::string name = text::to_lower_ascii(scheme ? scheme : "");
    curl.free(scheme);
    if (name != "http" && name != "https") return "unsupported URL scheme: " + std::string(text);
    return std::nullopt;
}

bool passing_code(CURLcode code) { return passing_curl_code(code); }

// Whole seconds, rounded down, from one second up: 60000 gives "60 s", 1500 gives "1 s", 250 gives
// "250 ms".
std::string seconds_text(std::chrono::milliseconds ms) {
    const auto s = ms.count() / 1000;
    return s > 0 ? std::to_string(s) + " s" : std::to_string(ms.count()) + " ms";
}
}  // namespace

bool passing_status(long status) { return passing_http_status(status); }

Result perform(const Request& request, const std::function<void(std::string_view)>& sink) {
    Result result;
    const VelmoraCurlApi* loaded = nullptr;
    try {
        loaded = &curl_library();
    } catch (const std::exception& e) {
        // Status stays 0 and sent stays false here, so the caller can tell that no request left.
        result.error = e.what();
        return result;
    }
    const VelmoraCurlApi& curl = *loaded;
    // Declared before the easy handle and so destroyed after it: that handle refers to this URL
    // object without copying it.
    std::unique_ptr<CURLU, decltype(curl.url_cleanup)> url(curl.url(), curl.url_cleanup);
    std::unique_ptr<CURL, decltype(curl.easy_cleanup)> easy(curl.easy_init(), curl.easy_cleanup);
    if (!url || !easy) {
        result.error = "cannot start an HTTP request";
        return result;
    }
    if (auto problem = set_url(curl, url.get(), request.url)) {
        result.error = std::move(problem);
        result.unusable_url = true;
        return result;
    }

    Exchange x;
    x.sink = &sink;
    x.body = request.body;
    x.stall = request.stall;
    char error_text[CURL_ERROR_SIZE] = {0};
    CURL* h = easy.get();
    curl.easy_setopt(h, CURLOPT_CURLU, url.get());
    // Time-outs must not rely on signals, which are unsuitable when several threads run transfers.
    curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
    curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.overall.count()));
    curl.easy_setopt(h, CURLOPT_USERAGENT, "velmora/" VELMORA_VERSION);
    curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, on_write);
    curl.easy_setopt(h, CURLOPT_WRITEDATA, &x);
    if (request.download) {
        curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, on_progress);
        curl.easy_setopt(h, CURLOPT_XFERINFODATA, &x);
        curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
        curl.easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
        // An error page must not reach the sink as if it were the file. Other requests leave this
        // off, since their callers read the body of a refusal.
        curl.easy_setopt(h, CURLOPT_FAILONERROR, 1L);
    }

    HeaderList headers{curl};
    headers.add("Expect:");  // no 100-continue round trip before large bodies
    if (request.bearer) headers.add("Authorization: Bearer " + *request.bearer);
    if (request.method == "GET") {
        curl.easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        curl.easy_setopt(h, CURLOPT_POST, 1L);
        // Replaces just the method word; the request is still sent the way a POST is. libcurl
        // copies the string, so a temporary will do.
        if (request.method != "POST") curl.easy_setopt(h, CURLOPT_CUSTOMREQUEST, std::string(request.method).c_str());
        if (request.body) {
            x.reader.emplace(*request.body);
            headers.add("Content-Type: application/json");
            curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
            curl.easy_setopt(h, CURLOPT_READFUNCTION, on_read);
            curl.easy_setopt(h, CURLOPT_READDATA, &x);
            curl.easy_setopt(h, CURLOPT_SEEKFUNCTION, on_seek);
            curl.easy_setopt(h, CURLOPT_SEEKDATA, &x);
        } else {
            headers.add("Content-Type:");  // a POST without a body carries no content type
            curl.easy_setopt(h, CURLOPT_POSTFIELDS, "");
            curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE, 0L);
        }
    }
    curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);

    const CURLcode code = curl.easy_perform(h);
    // Comes before any reading of the outcome: the curl code would merely say that a callback
    // broke off the transfer.
    if (x.failure) std::rethrow_exception(x.failure);
    curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.status);
    long request_bytes = 0;
    curl.easy_getinfo(h, CURLINFO_REQUEST_SIZE, &request_bytes);
    // Counts request bytes issued, so a failed connection leaves this false while a reply lost
    // after sending leaves it true.
    result.sent = request_bytes > 0;
    // Downloads report a refusal through the curl code, other requests finish normally with a
    // status of 400 or more. Error stays empty in both cases. A 500 whose body breaks off outside
    // a download is not counted here: it falls through to the transport error, with its status
    // kept.
    if (code == CURLE_HTTP_RETURNED_ERROR || (code == CURLE_OK && result.status > 399)) {
        result.refused = true;
        result.passing = passing_status(result.status);
    } else if (x.stalled) {
        // Tested ahead of the general case, where the deliberate abort would read as a mere
        // callback error.
        result.error = "transfer stalled: no data received for " + seconds_text(request.stall);
        result.passing = true;
    } else if (code != CURLE_OK) {
        // The buffer holds the details of this failure when libcurl wrote any; otherwise the
        // code's general text serves.
        result.error = error_text[0] ? std::string(error_text) : std::string(curl.easy_strerror(code));
        result.passing = passing_code(code);
    }
    return result;
}

}  // namespace velmora::cloud::http
