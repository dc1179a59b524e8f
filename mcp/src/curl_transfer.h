#pragma once
// One libcurl transfer with the settings every request of this program shares: http(s) only, no
// redirect followed (a request to the service goes to its address and nowhere else), a
// whole-request time-out, proxies from the environment, and an abort as soon as the tool call is
// cancelled.
#include "cancellation.h"

#include <curl/curl.h>
#include <memory>
#include <string>

namespace mcp {

class CurlTransfer {
public:
    CurlTransfer(const std::string& url, const Cancellation& cancellation);
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;
    CURL* handle() const { return handle_.get(); }
    // A result file's download follows redirects (over http(s) only, so a reply can never make us
    // read a local file): results are public URLs that may move to another host, and carry no
    // credentials.
    void follow_redirects();
    // Whether any of the request left this machine (a refused connection sends nothing).
    bool sent() const;
    // Runs the transfer. Throws ToolFailure "E_NETWORK" (transport failure, or a status refused
    // through CURLOPT_FAILONERROR; passing as the shared rule judges it, with the request's
    // outcome) or "E_CANCELED". Returns the HTTP status.
    long perform();

private:
    static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle_;
    const Cancellation& cancellation_;
    char error_[CURL_ERROR_SIZE] = {};
};

}  // namespace mcp
