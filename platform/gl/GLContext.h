// The seam between the Direct3D layer and the OpenGL context it draws with: a headless EGL context for tests
// and CI, or the GL context of an SDL window for the game.
#pragma once

#include "platform/win32/windef.h"

#include <memory>
#include <string>

namespace platform::gl {

// One OpenGL 3.3 (or later) core context. Only the thread that made it current may draw with it. Which
// context is current is remembered per thread by MakeCurrent, so asking costs no call into the GL dispatch
// library (every context of the program is made current through this class).
class GLContext {
  public:
    virtual ~GLContext();
    // Makes the context the calling thread's current one (nothing to do when it already is).
    bool MakeCurrent();
    // True when this context is the calling thread's current one.
    virtual bool IsCurrent() const;
    // Shows the default framebuffer (no-op without a window).
    virtual void SwapBuffers() = 0;
    // 0 immediate, 1 wait for the vertical blank. False when the system did not take the interval (a display
    // without a vertical blank, such as a virtual X server, or no window at all): swaps then do not wait.
    virtual bool SetSwapInterval(int interval) = 0;
    // Size of the window's drawable in pixels; 0 x 0 without a window.
    virtual void GetDrawableSize(int* width, int* height) = 0;
    virtual bool HasWindow() const = 0;
    // True once after the window was shown, exposed or resized (its picture must be drawn again); false
    // without a window.
    virtual bool TakeExposed() { return false; }
    // "EGL surfaceless" or "SDL window", for log lines.
    virtual const char* Kind() const = 0;

  protected:
    virtual bool Activate() = 0;   // the system's make-current call
    virtual void Deactivate() = 0; // leaves the calling thread with no current context
    // For implementations: the context was made current by its creation, or is about to be destroyed.
    void NoteCurrent();
    void ReleaseIfCurrent();
};

// A context with no window and no display (Mesa's surfaceless EGL platform); everything draws into FBOs.
std::unique_ptr<GLContext> CreateSurfacelessContext(std::string* error);

// A context on an SDL window made with SDL_WINDOW_OPENGL (the argument is the SDL_Window*).
std::unique_ptr<GLContext> CreateSdlWindowContext(void* sdlWindow, std::string* error);

// The window module registers how a window handle becomes a GL context; without one, or for a null window,
// devices draw headless.
typedef std::unique_ptr<GLContext> (*WindowContextFactory)(HWND window, std::string* error);
void SetWindowContextFactory(WindowContextFactory factory);
std::unique_ptr<GLContext> CreateContextForWindow(HWND window, std::string* error);

} // namespace platform::gl
