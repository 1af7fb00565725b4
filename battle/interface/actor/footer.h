// The footer under a battle actor's feet: its name, or its HP gauge with a frame and for some kinds the HP
// number; shown by marker kind, the "BtlTextVisible" setting, the held fast-forward input and the show
// tokens of the battle input; HP gauges of the player's side held back while suppression tokens live.
#pragma once

#include "battle/interface/gauge_value.h"
#include "qlib/basic_string.h"
#include "scene/draw_tree.h"
#include "scene/nodes.h"
#include "scene/pre_shared.h"

#include <cstdint>
#include <memory>

namespace quillon {
namespace core {
class core_t;
}
namespace widget {
class font_text_t;
class image_box_t;
class image_gauge_t;
} // namespace widget
} // namespace quillon

namespace quillon::Interface {

class actor_t;
class implement_t;
struct actorinf_t;

class footer_t : public draw::has_children_t, public pre_shared::enable_pre_shared_from_this<footer_t> {
  public:
    static constexpr int32_t draw_priority = 0x7FFF8001;

    // One part of the label.
    class drawer_t {
      public:
        virtual ~drawer_t() = default;
        virtual bool has_widget() const = 0;
        virtual void release_widget() = 0;
        // Makes (kind 0: drops) the widgets; true when a widget was made.
        virtual bool build(footer_t& footer, int32_t kind) = 0;
        bool dirty = true;
    };
    class text_t : public drawer_t {
      public:
        bool has_widget() const override { return widget != nullptr; }
        void release_widget() override { widget.reset(); }
        bool build(footer_t& footer, int32_t kind) override;

        std::shared_ptr<widget::font_text_t> widget;
        basic_string_t<char16_t> text;
        uint32_t colour = 0xFFFFFFFF;
        bool small = false;
    };
    class hp_t : public drawer_t, public advancer::node_t {
      public:
        hp_t() : advancer::node_t(0) {}
        bool has_widget() const override { return gauge != nullptr; }
        void release_widget() override;
        bool build(footer_t& footer, int32_t kind) override;
        void advance(const inputter::state_t& step) override;

        gauge_value_t percent;
        bool style = false;
        std::shared_ptr<widget::image_box_t> frame;
        std::shared_ptr<widget::image_gauge_t> gauge;
    };
    // The one listener per core that decides at every input dispatch whether footers are shown.
    class input_t : public inputter::node_t {
      public:
        input_t() : inputter::node_t(0) {}
        void input(const inputter::state_t& state) override;
        bool show = false;
    };
    struct record_t {
        bool shown = false;
        input_t* listener = nullptr;
        bool radar_bit5 = false;
    };

    footer_t(const std::shared_ptr<footer_t>& self, core::core_t* core, const std::shared_ptr<actor_t>& owner,
             int32_t kind);
    ~footer_t();

    void draw(const graphic::draw_context_t& parent) override;
    void set_text(const basic_string_t<char16_t>& text, bool small, uint32_t colour);
    void show_text_only(const basic_string_t<char16_t>& text);
    void set_hp(const actorinf_t* row, int32_t style, double max, double hp);

    std::weak_ptr<actor_t> actor;
    implement_t* implement; // whose radar flags word enables kind 2
    int32_t kind;
    bool gauge_always;
    bool with_number;
    bool needs_flag;
    int32_t layout_x = 0, layout_y = 0;
    bool laid_out = false;
    std::shared_ptr<input_t> input;
    record_t text_record;
    std::shared_ptr<text_t> text;
    record_t hp_record;
    std::shared_ptr<hp_t> hp;
    bool hp_suppressed = false;
    core::core_t* core;

  private:
    bool radar_bit5() const;
    bool update_record(record_t& record, drawer_t* drawer);
};

// The frame and gauge pictures of a footer kind (the second of each pair for style 1).
int32_t footer_frame_image(int32_t kind, bool style);
int32_t footer_gauge_image(int32_t kind, bool style);

// Footers stay shown while the token lives (an expired token is not kept).
void push_footer_show_token(const std::weak_ptr<void>& token);
// Holds back the HP gauges of the presentation's marker kinds 12 and 13 while the token lives.
void suppress_footer_hp(implement_t& implement, const std::weak_ptr<void>& token);
// Forgets every show and suppression token and the listener (a new battle).
void reset_footer_tokens();

} // namespace quillon::Interface
