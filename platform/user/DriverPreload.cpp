// Loading the GL driver's libraries ahead of the main window, on a thread of their own.
//
// Most of the time between asking for the main window and having its GL context is the dynamic loader at work
// on the driver: Mesa's driver file and the LLVM it links are tens of megabytes of code with hundreds of
// thousands of relocations and static constructors. None of that depends on the window, so a thread started
// early in the start-up loads the same files, with the flags their eventual users pass, while the main thread
// reads its settings and runs the launcher; the window's context then finds them loaded. The handles are kept
// for the program's life (closing them would unload what is about to be used).
#include "platform/user/display.h"

#include <SDL.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <limits.h>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// A library to load: its name or path and the flags its user opens it with.
struct Library {
    std::string name;
    int flags;
};

struct PreloadState {
    std::mutex mutex;
    std::condition_variable ended;
    bool started = false, done = false;
    std::vector<std::string> loaded; // names as opened
};

// Never destroyed: the thread may still be loading when the program ends and its statics go.
PreloadState& State() {
    static PreloadState* const state = new PreloadState;
    return *state;
}

// The directory of a loaded library; empty when it has none.
std::string OriginOf(void* handle) {
    char origin[PATH_MAX] = {};
    if (handle == nullptr || dlinfo(handle, RTLD_DI_ORIGIN, origin) != 0)
        return {};
    return origin;
}

// Mesa's driver file: every Mesa driver is one file under several names, so its software rasteriser's name
// loads the file whichever driver the display ends up choosing. The folder is the one Mesa reads: the first
// of LIBGL_DRIVERS_PATH when set, else "dri" beside Mesa's own library.
std::string MesaDriverFile(void* mesaLibrary) {
    std::string folder;
    if (const char* paths = std::getenv("LIBGL_DRIVERS_PATH"); paths != nullptr && *paths != '\0')
        folder.assign(paths, std::strcspn(paths, ":"));
    else if (const std::string origin = OriginOf(mesaLibrary); !origin.empty())
        folder = origin + "/dri";
    if (folder.empty())
        return {};
    const std::string file = folder + "/swrast_dri.so";
    return access(file.c_str(), R_OK) == 0 ? file : std::string();
}

void LoadAll(const std::vector<Library>& libraries, const char* mesaVendor) {
    std::vector<std::string> loaded;
    for (const Library& library : libraries)
        if (dlopen(library.name.c_str(), library.flags) != nullptr)
            loaded.push_back(library.name);
    // Mesa's vendor library opens its driver file with these flags.
    if (void* mesa = dlopen(mesaVendor, RTLD_LAZY | RTLD_LOCAL)) {
        loaded.push_back(mesaVendor);
        const std::string driver = MesaDriverFile(mesa);
        if (!driver.empty() && dlopen(driver.c_str(), RTLD_NOW | RTLD_GLOBAL) != nullptr)
            loaded.push_back(driver);
    }
    PreloadState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        state.loaded = std::move(loaded);
        state.done = true;
    }
    state.ended.notify_all();
}

} // namespace

void PreloadGraphicsDriver() {
    PreloadState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.started)
        return;
    state.started = true;
    // What SDL's window contexts open: on X11 the GL library of GLX (or the one SDL_OPENGL_LIBRARY names),
    // on Wayland EGL's. Other video drivers draw nowhere the player looks, and nothing is loaded for them.
    const char* video = SDL_GetCurrentVideoDriver();
    const std::string driver = video ? video : "";
    std::vector<Library> libraries;
    const char* vendor = nullptr;
    if (driver == "x11") {
        const char* gl = std::getenv("SDL_OPENGL_LIBRARY");
        libraries.push_back({gl && *gl ? gl : "libGL.so.1", RTLD_NOW | RTLD_LOCAL});
        vendor = "libGLX_mesa.so.0";
    } else if (driver == "wayland") {
        libraries.push_back({"libEGL.so.1", RTLD_NOW | RTLD_LOCAL});
        vendor = "libEGL_mesa.so.0";
    } else {
        state.done = true;
        return;
    }
    // The loading ends on its own; whoever reaches the libraries first waits for it in the dynamic loader.
    std::thread(LoadAll, std::move(libraries), vendor).detach();
}

std::vector<std::string> WaitForGraphicsDriverPreload() {
    PreloadState& state = State();
    std::unique_lock<std::mutex> lock(state.mutex);
    if (!state.started)
        return {};
    state.ended.wait(lock, [&state] { return state.done; });
    return state.loaded;
}

bool GraphicsDriverPreloading() {
    PreloadState& state = State();
    std::lock_guard<std::mutex> lock(state.mutex);
    return state.started && !state.done;
}

} // namespace platform
