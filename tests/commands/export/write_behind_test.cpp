/*
 * Exercises WriteBehind, which takes pieces with an offset and passes them to a sink function,
 * normally on a thread of its own. The tests use sinks that write into memory, and check the order
 * of the pieces, how a failure in the sink comes back to the caller, and the behaviour when no
 * thread can be had. The caller hands over pieces with write_at() and ends with finish(), after
 * which the result can be read.
 */
#include "commands/export/write_behind.h"

#include "core/app_error.h"
#include "support/own_user.h"

#include <chrono>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <thread>

namespace velmora {

namespace {
using export_::WriteBehind;

// The braces select the range constructor, since string iterators do not convert to char.
std::vector<char> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A slow sink writing into a string at each offset: later pieces, among them a header
// written again over its first version, must land in the order they were handed over.
TEST(WriteBehind, PiecesLandInOrderAtTheirOffsets) {
    // Declared before the writer and so destroyed after it, because the sink keeps a reference to
    // this string.
    std::string file;
    WriteBehind writer([&](uint64_t offset, std::string_view piece) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Fills gaps with '.', so a piece at a wrong offset shows up in the final comparison.
        if (file.size() < offset + piece.size()) file.resize(offset + piece.size(), '.');
        file.replace(offset, piece.size(), piece);
    });
    writer.write_at(0, bytes("HEAD"));
    // The parts go to offsets 4, 7 and 10 and end at 15, the length of the expected text.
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
        // The sink may fail after write_at() has returned, so the error can surface in a later
        // write_at() or in finish(). Both calls therefore stand inside the try.
        for (uint64_t offset = 0; offset < 50; ++offset) writer.write_at(offset, bytes("x"));
        writer.finish();
    } catch (const AppError& e) {
        raised = true;
        EXPECT_EQ(e.detail(), "disk full");
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(written, std::vector<uint64_t>{0});
    // Raising the error once does not use it up: finish() has to report it again.
    EXPECT_THROW(writer.finish(), AppError) << "the failure stays";
}

// Where the system refuses the writer its thread, the same pieces land in the same order, each
// as it is handed over, and a failure still ends the writing.
TEST(WriteBehind, WithoutAThreadEachPieceIsWrittenAsItIsHandedOver) {
    if (const auto why = own_user::why_unavailable(); !why.empty()) GTEST_SKIP() << why;
    const std::string report = own_user::in_child([](const own_user::ThreadCap& cap) {
        std::ostringstream said;
        std::string file;
        // Has to come before the writer is built, so that its request for a thread is the one
        // refused.
        cap.impose();
        try {
            WriteBehind writer([&](uint64_t offset, std::string_view piece) {
                if (piece == "fail") throw AppError::io("disk full");
                if (file.size() < offset + piece.size()) file.resize(offset + piece.size(), '.');
                file.replace(offset, piece.size(), piece);
            });
            writer.write_at(0, bytes("HEAD"));
            // Read without finish(), which works only because the piece was written inside
            // write_at() itself.
            if (file != "HEAD") said << "a piece waited: '" << file << "'; ";
            const std::vector<char> next = writer.write_at(4, bytes("one"));
            if (!next.empty()) said << "the buffer handed back is not empty; ";
            writer.write_at(0, bytes("head"));
            writer.finish();
            if (file != "headone") said << "wrote '" << file << "'; ";
            try {
                // The failure must come out of this very call, since no later call is there to
                // report it.
                writer.write_at(7, bytes("fail"));
                said << "a failing piece was taken; ";
            } catch (const AppError& e) {
                if (e.detail() != "disk full") said << "failed with " << e.detail() << "; ";
            }
            try {
                writer.write_at(7, bytes("late"));
                said << "a piece after a failure was taken; ";
            } catch (const AppError&) {}
            // Neither "fail" nor "late" may have reached the string.
            if (file != "headone") said << "wrote '" << file << "' after the failure; ";
        } catch (const std::exception& e) { said << "the writer failed: " << e.what() << "; "; }
        cap.lift();
        return said.str();
    });
    EXPECT_EQ(report, "");
}
}  // namespace

}  // namespace velmora
