#pragma once
#include "app/dispatcher.h"
#include "startup.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace velmora {

// A started application on a fresh data directory, driven through the real dispatcher.
class AppFixture : public ::testing::Test {
protected:
    AppFixture();

    // Runs a command and expects it to resolve; returns its parsed result.
    Json ok(const std::string& name, const Json& args = Json::object());
    // Runs a command and expects an AppError; returns {"code","detail"}.
    Json fails(const std::string& name, const Json& args = Json::object());
    // Runs a command and expects a dispatch rejection; returns its text.
    std::string rejected(const std::string& name, const Json& args = Json::object());
    // Closes the application and starts it again on the same data directory, as the next
    // launch does (its start-up clean-ups included).
    void restart();

    TempDir dir;
    States states;
    std::unique_ptr<Dispatcher> dispatcher;
};

}  // namespace velmora
