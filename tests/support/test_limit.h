#pragma once
#include <chrono>

namespace velmora {

// A test's one time limit, its ctest TIMEOUT (tests/CMakeLists.txt). A wait in a test or its helpers
// ends on what it waits for or at this, never on a shorter limit of its own: the suites pass on a
// loaded two-core machine as on an idle one.
inline constexpr std::chrono::seconds kTestLimit{VELMORA_TEST_LIMIT_S};

}  // namespace velmora
