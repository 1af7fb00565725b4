// The text menu's small picture buttons against its frame: a left and a right arrow that act once on a
// click and repeat while held, and a close button that acts on release. What a press, a hold and a release
// do and where the button sits come from its traits; the repeat timing lives in a shared storage that a
// rebuilt menu takes over, so a press survives the rebuild.
#pragma once

#include "app/ImageTables.h"
#include "scene/graphic_records.h"
#include "scene/pointer_keeper.h"
#include "ui/widget/menu/menu.h"

#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace quillon {

// A polymorphic object that owners keep without knowing its type (a button's repeat storage).
struct virtual_t {
    virtual ~virtual_t() = default;
};

} // namespace quillon

namespace quillon::widget::menu {

// The behaviour of a picture button.
struct aux_traits_t {
    struct hold_t {
        bool fire = false, repeated = false;
    };
    virtual ~aux_traits_t() = default;
    // Where the button's picture rectangle is anchored, from the grid menu and its visible body rectangle.
    virtual D3DXVECTOR2 anchor(menu2::CMenu2& menu, const menu2::SFloatRect& frame) const = 0;
    virtual bool press() = 0;
    virtual hold_t hold(bool inside) = 0;
    virtual bool release(bool inside) = 0;
    virtual void reset() = 0;
    virtual void set_state(int state) = 0;
    virtual int get_state() const = 0;
    virtual std::shared_ptr<virtual_t> storage() const = 0;
};

// Acts once, on a release inside; keeps no state.
struct aux_single_traits_t : aux_traits_t {
    bool press() override { return false; }
    hold_t hold(bool) override { return {}; }
    bool release(bool inside) override { return inside; }
    void reset() override {}
    void set_state(int) override {}
    int get_state() const override { return -1; }
    std::shared_ptr<virtual_t> storage() const override { return {}; }
};

// Acts on a quick click, or after the key-repeat delay and then every key-repeat interval while held.
struct aux_repeatable_traits_t : aux_traits_t {
    struct storage_t : virtual_t {
        int state = -1;
        double next = std::numeric_limits<double>::infinity();
        bool repeating = false;
    };
    // The storage the weak pointer still refers to (when it is one), else a new one.
    static std::shared_ptr<storage_t> acquire_storage(const std::weak_ptr<virtual_t>& kept);

    explicit aux_repeatable_traits_t(std::shared_ptr<storage_t> storage = {});
    bool press() override;
    hold_t hold(bool inside) override;
    bool release(bool inside) override;
    void reset() override;
    void set_state(int state) override { storage_->state = state; }
    int get_state() const override { return storage_->state; }
    std::shared_ptr<virtual_t> storage() const override { return storage_; }
    const std::shared_ptr<storage_t>& repeat_storage() const { return storage_; }

  private:
    std::shared_ptr<storage_t> storage_;
};

// The vertical middle of a frame rectangle as the side buttons use it.
float frame_middle(const menu2::SFloatRect& frame);

struct aux_left_traits_t : aux_repeatable_traits_t {
    using aux_repeatable_traits_t::aux_repeatable_traits_t;
    D3DXVECTOR2 anchor(menu2::CMenu2&, const menu2::SFloatRect& frame) const override {
        return {frame.left, frame_middle(frame)};
    }
};
struct aux_right_traits_t : aux_repeatable_traits_t {
    using aux_repeatable_traits_t::aux_repeatable_traits_t;
    D3DXVECTOR2 anchor(menu2::CMenu2&, const menu2::SFloatRect& frame) const override {
        return {frame.right, frame_middle(frame)};
    }
};
// Top right, raised to the column-caption row when the menu has captions.
struct aux_close_traits_t : aux_single_traits_t {
    D3DXVECTOR2 anchor(menu2::CMenu2& menu, const menu2::SFloatRect& frame) const override;
};

// A further area that counts as the button (for example the whole caption row), in layout units from an
// edge of the menu's body, or in half font sizes and cell heights when cell-relative.
struct aux_extra_hit_area_t {
    frect_t rect;
    bool fromRight = false, fromBottom = false, cellRelative = false;
    frect_t computed{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0};
};

class menu_t::aux_button_t {
  public:
    using traits_t = aux_traits_t;
    using single_traits_t = aux_single_traits_t;
    using repeatable_traits_t = aux_repeatable_traits_t;
    using left_traits_t = aux_left_traits_t;
    using right_traits_t = aux_right_traits_t;
    using close_traits_t = aux_close_traits_t;
    using extra_hit_area_t = aux_extra_hit_area_t;
    using picture_t = std::shared_ptr<graphic::texture_t>;

    // Up to four pictures loaded while a button is built; two states with one id share one texture.
    class picture_table_t {
      public:
        struct entry_t {
            int32_t id = 0;
            std::optional<imageinf_t> row;
            picture_t picture;
        };
        // The entry of a known id; a new entry for an id of the image table; else (id 0 or unknown) the
        // last entry, or an empty one.
        entry_t get(int32_t id);
        std::vector<entry_t> entries;
    };

    enum state_t : int { idle = 0, hover = 1, pressed = 2, pressed_outside = 3 };

    aux_button_t(picture_t idlePicture, picture_t hoverPicture, picture_t pressedPicture, any::CAny value,
                 inputter::container_t* capture, std::weak_ptr<inputter::node_t> captureNode,
                 std::unique_ptr<traits_t> traits, std::unique_ptr<extra_hit_area_t> extra);
    ~aux_button_t();
    aux_button_t(const aux_button_t&) = delete;
    aux_button_t& operator=(const aux_button_t&) = delete;

    // One step of the press/hold/release machine; true when the button fired. Only a shown button takes
    // input.
    bool input(inputter::node_t& menuNode, const inputter::state_t& state, const button_action_t& action,
               bool enabled);
    // Places and draws the button, or hides it.
    void draw(const menu_t& owner, menu2::CMenu2& menu, bool visible);
    // Back to idle (before the menu replays queued input).
    void reset_idle();
    // Whether the pointer counts as inside at (x, y) with the left button as given.
    bool inside(float x, float y, bool leftHeld) const;

    std::unique_ptr<traits_t> traits;
    any::CAny value;
    picture_t pictures[4];
    picture_t* current = nullptr;
    int state = idle;
    int lastDrawn = -1;
    std::shared_ptr<core::CSRTYPE> cursorRequest;
    frect_t hit{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0};
    frect_t picture{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0};
    std::unique_ptr<extra_hit_area_t> extra;
    D3DXVECTOR2 lastAnchor{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    textured_vertex_t quad[4];
    int decideForwarding = 0;

  private:
    bool fire(const inputter::state_t& state, const button_action_t& action, bool repeated);
    void hide();
};

} // namespace quillon::widget::menu
