#include "camp/battle_seams.h"

#include "battle/interface/hud/msgbox_t.h"
#include "battle/system/btSaving.h"
#include "camp/system_t.h"
#include "qlib/log.h"
#include "qlib/HookRegistry.h"

namespace quillon::camp {

namespace {

battle_seams_t g_defaults;
battle_seams_t* g_seams = &g_defaults;

} // namespace

namespace {

wstring_t program_text(const std::u16string& text) {
    return wstring_t(text.c_str(), int32_t(text.size()));
}

} // namespace

std::shared_ptr<void> battle_seams_t::notice(const std::u16string& text, std::function<void()> on_close) {
    // The box lives in the running camp; outside one the player at least finds the text in the log.
    std::shared_ptr<system_t> camp = current_system();
    if (!camp) {
        if (!text.empty())
            log_print_w(u"[camp] %s\n", text.c_str());
        return nullptr;
    }
    return Interface::notice_msgbox_t::create(camp.get(), program_text(text), std::move(on_close), 0.0f)
        .lock();
}

std::shared_ptr<void> battle_seams_t::query(const std::u16string& question, const std::u16string& yes,
                                            std::function<void(bool)> answer) {
    std::shared_ptr<system_t> camp = current_system();
    if (!camp)
        return nullptr;
    return Interface::query_msgbox_t::create(camp.get(), program_text(question), program_text(yes),
                                             std::move(answer), false)
        .lock();
}

void battle_seams_t::auto_save(bool enabled, bool refresh, bool with_caption) {
    battle::auto_save(enabled, refresh, with_caption);
}

void battle_seams_t::write_interruption_save() {
    battle::interrupt_save();
}

battle_seams_t& battle_seams() {
    return *g_seams;
}

void set_battle_seams_for_testing(battle_seams_t* seams) {
    g_seams = seams ? seams : &g_defaults;
}
QUILLON_HOOK("camp", "set_battle_seams_for_testing", g_seams != &g_defaults, g_seams = &g_defaults);

} // namespace quillon::camp
