// The camp's viewers: the balloon viewer (a balloon over the blurred backdrop with the description lines of
// the row under the cursor), the status viewer (the leader's name, level, life, attack and defence, with the
// changes an equipment comparison would bring) and the parts screens add to them. A part is shown while
// somebody holds it; the newest parts of a viewer are the ones drawn.
#pragma once

#include "data/UnitStats.h"
#include "scene/nodes.h"
#include "scene/suicider.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quillon::widget {
class balloon_box_t;
class frame_box_t;
class font_text_t;
} // namespace quillon::widget

namespace quillon::camp {

class system_t;

// One line of a viewer: its text and colour (0: the viewer's plain colour).
struct view_line_t {
    std::u16string text;
    uint32_t colour = 0;
};

// Base of the camp viewers: made with the camp system and a draw priority, in the camp's draw list while
// it lives; draws the lines of its live parts.
class base_viewer_t : public draw::node_t {
  public:
    // The parts a viewer draws (the newest registered live parts).
    class part_t {
      public:
        virtual ~part_t() = default;
        virtual void lines(std::vector<view_line_t>& out) const = 0;
    };

    base_viewer_t(system_t& system, int32_t priority);
    ~base_viewer_t();
    base_viewer_t(const base_viewer_t&) = delete;
    base_viewer_t& operator=(const base_viewer_t&) = delete;

    // Registers a part (kept weakly) and answers it.
    template <class P> std::shared_ptr<P> add(std::shared_ptr<P> part) {
        register_part(part);
        return part;
    }
    void register_part(const std::shared_ptr<part_t>& part);
    // The lines of the live parts, oldest first (expired ones are dropped).
    std::vector<view_line_t> live_lines();
    // Whether the viewer shows anything now.
    virtual bool shown();

    // A drawn line and where its text stands (layout units), as the viewer laid it out last.
    struct placed_line_t {
        std::u16string text;
        float left = 0, top = 0, right = 0;
    };
    std::vector<placed_line_t> placed_lines() const;
    // The box the lines stand in (left, top, right, bottom), as laid out last; empty while nothing shows.
    const std::array<float, 4>& box_rect() const { return box_rect_; }

    system_t* system;

  protected:
    std::vector<std::weak_ptr<part_t>> parts_;
    // The lines drawn, their font texts (one each, in order) and their box.
    std::vector<view_line_t> drawn_;
    std::vector<std::shared_ptr<widget::font_text_t>> texts_;
    std::array<float, 4> box_rect_{0, 0, 0, 0};
};

class balloon_viewer_t : public base_viewer_t {
  public:
    // Balloon parts: the parts of the description balloon.
    using part_t = base_viewer_t::part_t;
    class text_part_t : public part_t {
      public:
        text_part_t(std::u16string text, uint32_t colour) : line{std::move(text), colour} {}
        void lines(std::vector<view_line_t>& out) const override;
        view_line_t line;
    };
    class under_line_part_t : public part_t {
      public:
        void lines(std::vector<view_line_t>&) const override {}
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        int32_t a = 0, b = 0;
        uint32_t colour = 0xff4937ec;
    };

    explicit balloon_viewer_t(system_t& system);
    ~balloon_viewer_t();

    // The token that keeps the viewer shown while held (one shared token at a time).
    std::shared_ptr<void> show();
    bool shown() override;
    // A blank line.
    std::shared_ptr<part_t> blank_part();
    // A line of text.
    std::shared_ptr<part_t> text_part(const std::u16string& text, uint32_t colour = 0);
    // The help of a btText id: its text as the title, element 1 as the help line.
    std::shared_ptr<part_t> help_part(int32_t text_id);
    // An item's description; a positive preview shows the enhancement it would reach.
    std::shared_ptr<part_t> item_part(const data::item_t& item, int32_t mode, int32_t preview);
    // A skill's name and its description (the btText group 1 entry of the id).
    std::shared_ptr<part_t> skill_part(int32_t skill_id, std::pair<int32_t, int32_t> key, const uint8_t* row);
    // A unit's name and its description (the btText group 1 entry of the id).
    std::shared_ptr<part_t> unit_part(int32_t unit_id);
    // An under-line on the viewer's part list (nothing while the viewer has no list).
    void add_under_line(int32_t a, int32_t b, float x0, float y0, float x1, float y1);
    // The under-lines added so far.
    const std::vector<std::shared_ptr<under_line_part_t>>& under_lines() const { return under_lines_; }
    // Whether under-lines can be added (the viewer keeps a part list).
    bool has_part_list = true;

