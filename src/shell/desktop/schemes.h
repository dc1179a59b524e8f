#pragma once
#include "app/dispatcher.h"
#include "shell/facilities/shell.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

namespace velmora {

// The web view's three URI schemes:
//   velmora://localhost/...  the embedded front end, under the content security policy;
//   ipc://localhost/<name>   the command channel (POST of the JSON arguments), answered like
//                            `velmora serve` does, with "__shell/<name>" for the facilities;
//   asset://localhost/<percent-encoded absolute path>  files of the media directory only,
//                            GET and HEAD, with Range for seeking.
class Schemes {
public:
    struct Config {
        std::vector<std::string> origins;  // pages whose requests the channel answers
        std::string policy;                // content security policy of the front end
        std::filesystem::path media_root;
        // True when a request comes from the main web view showing an application page.
        std::function<bool(WebKitWebView*)> accepts_channel;
    };

    Schemes(WebKitWebContext* context, const Dispatcher& dispatcher, facilities::Shell& shell, Config config);
    Schemes(const Schemes&) = delete;
    Schemes& operator=(const Schemes&) = delete;

private:
    static void serve_ui(WebKitURISchemeRequest* request, gpointer self);
    static void serve_channel(WebKitURISchemeRequest* request, gpointer self);
    static void serve_asset(WebKitURISchemeRequest* request, gpointer self);
    // The background-removal files beside the program, on the page's own origin.
    static void serve_cutout_file(WebKitURISchemeRequest* request, const char* path, bool head_only);

    const Dispatcher& dispatcher_;
    facilities::Shell& shell_;
    Config config_;
};

}  // namespace velmora
