// The window's media proxy listens on loopback like any server: a request that runs on without
// end is answered early and the proxy stays small, and it answers on afterwards.
#include "shell/desktop/media_proxy.h"

#include "support/oversized_request.h"
#include "support/raw_connection.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace velmora {

TEST(MediaProxy, EndlessRequestsAreCutOffAndMemoryStaysBounded) {
    TempDir media;
    const MediaProxy proxy(media.path());
    ASSERT_GT(proxy.port(), 0);
    const std::string host = "Host: asset.localhost\r\n";
    expect_cut_off(
        proxy.port(), getpid(),
        {
            {"a request line", "GET http://asset.localhost/", "HTTP/1.1 414 URI Too Long"},
            {"a header line", "GET http://asset.localhost/a.mp4 HTTP/1.1\r\n" + host + "Proxy-Authorization: Basic ",
             "HTTP/1.1 431 Request Header Fields Too Large"},
            {"a body", "POST http://asset.localhost/a.mp4 HTTP/1.1\r\n" + host + "Content-Length: 1048576\r\n\r\n",
             "HTTP/1.1 413 Payload Too Large"},
        },
        [&] {
            RawConnection still(proxy.port());
            still.send("GET http://asset.localhost/a.mp4 HTTP/1.1\r\n" + host + "\r\n");
            EXPECT_TRUE(still.answer(0).starts_with("HTTP/1.1 407"));
        });
}

}  // namespace velmora
