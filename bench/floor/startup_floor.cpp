// The floor under the program's start-up on this machine: what any SDL program pays to show one frame of
// OpenGL in a window (SDL's video start, the GL driver loaded and its context made, one cleared frame
// presented and finished), set up as the program does it. The start-up benchmark runs it beside the program
// and reports its time as a reference line. Like the program, it writes one byte to the descriptor named by
// VELMORRA_FIRST_FRAME_FD once its frame is shown, then waits to be stopped.
#include <SDL.h>

#include <cstdlib>
#include <unistd.h>

namespace {

using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned);
using FinishFn = void (*)();
constexpr unsigned kColorBufferBit = 0x00004000;

void Announce() {
    const char* fd = std::getenv("VELMORRA_FIRST_FRAME_FD");
    if (fd == nullptr || *fd == '\0')
        return;
    const char byte = 1;
    [[maybe_unused]] ssize_t written = write(std::atoi(fd), &byte, 1);
}

} // namespace

int main(int, char**) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window = SDL_CreateWindow("floor", 0, 0, 1280, 720,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr)
        return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr)
        return 1;
    auto clearColor = reinterpret_cast<ClearColorFn>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<ClearFn>(SDL_GL_GetProcAddress("glClear"));
    auto finish = reinterpret_cast<FinishFn>(SDL_GL_GetProcAddress("glFinish"));
    if (clearColor == nullptr || clear == nullptr || finish == nullptr)
        return 1;
    SDL_ShowWindow(window);
    clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    clear(kColorBufferBit);
    SDL_GL_SwapWindow(window);
    finish();
    Announce();
    for (;;)
        pause();
}
