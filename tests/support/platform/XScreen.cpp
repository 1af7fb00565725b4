#include "tests/support/platform/XScreen.h"

#include "tests/support/platform/SdlEvents.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace testsupport {

namespace {

// One connection of the test's own, opened on first use and kept for the process.
Display* TestDisplay() {
    static Display* display = XOpenDisplay(nullptr);
    return display;
}

Window GameXWindow() {
    SDL_Window* w = GameWindow();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!w || !SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return info.info.x11.window;
}

// The child of the root that holds `w` (a window manager's frame, or the window itself).
Window TopLevelOf(Display* d, Window w) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    while (w && XQueryTree(d, w, &root, &parent, &children, &count)) {
        if (children)
            XFree(children);
        if (parent == root)
            return w;
        w = parent;
    }
    return 0;
}

} // namespace

std::vector<ScreenWindow> MappedWindows() {
    std::vector<ScreenWindow> out;
    Display* d = TestDisplay();
    if (!d)
        return out;
    XSync(d, False);
    const Window game = TopLevelOf(d, GameXWindow());
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return out;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable ||
            a.c_class != InputOutput)
            continue;
        out.push_back({children[i], a.x, a.y, a.width, a.height, children[i] == game});
    }
    if (children)
        XFree(children);
    return out;
}

std::vector<ScreenWindow> ForeignWindows() {
    std::vector<ScreenWindow> out;
    for (const ScreenWindow& w : MappedWindows())
        if (!w.game)
            out.push_back(w);
    return out;
}

bool GameWindowOrigin(int* x, int* y) {
    Display* d = TestDisplay();
    const Window game = GameXWindow();
    Window child = 0;
    return d && game && XTranslateCoordinates(d, game, DefaultRootWindow(d), 0, 0, x, y, &child);
}

std::vector<uint32_t> ScreenPixels(int* width, int* height) {
    std::vector<uint32_t> out;
    *width = *height = 0;
    Display* d = TestDisplay();
    if (!d)
        return out;
    XSync(d, False);
    const Window root = DefaultRootWindow(d);
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, root, &a))
        return out;
    XImage* image = XGetImage(d, root, 0, 0, (unsigned)a.width, (unsigned)a.height, AllPlanes, ZPixmap);
    if (!image)
        return out;
    out.resize((size_t)a.width * (size_t)a.height);
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            out[(size_t)y * (size_t)a.width + (size_t)x] = (uint32_t)XGetPixel(image, x, y) & 0xFFFFFFu;
    XDestroyImage(image);
    *width = a.width;
    *height = a.height;
    return out;
}

void ScreenPointer(int x, int y) {
    Display* d = TestDisplay();
    int ox = 0, oy = 0;
    if (!d || !GameWindowOrigin(&ox, &oy))
        return;
    XTestFakeMotionEvent(d, DefaultScreen(d), ox + x, oy + y, CurrentTime);
    XFlush(d);
}

void ScreenClick(int x, int y, bool down) {
    Display* d = TestDisplay();
    int ox = 0, oy = 0;
    if (!d || !GameWindowOrigin(&ox, &oy))
        return;
    ScreenPointer(x, y);
    XTestFakeButtonEvent(d, 1, down ? True : False, CurrentTime);
    XFlush(d);
}

void ScreenKey(unsigned long keysym, bool down) {
    Display* d = TestDisplay();
    if (!d)
        return;
    XTestFakeKeyEvent(d, XKeysymToKeycode(d, (KeySym)keysym), down ? True : False, CurrentTime);
    XFlush(d);
}

void ParkPointer() {
    Display* d = TestDisplay();
    if (!d)
        return;
    const int screen = DefaultScreen(d);
    XTestFakeMotionEvent(d, screen, DisplayWidth(d, screen) - 1, DisplayHeight(d, screen) - 1, CurrentTime);
    XFlush(d);
}

} // namespace testsupport
