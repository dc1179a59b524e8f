#pragma once
// The workbench's end of the sign-in channel, played by a test: a socket pair whose other end
// goes on the server's standard input, as the workbench starts it.
#include "core/line_channel.h"
#include "mcp_cloud_fixture.h"
#include "support/test_limit.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace velmora::mcp_test {

class WorkbenchEnd {
public:
    WorkbenchEnd();
    ~WorkbenchEnd();
    WorkbenchEnd(const WorkbenchEnd&) = delete;
    WorkbenchEnd& operator=(const WorkbenchEnd&) = delete;

    // The server's end, to start it with; closed here by `server_started`, as the server holds it.
    int server_end() const { return server_fd_; }
    void server_started();

    void send(const std::string& line) const { channel_->send(line); }
    // The next line the server sent ("" when none came within `wait`).
    std::string next_request(std::chrono::milliseconds wait = kTestLimit);

private:
    std::unique_ptr<LineChannel> channel_;
    int server_fd_ = -1;
    std::vector<std::string> pending_;
};

// The server started as the workbench starts it, the test at the workbench's end.
class WorkbenchChannelTest : public McpCloudTest {
protected:
    WorkbenchChannelTest() { start_with_workbench(); }
    ~WorkbenchChannelTest() override;

    // (Re)starts the server with extra arguments and a new channel.
    void start_with_workbench(std::vector<std::string> extra_args = {});

    std::unique_ptr<WorkbenchEnd> workbench;
};

}  // namespace velmora::mcp_test
