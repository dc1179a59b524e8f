// Starts a program on the X display of $DISPLAY and reports when the screen first showed what
// it finally settles on: the milliseconds from the start to the first frame that matches the
// settled one. The screen is read again and again; a frame counts as new when more than a
// thousandth of its pixels changed (a blinking caret does not), and the screen has settled
// once nothing new showed for `settle` milliseconds. The program is then ended.
// Usage: first_frame <settle ms> <time-out ms> <program> [arguments...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

struct Frame {
    double ms;
    std::vector<char> pixels;
};

size_t changed_pixels(const std::vector<char>& a, const std::vector<char>& b) {
    size_t changed = 0;
    for (size_t i = 0; i + 4 <= a.size(); i += 4) changed += std::memcmp(&a[i], &b[i], 4) != 0;
    return changed;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: first_frame <settle ms> <time-out ms> <program> [arguments...]\n");
        return 2;
    }
    const double settle_ms = std::atof(argv[1]), timeout_ms = std::atof(argv[2]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "first_frame: cannot open the display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes screen;
    XGetWindowAttributes(display, root, &screen);
    auto grab = [&] {
        XImage* image = XGetImage(display, root, 0, 0, screen.width, screen.height, AllPlanes, ZPixmap);
        std::vector<char> pixels(image->data, image->data + static_cast<size_t>(image->bytes_per_line) * image->height);
        XDestroyImage(image);
        return pixels;
    };
    const size_t threshold = static_cast<size_t>(screen.width) * screen.height / 1000;

    std::vector<Frame> frames{{0, grab()}};
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, argv[3], nullptr, nullptr, argv + 3, environ) != 0) {
        std::fprintf(stderr, "first_frame: cannot start %s\n", argv[3]);
        return 2;
    }
    auto since_start = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };
    for (;;) {
        const double now = since_start();
        if (now > timeout_ms || (frames.size() > 1 && now - frames.back().ms > settle_ms)) break;
        auto pixels = grab();
        if (changed_pixels(pixels, frames.back().pixels) > threshold)
            frames.push_back({since_start(), std::move(pixels)});
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(child, SIGTERM);
    int status = 0;
    waitpid(child, &status, 0);
    XCloseDisplay(display);
    if (frames.size() == 1) {
        std::fprintf(stderr, "first_frame: %s showed nothing within %.0f ms\n", argv[3], timeout_ms);
        return 1;
    }
    for (const auto& frame : frames)
        if (changed_pixels(frame.pixels, frames.back().pixels) <= threshold) {
            std::printf("%.1f\n", frame.ms);
            return 0;
        }
    return 1;
}
