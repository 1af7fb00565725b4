// The shortcut registration screen: register or remove the entry of the list row under the cursor on one
// shortcut slot, with the shortcut viewer beside it previewing the change; the key of another slot hands the
// registration over to that slot.
#pragma once

#include "camp/node_t.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace menu2 {
class CMenu2;
}

namespace quillon::camp {

class shortcut_viewer_t;

class register_shortcut_menu_t : public menu_node_t {
  public:
    using entry_t = std::pair<int32_t, int32_t>;
    // An option row's value: the option's text id and the unit kind it acts for.
    struct option_t {
        int32_t text_id = 0;
        int32_t kind = 0;
    };

    register_shortcut_menu_t(const std::shared_ptr<register_shortcut_menu_t>& self, system_t* system,
                             const path_t& creator_path, int32_t slot, entry_t entry, parts_t list_parts);
    ~register_shortcut_menu_t() override;

    void build() override;
    void on_decide(menu2::CMenu2Item* item, const any::CAny& value, const inputter::state_t& state,
                   bool alternate) override;
    void on_cursor(const any::CAny* value, parts_t& parts) override;

    void fill_options(widget::menu::menu_t& widget);
    // The widget's per-frame step: another slot's key moves the registration to that slot.
    void on_frame(menu2::CMenu2& widget);
    // What a row value does, by unit kind: {0: 43} the close row, {10: the option} an enabled option.
    std::map<int32_t, int32_t> option_actions(const any::CAny& value) const;
    // Whether the entry may go on a shortcut at all (an empty entry may not).
    static bool can_register_entry(entry_t entry);

    int32_t slot;
    entry_t entry;
    // The opening list's description parts, kept while the screen lives and handed to a screen for another
    // slot.
    parts_t list_parts;
    std::shared_ptr<shortcut_viewer_t> viewer;
    uint8_t can_register = 0;
    uint8_t registered_here = 0;
};

} // namespace quillon::camp
