#pragma once
#include <optional>
#include <string>

namespace velmora {

// Top-level windows of the X display this process's GDK talks to.
struct WindowFrame {
    int x, y, width, height;
};

// The mapped top-level window with this title (_NET_WM_NAME), when there is one.
std::optional<WindowFrame> window_titled(const std::string& title);

}  // namespace velmora