    void prepare(const graphic::draw_context_t& context) override;
    void draw(const graphic::draw_context_t& context) override;

  private:
    std::weak_ptr<void> token_;
    std::vector<std::shared_ptr<under_line_part_t>> under_lines_;
    std::shared_ptr<widget::balloon_box_t> box_;
};

class status_viewer_t : public base_viewer_t {
  public:
    // One equipment comparison: its serial and the item's stat record for the player.
    class equipment_t : public part_t {
      public:
        void lines(std::vector<view_line_t>& out) const override;
        uint32_t serial = 0;
        data::equipment_stats_t stats;
    };
    // A block of status lines for a unit.
    class lines_part_t : public part_t {
      public:
        void lines(std::vector<view_line_t>& out) const override;
        int32_t unit = 0;
        std::vector<view_line_t> content;
    };

    explicit status_viewer_t(system_t& system);
    ~status_viewer_t();

    // Reads the leader's status again (the figures follow the game state: every shown_blocks reads them).
    void refresh();
    // The status lines of a unit (the arguments tell what the lines show beside the plain status).
    virtual std::shared_ptr<part_t> make_lines(int32_t unit, int32_t n, int32_t f, int32_t v, int32_t s,
                                               const int32_t c[4], const int32_t e[3], int32_t kind);
    // The comparison of an item for the player: colour by the sign of delta.
    std::shared_ptr<equipment_t> make_equipment_part(const data::item_t& item, bool equip, int32_t delta);
    bool shown() override;
    // The blocks drawn: the leader's status, then the live parts (only the newest block of each unit). Each
    // block starts a column of the panel; one taller than the panel goes on in the next column.
    std::vector<std::vector<view_line_t>> shown_blocks();
    // The lines of shown_blocks, one after another.
    std::vector<view_line_t> shown_lines();
    // The build-up form's lines of a valet's block: its level against the cap and the next level's price.
    static std::vector<view_line_t> buildup_lines(int32_t unit);

    void prepare(const graphic::draw_context_t& context) override;
    void draw(const graphic::draw_context_t& context) override;

    // The serial of the last comparison made anywhere.
    static uint32_t last_serial();

    // The panel stands at the bottom left with its frame below the camp's command column (at most fourteen
    // rows from y 133), so it never covers a command: at most `panel_rows` lines a column, as many columns
    // side by side as the blocks need.
    static constexpr float panel_left = 30.0f, panel_bottom = 700.0f, panel_line = 22.0f;
    static constexpr int32_t panel_rows = 4;

  private:
    std::vector<view_line_t> base_lines_;
    // Attack and defence, shown while no equipment comparison shows its own.
    view_line_t figures_;
    std::shared_ptr<widget::frame_box_t> box_;
};

// The viewers of the current camp (empty when none runs or it has none).
std::shared_ptr<balloon_viewer_t> current_balloon_viewer();
std::shared_ptr<status_viewer_t> current_status_viewer();

// Balloon parts of the current camp's viewer (empty without one).
std::shared_ptr<void> help_part(int32_t text_id);
std::shared_ptr<void> text_part(const std::u16string& text);

// Status line front ends: the viewer's make_lines with some arguments fixed (empty without a viewer).
std::shared_ptr<void> status_line_builder(status_viewer_t* viewer, int32_t unit, int32_t kind);
std::shared_ptr<void> status_lines_plain(status_viewer_t* viewer, int32_t unit);
std::shared_ptr<void> status_lines_with_value(status_viewer_t* viewer, int32_t unit, int32_t v);
std::shared_ptr<void> buildup_preview_part(status_viewer_t* viewer, int32_t unit, int32_t n, int32_t kind);
std::shared_ptr<void> status_lines_with_extra(status_viewer_t* viewer, int32_t unit, const int32_t& e0,
                                              int32_t kind);
std::shared_ptr<void> status_lines_with_change(status_viewer_t* viewer, int32_t unit, int32_t c0, int32_t c1,
                                               int32_t c2);
std::shared_ptr<void> status_lines_with_first_change(status_viewer_t* viewer, int32_t unit, int32_t c0,
                                                     int32_t kind);

// The comparison colours: 0xff6ab5ff for a gain, 0xffff796a for a loss, 0 for none.
uint32_t delta_colour(int32_t delta);

} // namespace quillon::camp
