#include "camp/battle_seams.h"

#include "battle/btGlobals.h"
#include "qlib/log.h"

namespace quillon::camp {

namespace {

battle_seams_t g_defaults;
battle_seams_t* g_seams = &g_defaults;

} // namespace

std::shared_ptr<void> battle_seams_t::notice(const std::u16string& text, std::function<void()>) {
    // Without message boxes the player at least finds the text in the log.
    if (!text.empty())
        log_print_w(u"[camp] %s\n", text.c_str());
    return nullptr;
}

std::shared_ptr<void> battle_seams_t::query(const std::u16string&, const std::u16string&,
                                            std::function<void(bool)>) {
    return nullptr;
}

void battle_seams_t::auto_save(bool enabled, bool, bool) {
    battle::battle_globals().save_pending = !enabled;
}

battle_seams_t& battle_seams() {
    return *g_seams;
}

void set_battle_seams(battle_seams_t* seams) {
    g_seams = seams ? seams : &g_defaults;
}

} // namespace quillon::camp
