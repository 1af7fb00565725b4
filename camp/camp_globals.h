// The camp's program-wide values: the valet screens' current build-up and youriki screens with their ready
// bytes, the open build-up list flags and the build-up effect layer. Tests reset them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace quillon::camp {

class buildup_menu_t;
class youriki_menu_t;
class effects_t;

struct camp_globals_t {
    // The newest build-up sub-menu and whether its options are listed.
    std::weak_ptr<buildup_menu_t> current_buildup;
    uint8_t buildup_options_ready = 0;
    // The newest youriki screen and whether its ranks are listed.
    std::weak_ptr<youriki_menu_t> current_youriki;
    uint8_t youriki_list_ready = 0;
    // One flag per open build-up list (the status viewer reads the newest live one).
    std::vector<std::weak_ptr<bool>> buildup_screen_flags;
    // The live effect layer of the build-up effect.
    std::weak_ptr<effects_t> effect_layer;

    void reset() { *this = camp_globals_t(); }
};

camp_globals_t& camp_globals();

// Whether a build-up list is open now (its newest live flag).
bool buildup_screen_open();

} // namespace quillon::camp
