// Chooses the GL context for a device window.
#include "platform/gl/GLContext.h"

#include <atomic>

namespace platform::gl {

namespace {
std::atomic<WindowContextFactory> g_factory{nullptr};
}

void SetWindowContextFactory(WindowContextFactory factory) {
    g_factory.store(factory);
}

std::unique_ptr<GLContext> CreateContextForWindow(HWND window, std::string* error) {
    WindowContextFactory factory = g_factory.load();
    if (window != nullptr && factory != nullptr)
        return factory(window, error);
    return CreateSurfacelessContext(error);
}

} // namespace platform::gl
