#pragma once
// What `velmora serve` answers a page load that has no session with it, in the page's own words:
// a tab left open across a restart, a bookmark opened in a browser that has not traded this
// start's token, an address printed by an earlier start. Each says what to do (the front end's
// tables hold the first two texts as "errors.E_SESSION_ENDED" and "errors.E_NO_PAGE_KEY").
#include <string>
#include <string_view>

namespace velmora::session_ended {

struct Notice {
    std::string_view chinese, english;
};

// The browser holds a session cookie of an earlier start.
constexpr Notice kRestarted{
    "Velmora 已重新启动，这个页面的会话已失效。请打开 Velmora 启动时打印的地址。",
    "Velmora was restarted, so this page's session has ended. Open the address Velmora printed when it started."};
// The browser holds no session cookie of the shape a start issues: it has not opened this
// start's address, or another program set the cookie.
constexpr Notice kNotConnected{
    "这个标签页还没有连上 Velmora。请打开 Velmora 启动时打印的地址（带 ?token= "
    "的那个），之后这个网址的每个标签页都能使用。",
    "This tab is not connected to Velmora yet. Open the address Velmora printed when it started (the one with "
    "?token=); after that every tab of this address works."};
// The address carries a token this start did not print.
constexpr Notice kOldAddress{
    "这个地址来自 Velmora 之前的一次启动，已经失效。请打开 Velmora 这次启动时打印的地址。",
    "This address is from an earlier start of Velmora and no longer works. Open the address Velmora printed when it "
    "last started."};

// The browser's Cookie line for 127.0.0.1 runs past what any browser sends: pages of other
// programs gave it the cookies, and every request of this address is refused until they go.
constexpr Notice kCookiesTooLarge{
    "这个浏览器为 127.0.0.1 存的 Cookie 太多太大，它发来的每个请求都超出了 Velmora 能读的大小。这些 Cookie "
    "是本机其他程序的网页设的。请在浏览器设置里清除 127.0.0.1 的 Cookie，然后重新打开 Velmora 启动时打印的地址。",
    "This browser holds so many large cookies for 127.0.0.1 that every request it sends is past the size Velmora "
    "reads. Pages of other programs on this computer set them. Clear the cookies of 127.0.0.1 in the browser's "
    "settings, then open the address Velmora printed when it started again."};

// The notice as plain text, in both languages, for a call the page shows the answer of.
std::string text(const Notice& notice);

// The notice as a page, in the first of Chinese and English that the Accept-Language header
// names, in both when it names neither.
std::string page(const Notice& notice, std::string_view accept_language);

}  // namespace velmora::session_ended
