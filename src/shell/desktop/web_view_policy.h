#pragma once
#include <string>
#include <vector>
#include <webkit2/webkit2.h>

// What the web view may do beyond showing the application: navigation stays in the
// application's own origins (links the user follows to http(s), mailto and tel open in the
// system's handler), no new windows, every permission request denied, no downloads.
namespace velmora::web_view_policy {
// `origins` must outlive the view.
void apply(WebKitWebView* view, const std::vector<std::string>* origins);
}  // namespace velmora::web_view_policy
