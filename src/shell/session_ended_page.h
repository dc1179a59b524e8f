#pragma once
// What `velmora serve` answers a page that has no session with it: after a restart the open
// tab's session is gone, and the director is told so, and where to go, in the page's own words
// (the front end's tables hold the same text as "errors.E_SESSION_ENDED").
#include <string>
#include <string_view>

namespace velmora::session_ended {

constexpr std::string_view kChinese = "Velmora 已重新启动，这个页面的会话已失效。请打开 Velmora 启动时打印的地址。";
constexpr std::string_view kEnglish =
    "Velmora was restarted, so this page's session has ended. Open the address Velmora printed when it started.";

// The notice as a page, in the first of Chinese and English that the Accept-Language header
// names, in both when it names neither.
std::string page(std::string_view accept_language);

}  // namespace velmora::session_ended
