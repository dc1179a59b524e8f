#include "commands/export/write_behind.h"

#include "core/app_error.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>
#include <thread>

namespace velmora {

namespace {
using export_::WriteBehind;

std::vector<char> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A slow sink writing into a string at each offset: later pieces, among them a header
// written again over its first version, must land in the order they were handed over.
TEST(WriteBehind, PiecesLandInOrderAtTheirOffsets) {
    std::string file;
    WriteBehind writer([&](uint64_t offset, std::string_view piece) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (file.size() < offset + piece.size()) file.resize(offset + piece.size(), '.');
        file.replace(offset, piece.size(), piece);
    });
    writer.write_at(0, bytes("HEAD"));
    uint64_t at = 4;
    for (const char* part : {"one", "two", "three"}) {
        writer.write_at(at, bytes(part));
        at += std::string(part).size();
    }
    writer.write_at(0, bytes("head"));
    writer.finish();
    EXPECT_EQ(file, "headonetwothree");
}

TEST(WriteBehind, FirstFailureIsRaisedAndNothingAfterItIsWritten) {
    std::vector<uint64_t> written;
    WriteBehind writer([&](uint64_t offset, std::string_view) {
        if (offset == 1) throw AppError::io("disk full");
        written.push_back(offset);
    });
    bool raised = false;
    try {
        for (uint64_t offset = 0; offset < 50; ++offset) writer.write_at(offset, bytes("x"));
        writer.finish();
    } catch (const AppError& e) {
        raised = true;
        EXPECT_EQ(e.detail(), "disk full");
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(written, std::vector<uint64_t>{0});
    EXPECT_THROW(writer.finish(), AppError) << "the failure stays";
}
}  // namespace

}  // namespace velmora
