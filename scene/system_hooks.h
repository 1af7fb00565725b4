// The few system services the scene asks for directly (the active window, the pointer position, the clock,
// the pointer shape and sound effects), each replaceable by tests.
#pragma once

#include "platform/windows.h"

namespace quillon::scene_system {

struct hooks_t {
    // The active window is the main window.
    bool (*main_window_active)();
    // The system pointer in client pixels of the main window; false when it cannot be read.
    bool (*cursor_position)(POINT* client);
    // Monotonic seconds (the high-resolution clock).
    double (*clock)();
    // The shell's pointer shape (4 refreshes the shown pointer at once).
    void (*set_cursor_type)(int type);
    // A sound effect by name, default volume and pan.
    void (*play_sound)(const WCHAR* name);
};

// The hooks in use; tests change members and put the defaults back with reset_hooks.
hooks_t& hooks();
void reset_hooks();

} // namespace quillon::scene_system
