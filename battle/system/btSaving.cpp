// The battle's automatic and interruption saves. A failed build of the main image puts the image it
// replaced back, so a later menu save still writes the last good game.
#include "battle/system/btSaving.h"

#include "battle/interface/interface_t.h"
#include "battle/logic/btFloor.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "data/GameState.h"
#include "data/SaveImage.h"
#include "qlib/LocalText.h"
#include "qlib/qdlDiagnostics.h"
#include "qlib/string_cast.h"
#include "scene/driver.h"
#include "script/SystemFlags.h"
#include "qlib/HookRegistry.h"

#include <string>

namespace quillon::battle {

namespace {

constexpr const char* kSavingSource = "battle/btSaving";

save_image_writer_t g_writer;

// Builds an image through the installed writer. Without a main image to keep (no save point made one yet) a
// title-less save would leave the image without a header, so it builds a fresh one under the running label
// instead. When a build fails the image it was replacing comes back, so a later menu save still writes the
// last good game; a failed file write keeps the new image.
int write_image(const char16_t* title, const char* caption, bool write_now, bool force, int interrupt) {
    data::SaveImage& image = interrupt ? data::interrupt_save_image() : data::main_save_image();
    if (!title && image.data.empty())
        title = u"";
    data::SaveImage previous = image;
    const int result = g_writer ? g_writer(title, caption, write_now, force, interrupt)
                                : data::WriteSaveImage(title, caption, write_now, force, interrupt);
    if (result != 0 && result != 2)
        image = std::move(previous);
    if (result != 0)
        data::report_error(kSavingSource, __LINE__,
                           (interrupt ? u"the interruption save failed (" : u"the automatic save failed (") +
                               data::wide_text(std::to_string(result).c_str()) + u")");
    return result;
}

std::u16string interface_text(int32_t id) {
    const btText::entry_t* entry = btText::text(0, id);
    const basic_string_t<char16_t>& text = btText::entry_t::wide(entry);
    return std::u16string(text.c_str(), size_t(text.size()));
}

} // namespace

void set_save_image_writer_for_testing(save_image_writer_t writer) {
    g_writer = std::move(writer);
}
QUILLON_HOOK("battle", "set_save_image_writer_for_testing", g_writer, g_writer = nullptr);

void auto_save(bool enabled, bool refresh, bool with_caption) {
    battle_globals_t& globals = battle_globals();
    if (!enabled) {
        globals.save_pending = true;
        return;
    }
    const system_t* battle = current_battle();
    const bool in_game = GetSystemFlag(1);
    const bool possible = globals.console_save_enabled && (battle ? !battle->save_disabled : in_game);
    if (possible) {
        if (in_game && battle && with_caption) {
            const std::string caption = narrow_from_wide(globals.auto_save_caption.c_str());
            write_image(u"*", caption.c_str(), false, true, 0);
        } else {
            write_image(nullptr, nullptr, false, true, 0);
        }
        if (refresh)
            RequestSavePointSnapshot();
    }
    // Also when nothing was written: the idle save would otherwise run again every frame.
    globals.save_pending = false;
}

void interrupt_save() {
    const system_t* battle = current_battle();
    if (!battle || battle->save_disabled || !battle_globals().console_save_enabled)
        return;
    std::u16string title;
    if (const std::u16string floor = floor_name_ex(data::ivalue_at(7)); !floor.empty())
        title = INTERNATIONAL::format_local(interface_text(104), {std::u16string_view(floor)});
    if (title.empty())
        title = interface_text(20);
    const std::string caption = narrow_from_wide(battle_globals().auto_save_caption.c_str());
    write_image(title.c_str(), caption.c_str(), true, true, 1);
}

void idle_save(system_t& battle) {
    auto_save(true, true, false);
    if (battle.state)
        battle.state->skip_next_dt = true;
    if (battle.presentation) {
        const Interface::interface_t& p = *battle.presentation;
        p.driver()->join()->push(p.clear_move_carry());
    }
}

} // namespace quillon::battle
