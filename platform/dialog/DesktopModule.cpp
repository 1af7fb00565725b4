// Loads the desktop module on first use and passes the program's calls of GTK, the indicator and libsecret
// through to it.
#include "platform/dialog/DesktopModule.h"
#include "platform/win32/debug.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace platform::dialog {

namespace {

// The folder of the running executable (the module is installed beside it, wherever the program folder
// has been pointed).
std::string ExecutableFolder() {
    std::vector<char> buf(256);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0)
            return ".";
        if ((size_t)n < buf.size()) {
            std::string path(buf.data(), (size_t)n);
            size_t slash = path.rfind('/');
            return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
        }
        buf.resize(buf.size() * 2);
    }
}

const DesktopHost& Host() {
    static const DesktopHost host = [] {
        DesktopHost h;
        h.peekMessageW = &::PeekMessageW;
        h.postMessageW = &::PostMessageW;
        h.sendMessageW = &::SendMessageW;
        h.postQuitMessage = &::PostQuitMessage;
        h.translateMessage = &::TranslateMessage;
        h.dispatchMessageW = &::DispatchMessageW;
        h.multiByteToWideChar = &::MultiByteToWideChar;
        h.getDC = &::GetDC;
        h.releaseDC = &::ReleaseDC;
        h.getObjectW = &::GetObjectW;
        h.getCurrentObject = &::GetCurrentObject;
        h.getTextColor = &::GetTextColor;
        h.loadMenuW = &::LoadMenuW;
        h.destroyMenu = &::DestroyMenu;
        h.getMenuItemView = &::GetMenuItemView;
        h.addEventPoller = &platform::user::AddEventPoller;
        h.removeEventPoller = &platform::user::RemoveEventPoller;
        h.drawIconPixels = &platform::user::DrawIconPixels;
        h.presetMenuChoice = &platform::user::PresetMenuChoice;
        h.find = &Find;
        h.rootDialog = &RootDialog;
        h.clientOrigin = &ClientOrigin;
        h.changed = &Changed;
        h.findBitmap = &FindBitmap;
        h.dialogFace = &DialogFace;
        h.stripMnemonics = &StripMnemonics;
        h.automation = &Automation;
        h.automationShowsWindows = &AutomationShowsWindows;
        h.userClick = &UserClick;
        h.userSelect = &UserSelect;
        h.userSetText = &UserSetText;
        h.userLeave = &UserLeave;
        h.userSlide = &UserSlide;
        h.userDropDown = &UserDropDown;
        h.userKey = &UserKey;
        h.userClose = &UserClose;
        h.fontFamilyScalable = &FontFamilyScalable;
        return h;
    }();
    return host;
}

struct DesktopLoad {
    explicit DesktopLoad(std::string file) : path(std::move(file)) {}
    std::string path; // empty: the module beside the executable
    std::once_flag once;
    std::atomic<const DesktopApi*> api{nullptr};
};

void Refuse(const std::string& path, const std::string& why) {
    OutputDebugStringA(
        ("Desktop: " + path + " " + why +
         ", so dialogs are not drawn and the notification icon, the font chooser and the secret "
         "store are not available\n")
            .c_str());
}

void LoadNow(DesktopLoad* load) {
    const std::string path = load->path.empty() ? ExecutableFolder() + "/" + kDesktopModule : load->path;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        const char* why = dlerror();
        Refuse(path, std::string("cannot be loaded (") + (why ? why : "no reason given") + ")");
        return;
    }
    auto open = reinterpret_cast<DesktopOpen>(dlsym(module, kDesktopOpen));
    if (!open) {
        Refuse(path, std::string("has no ") + kDesktopOpen);
        dlclose(module);
        return;
    }
    // The module stays loaded from here on: GTK cannot be unloaded.
    const DesktopApi* api = open(&Host());
    if (!api || api->size != sizeof(DesktopApi)) {
        Refuse(path, "is from another build of the program");
        return;
    }
    load->api.store(api, std::memory_order_release);
}

DesktopLoad g_defaultLoad{std::string()};
std::mutex g_testLoadsLock;
std::deque<DesktopLoad> g_testLoads; // each stays alive, so a table handed out before stays valid
std::atomic<DesktopLoad*> g_load{&g_defaultLoad};

// Whether GTK could draw here at all: never with SDL's offscreen or dummy video, nor without a display.
bool DisplayForDialogs() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

} // namespace

const DesktopApi* Desktop() {
    DesktopLoad* load = g_load.load(std::memory_order_acquire);
    std::call_once(load->once, LoadNow, load);
    return load->api.load(std::memory_order_acquire);
}

const DesktopApi* DesktopIfLoaded() {
    return g_load.load(std::memory_order_acquire)->api.load(std::memory_order_acquire);
}

void UseDesktopModuleForTesting(const char* path) {
    if (!path) {
        g_load.store(&g_defaultLoad, std::memory_order_release);
        return;
    }
    std::lock_guard<std::mutex> lk(g_testLoadsLock);
    g_load.store(&g_testLoads.emplace_back(path), std::memory_order_release);
}

View* GtkView() {
    if (const DesktopApi* api = DesktopIfLoaded())
        return api->view();
    if (!DisplayForDialogs())
        return nullptr;
    const DesktopApi* api = Desktop();
    return api ? api->view() : nullptr;
}

} // namespace platform::dialog

using platform::dialog::Desktop;
using platform::dialog::DesktopApi;
using platform::dialog::DesktopIfLoaded;

BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW* data) {
    if (!data)
        return FALSE;
    // Without the view there is no icon to add, and without the module none was added.
    const DesktopApi* api =
        message == NIM_ADD ? (platform::dialog::GtkView() ? Desktop() : nullptr) : DesktopIfLoaded();
    return api ? api->notifyIcon(message, data) : FALSE;
}

void SetNotifyIconMenu(HWND hwnd, UINT id, HMENU menu) {
    if (const DesktopApi* api = Desktop())
        api->setNotifyIconMenu(hwnd, id, menu);
}

bool NotifyIconHostPresent() {
    const DesktopApi* api = Desktop();
    return api && api->notifyIconHostPresent();
}
