// The GL driver loaded ahead of the first window: what the loading thread opens is what a window's GL context
// then uses, not a second copy beside it.
#include "platform/user/display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>
#include <string>
#include <thread>
#include <vector>

namespace DriverPreload_window_test {

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The paths of the loaded objects that are GL driver files ("..._dri.so").
std::vector<std::string> LoadedDriverFiles() {
    std::vector<std::string> files;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            const std::string name = info->dlpi_name ? info->dlpi_name : "";
            if (EndsWith(name, "_dri.so"))
                static_cast<std::vector<std::string>*>(data)->push_back(name);
            return 0;
        },
        &files);
    return files;
}

TEST(DriverPreload, TheWindowsContextUsesTheLibrariesLoadedAheadAndLoadsNoOtherDriver) {
    std::string why;
    ASSERT_TRUE(platform::DisplayReachable(&why)) << why;
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    EXPECT_TRUE(platform::WaitForGraphicsDriverPreload().empty()) << "nothing loaded before it is asked for";
    EXPECT_FALSE(platform::GraphicsDriverPreloading()) << "loading before it is asked for";

    platform::PreloadGraphicsDriver();
    // Once it no longer says it is loading, the driver is there (the loading ended, it did not stop short).
    while (platform::GraphicsDriverPreloading())
        std::this_thread::yield();
    void* driver = dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_NOLOAD);
    EXPECT_NE(driver, nullptr) << "no longer loading, and the driver is not loaded";
    if (driver)
        dlclose(driver);
    const std::vector<std::string> loaded = platform::WaitForGraphicsDriverPreload();
    ASSERT_GE(loaded.size(), 3u);
    EXPECT_EQ(loaded[0], "libGL.so.1");
    EXPECT_EQ(loaded[1], "libGLX_mesa.so.0");
    EXPECT_TRUE(EndsWith(loaded[2], "/dri/swrast_dri.so")) << loaded[2];
    for (const std::string& name : loaded) {
        void* handle = dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        EXPECT_NE(handle, nullptr) << name << " is not loaded";
        if (handle)
            dlclose(handle);
    }
    const std::vector<std::string> before = LoadedDriverFiles();
    ASSERT_EQ(before.size(), 1u);

    // A second call loads nothing more and reports the same.
    platform::PreloadGraphicsDriver();
    EXPECT_EQ(platform::WaitForGraphicsDriverPreload(), loaded);

    // A window's context, made as the game's window makes it, finds its driver already loaded.
    SDL_Window* window = SDL_CreateWindow("preload", 0, 0, 64, 48, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    EXPECT_NE(context, nullptr) << SDL_GetError();
    EXPECT_EQ(LoadedDriverFiles(), before);
    if (context)
        SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
}

} // namespace

} // namespace DriverPreload_window_test
