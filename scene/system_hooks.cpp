#include "scene/system_hooks.h"

#include "app/Cursor.h"
#include "app/SoundCache.h"
#include "app/WndProc.h"
#include "qlib/SystemTimer.h"

namespace quillon::scene_system {

namespace {

bool main_window_active() {
    return GetActiveWindow() == GetMainWindow();
}

bool cursor_position(POINT* client) {
    if (!GetCursorPos(client))
        return false;
    ScreenToClient(GetMainWindow(), client);
    return true;
}

void set_cursor_type(int type) {
    ::SetCursorType(type);
}

void play_sound(const WCHAR* name) {
    quillon::sound::play(name);
}

const hooks_t kDefaults{main_window_active, cursor_position, SystemTimer::now, set_cursor_type, play_sound};

} // namespace

hooks_t& hooks() {
    static hooks_t current = kDefaults;
    return current;
}

void reset_hooks() {
    hooks() = kDefaults;
}

} // namespace quillon::scene_system
