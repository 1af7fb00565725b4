// OpenGL core context on an SDL window.
#include "platform/gl/GLContext.h"

#include <SDL.h>

#include <atomic>

namespace platform::gl {

namespace {

class SdlWindowContext final : public GLContext {
  public:
    // SDL makes a new context current on the creating thread.
    SdlWindowContext(SDL_Window* window, SDL_GLContext context)
        : window_(window), context_(context), windowId_(SDL_GetWindowID(window)) {
        NoteCurrent();
        SDL_AddEventWatch(&SdlWindowContext::Watch, this);
    }
    ~SdlWindowContext() override {
        SDL_DelEventWatch(&SdlWindowContext::Watch, this);
        ReleaseIfCurrent();
        SDL_GL_DeleteContext(context_);
    }
    // SDL also lets go of the context by itself when its window is destroyed, so its own record (a
    // thread-local variable, no GL call) must agree.
    bool IsCurrent() const override {
        return GLContext::IsCurrent() && SDL_GL_GetCurrentContext() == context_;
    }
    void SwapBuffers() override { SDL_GL_SwapWindow(window_); }
    bool SetSwapInterval(int interval) override { return SDL_GL_SetSwapInterval(interval) == 0; }
    void GetDrawableSize(int* width, int* height) override { SDL_GL_GetDrawableSize(window_, width, height); }
    bool HasWindow() const override { return true; }
    bool TakeExposed() override { return exposed_.exchange(false, std::memory_order_relaxed); }
    const char* Kind() const override { return "SDL window"; }

  protected:
    bool Activate() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }
    void Deactivate() override { SDL_GL_MakeCurrent(window_, nullptr); }

  private:
    // Runs as SDL queues each event (on the thread that pumps them).
    static int Watch(void* user, SDL_Event* event) {
        auto* self = static_cast<SdlWindowContext*>(user);
        if (event->type == SDL_WINDOWEVENT && event->window.windowID == self->windowId_) {
            switch (event->window.event) {
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_MAXIMIZED:
                self->exposed_.store(true, std::memory_order_relaxed);
                break;
            default:
                break;
            }
        }
        return 1;
    }

    SDL_Window* window_;
    SDL_GLContext context_;
    Uint32 windowId_;
    std::atomic<bool> exposed_{true};
};

} // namespace

std::unique_ptr<GLContext> CreateSdlWindowContext(void* sdlWindow, std::string* error) {
    auto* window = static_cast<SDL_Window*>(sdlWindow);
    if (window == nullptr) {
        if (error)
            *error = "no SDL window";
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
        if (error)
            *error = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
        return nullptr;
    }
    return std::make_unique<SdlWindowContext>(window, context);
}

} // namespace platform::gl
