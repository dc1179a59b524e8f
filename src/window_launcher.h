#pragma once
#include "app/session.h"

// `velmora` itself carries no GUI toolkit, so `serve` and `invoke` start without loading it;
// the desktop window is the `velmora-window` executable beside it, started in its place.
namespace velmora::window_launcher {
// A display is named and the window executable is there.
bool available();
// Replaces this process with the window executable, which starts the application itself;
// returns only when that fails.
int run(int argc, char** argv, StartSession start);
}  // namespace velmora::window_launcher
