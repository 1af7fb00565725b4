// What the camp asks of the battle's services: the notice and query message boxes (shown in the running
// camp) and the battle's saving steps (the battle's own automatic and interruption saves). Tests install
// fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quillon::camp {

class battle_seams_t {
  public:
    virtual ~battle_seams_t() = default;
    // A notice box with the text over the running camp; `on_close` runs when it is dismissed. Empty: no box
    // was made (no camp runs or the text is empty; the callback never runs).
    virtual std::shared_ptr<void> notice(const std::u16string& text, std::function<void()> on_close);
    // A yes/no box over the running camp with the question and the yes label (empty: the box's own);
    // `answer` gets the choice. Empty: no box was made.
    virtual std::shared_ptr<void> query(const std::u16string& question, const std::u16string& yes,
                                        std::function<void(bool yes)> answer);
    // The battle's automatic save: enabled saves when saving is possible and clears the save-pending flag;
    // not enabled only raises that flag.
    virtual void auto_save(bool enabled, bool refresh, bool with_caption);
    // The interruption save of a running battle (nothing without one).
    virtual void write_interruption_save();
};

// The installed seams, or the defaults.
battle_seams_t& battle_seams();
// Installs seams (not owned); null restores the defaults.
void set_battle_seams_for_testing(battle_seams_t* seams);

} // namespace quillon::camp
