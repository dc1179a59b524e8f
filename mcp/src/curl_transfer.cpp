/*
 * Sets up one libcurl handle with common limits, runs it, and translates curl's result into an
 * HTTP status or a ToolFailure. Callers add their own options through handle() before perform.
 * Cancellation reaches a running transfer through the progress callback, which polls the shared
 * Cancellation.
 */
#include "curl_transfer.h"

#include "core/passing_failure.h"
#include "tool_failure.h"

namespace mcp {
namespace {

// Covers the whole transfer, connecting and body included, so a large download must also fit in
// it.
constexpr long kRequestTimeoutSeconds = 300;
constexpr long kConnectTimeoutSeconds = 30;

}  // namespace

CurlTransfer::CurlTransfer(const std::string& url, const Cancellation& cancellation)
    : handle_(curl_easy_init(), &curl_easy_cleanup), cancellation_(cancellation) {
    if (!handle_) throw ToolFailure("E_NETWORK", "cannot create an HTTP transfer");
    CURL* h = handle_.get();
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, kRequestTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // Keeps curl from using signals for its time-outs, since signals act on the whole process and
    // do not suit a program with threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // curl keeps the addresses of error_ and, below, of this object, so the object must stay where
    // it is; copying is deleted.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_);
    // Progress reporting is off by default, and the cancellation callback would then never run.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::on_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, this);
}

void CurlTransfer::follow_redirects() {
    CURL* h = handle_.get();
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
}

// Counts the bytes of requests issued, so it means something only after perform has run.
bool CurlTransfer::sent() const {
    long size = 0;
    curl_easy_getinfo(handle_.get(), CURLINFO_REQUEST_SIZE, &size);
    return size > 0;
}

// A nonzero return makes curl stop with CURLE_ABORTED_BY_CALLBACK. While a Deferral lives,
// cancelled() is false and the transfer runs on.
int CurlTransfer::on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<CurlTransfer*>(self)->cancellation_.cancelled() ? 1 : 0;
}

long CurlTransfer::perform() {
    const CURLcode rc = curl_easy_perform(handle_.get());
    if (rc == CURLE_ABORTED_BY_CALLBACK && cancellation_.cancelled())
        throw ToolFailure("E_CANCELED", "the call was cancelled");
    long status = 0;
    curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK) {
        // Only a status refused through CURLOPT_FAILONERROR is an answer; any other failure lost
        // the answer, whatever of its head had come.
        const long answered = rc == CURLE_HTTP_RETURNED_ERROR ? status : 0;
        const bool passing = answered ? velmora::passing_http_status(answered) : velmora::passing_curl_code(rc);
        // The buffer holds curl's detailed message and stays empty when there is none; the general
        // text for the code is used then. A time-out after a 200 head counts as answered 0, a 404
        // under FAILONERROR as 404.
        throw ToolFailure("E_NETWORK", error_[0] ? error_ : curl_easy_strerror(rc), passing,
                          {answered, velmora::may_have_been_done(sent(), answered, "")});
    }
    return status;
}

}  // namespace mcp
