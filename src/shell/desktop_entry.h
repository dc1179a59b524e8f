#pragma once
#include "app/session.h"

// The desktop window, when this build has one and a display is there to show it.
namespace velmora::desktop {
bool available();
int run(int argc, char** argv, StartSession start);
}  // namespace velmora::desktop
