#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace velmora {

// The "http://asset.localhost/<percent-encoded absolute path>" form of the local-file asset
// protocol. WebKitGTK hands <video> and <audio> sources only to http(s), file, data and blob
// loaders, never to a custom scheme, so stored media plays through this form: the web view's
// plain-http requests go to a loopback server of this process, which answers asset.localhost
// from the media directory (GET and HEAD, Range for seeking) and nothing else. The server
// accepts only requests carrying this process's secret proxy credentials.
class MediaProxy {
public:
    explicit MediaProxy(std::filesystem::path media_root);
    ~MediaProxy();
    MediaProxy(const MediaProxy&) = delete;
    MediaProxy& operator=(const MediaProxy&) = delete;

    // Routes the web view's plain-http requests here, except those to `direct_hosts`' hosts
    // (origins such as the media host of a stand-in service), and answers the proxy's
    // authentication requests.
    void attach(WebKitWebsiteDataManager* manager, WebKitWebView* view, const std::vector<std::string>& direct_origins);
    // The loopback port it listens on (-1 when none could be bound).
    int port() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora
