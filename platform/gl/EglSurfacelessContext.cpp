// Headless OpenGL core context through EGL on Mesa's surfaceless platform.
#include "platform/gl/GLContext.h"

#include <epoxy/egl.h>

#include <mutex>

namespace platform::gl {

namespace {

std::mutex g_displayMutex;
EGLDisplay g_display = EGL_NO_DISPLAY;

// The display is opened once and kept for the process: terminating it under live contexts is not safe.
EGLDisplay SurfacelessDisplay(std::string* error) {
    std::lock_guard<std::mutex> lock(g_displayMutex);
    if (g_display != EGL_NO_DISPLAY)
        return g_display;
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        if (error)
            *error = "EGL_MESA_platform_surfaceless is not available";
        return EGL_NO_DISPLAY;
    }
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        if (error)
            *error = "eglInitialize failed on the surfaceless platform";
        return EGL_NO_DISPLAY;
    }
    g_display = display;
    return g_display;
}

class EglSurfacelessContext final : public GLContext {
  public:
    EglSurfacelessContext(EGLDisplay display, EGLContext context) : display_(display), context_(context) {}
    ~EglSurfacelessContext() override {
        ReleaseIfCurrent();
        eglDestroyContext(display_, context_);
    }
    void SwapBuffers() override {}
    bool SetSwapInterval(int interval) override { return interval == 0; } // nothing is shown, nothing waits
    void GetDrawableSize(int* width, int* height) override {
        *width = 0;
        *height = 0;
    }
    bool HasWindow() const override { return false; }
    const char* Kind() const override { return "EGL surfaceless"; }

  protected:
    bool Activate() override {
        return eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
    }
    void Deactivate() override { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

  private:
    EGLDisplay display_;
    EGLContext context_;
};

} // namespace

std::unique_ptr<GLContext> CreateSurfacelessContext(std::string* error) {
    EGLDisplay display = SurfacelessDisplay(error);
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        if (error)
            *error = "eglBindAPI(EGL_OPENGL_API) failed";
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                 3,
                                 EGL_CONTEXT_MINOR_VERSION,
                                 3,
                                 EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                 EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                 EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        if (error)
            *error = "eglCreateContext failed for an OpenGL 3.3 core context";
        return nullptr;
    }
    auto result = std::make_unique<EglSurfacelessContext>(display, context);
    if (!result->MakeCurrent()) {
        if (error)
            *error = "eglMakeCurrent failed";
        return nullptr;
    }
    return result;
}

} // namespace platform::gl
