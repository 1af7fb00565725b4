// Chooses the GL context for a device window.
#include "platform/gl/GLContext.h"

#include <atomic>

namespace platform::gl {

namespace {
std::atomic<WindowContextFactory> g_factory{nullptr};
thread_local GLContext* t_current = nullptr;
} // namespace

GLContext::~GLContext() {
    if (t_current == this)
        t_current = nullptr;
}

bool GLContext::MakeCurrent() {
    if (IsCurrent())
        return true;
    if (!Activate())
        return false;
    t_current = this;
    return true;
}

bool GLContext::IsCurrent() const {
    return t_current == this;
}

void GLContext::NoteCurrent() {
    t_current = this;
}

void GLContext::ReleaseIfCurrent() {
    if (t_current == this) {
        Deactivate();
        t_current = nullptr;
    }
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
