#include "shell/desktop_entry.h"

// Builds without the window serve the user interface over loopback HTTP instead.
namespace desktop {
bool available() { return false; }
int run(int, char**) { return 1; }
}  // namespace desktop
