#pragma once
#include <webkit2/webkit2.h>

// The page's process can end under the window: a crash, or the memory limit WebKit puts on it.
// The window would then stay open, blank, with nothing to press. Instead the page is loaded
// again where it was; typing that was on its way comes back from what the page kept for the
// next start. A page that ends again within moments of coming back is left as it is (and said
// so on the way out), rather than loaded in a loop.
namespace velmora::page_recovery {
void watch(WebKitWebView* view);
}  // namespace velmora::page_recovery
