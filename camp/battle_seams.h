// What the camp asks of battle services that may not be installed: the notice and query message boxes and
// the battle's saving steps. Each has the answer of a program without them (no box is made; saving only
// keeps the save-pending flag up to date); start-up installs the real services and tests install fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quillon::camp {

class battle_seams_t {
  public:
    virtual ~battle_seams_t() = default;
    // A notice box with the text; `on_close` runs when it is dismissed. Empty: no box was made (and the
    // callback never runs).
    virtual std::shared_ptr<void> notice(const std::u16string& text, std::function<void()> on_close);
    // A yes/no box with the question and the yes label (empty: the box's own); `answer` gets the choice.
    // Empty: no box was made.
    virtual std::shared_ptr<void> query(const std::u16string& question, const std::u16string& yes,
                                        std::function<void(bool yes)> answer);
    // The battle's automatic save: enabled saves when saving is possible and clears the save-pending flag;
    // not enabled only raises that flag.
    virtual void auto_save(bool enabled, bool refresh, bool with_caption);
    // The interruption save of a running battle (nothing without one).
    virtual void write_interruption_save() {}
};

// The installed seams, or the defaults.
battle_seams_t& battle_seams();
// Installs seams (not owned); null restores the defaults.
void set_battle_seams(battle_seams_t* seams);

} // namespace quillon::camp
