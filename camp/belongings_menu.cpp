#include "camp/command_menu.h"

namespace quillon::camp {

bool open_belongings(menu_node_t&, int32_t, const inputter::state_t&) {
    play_sound(u"se003");
    return false;
}

} // namespace quillon::camp
