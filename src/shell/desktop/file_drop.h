#pragma once
#include "app/app_state.h"

#include <webkit2/webkit2.h>

// Files dropped on the web view reach the page as the event "file_drop" {"paths":[...]}, while
// the page still sees its own drag events (enter, over, leave, drop).
namespace velmora::file_drop {
// `handle` must outlive the view.
void watch(WebKitWebView* view, const AppHandle* handle);
}  // namespace velmora::file_drop
