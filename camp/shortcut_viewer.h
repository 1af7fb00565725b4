// The shortcut viewer: a balloon beside the registration screen with a title and one line per shortcut slot;
// the edited slot's line comes from the screen (the slot as it is, after registering or after removing).
#pragma once

#include "camp/viewers.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quillon::camp {

class shortcut_viewer_t : public base_viewer_t {
  public:
    using entry_t = std::pair<int32_t, int32_t>;
    // One line: its number (0 the title, slot + 1 a slot), text and colour.
    struct line_t {
        int32_t n = 0;
        std::u16string text;
        uint32_t colour = 0;
    };

    // At (x, y - 143); kind 10 lists the shortcut slots, another kind only the title.
    shortcut_viewer_t(system_t& system, float x, float y, int32_t kind, int32_t slot, entry_t entry);
    ~shortcut_viewer_t();

    // The edited slot's line for the option under the cursor (78 or 80 register, 79 or 81 remove, else the
    // slot as it is); shown while held. Empty for a kind other than 10.
    std::shared_ptr<void> slot_line(int32_t text_id);
    // The lines shown now, by number.
    std::vector<line_t> shown_lines();
    // Where line n stands inside the viewer.
    static float line_y(int32_t n) { return 24.0f * float(n) + 20.0f; }

    void prepare(const graphic::draw_context_t& context) override;
    void draw(const graphic::draw_context_t& context) override;

    float x, y;
    int32_t kind, slot;
    entry_t entry;
    std::vector<line_t> fixed;

  private:
    std::shared_ptr<widget::balloon_box_t> box_;
    std::vector<std::shared_ptr<widget::font_text_t>> texts_;
    std::vector<line_t> drawn_;
};

// A viewer in the camp's draw list.
std::shared_ptr<shortcut_viewer_t> make_shortcut_viewer(system_t& system, float x, float y, int32_t kind,
                                                        int32_t slot, shortcut_viewer_t::entry_t entry);
// The name of an id (its btText group 1 text; empty without one).
std::u16string name_of(int32_t id);

} // namespace quillon::camp
