/*
 * Finds a window by asking the X server rather than GTK, looking at the direct children of the
 * root window, whichever client made them.
 */
#include "x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace velmora {

std::optional<WindowFrame> window_titled(const std::string& title) {
    Display* x = gdk_x11_get_default_xdisplay();
    const Atom net_name = XInternAtom(x, "_NET_WM_NAME", False), utf8 = XInternAtom(x, "UTF8_STRING", False);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) return std::nullopt;
    std::optional<WindowFrame> found;
    // XQueryTree lists children from the bottom of the stack to the top, so of two matching
    // windows the lower one is returned.
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type;
        int format;
        unsigned long items, rest;
        unsigned char* name = nullptr;
        // A window without the property, or with one of another type, gives Success and a null
        // name. Xlib ends the data with a zero byte, so it can be compared as a C string.
        if (XGetWindowProperty(x, children[i], net_name, 0, 1024, False, utf8, &type, &format, &items, &rest, &name) !=
                Success ||
            !name)
            continue;
        XWindowAttributes a;
        if (title == reinterpret_cast<char*>(name) && XGetWindowAttributes(x, children[i], &a) &&
            a.map_state == IsViewable)
            found = WindowFrame{a.x, a.y, a.width, a.height};
        XFree(name);
    }
    if (children) XFree(children);
    return found;
}

}  // namespace velmora
