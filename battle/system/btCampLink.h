// The battle's one link to the camp: whether a camp scene exists, telling it of a new active player, making
// a camp facility over a running battle and opening a camp menu there, and the new-member notice. Until the
// camp installs itself every answer is "no camp".
#pragma once

#include <cstdint>
#include <memory>

namespace quillon::camp {
class io_t;
}

namespace quillon::battle {

class camp_link_t {
  public:
    virtual ~camp_link_t() = default;
    // A camp scene exists.
    virtual bool camp_exists() { return false; }
    // The active player changed to the unit; open camp screens follow it.
    virtual void broadcast_switch_player(int32_t unit) { (void)unit; }
    // Makes and runs a camp facility on the game-state view (kind 1 the camp, 10 the shortcut editor for
    // shortcut index `argument`); the answer lives as long as the camp screens it opened (empty: none).
    virtual std::shared_ptr<void> make_facility(const std::shared_ptr<camp::io_t>& view, int32_t kind,
                                                int32_t argument) {
        (void)view, (void)kind, (void)argument;
        return nullptr;
    }
    // Opens a camp menu over the battle (kind 1: the menu of the menu binding); the opened node, or none.
    virtual std::weak_ptr<void> open_camp_menu(const std::shared_ptr<camp::io_t>& view, int32_t kind,
                                               int32_t argument) {
        (void)view, (void)kind, (void)argument;
        return {};
    }
    // A unit joined the party (its btUnit id).
    virtual void notice_new_member(int32_t unit) { (void)unit; }
};

// The installed link, or the one that answers "no camp".
camp_link_t& camp_link();
// Installs a link (not owned); null restores the default.
void set_camp_link(camp_link_t* link);

} // namespace quillon::battle
