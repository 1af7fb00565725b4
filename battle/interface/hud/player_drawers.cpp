#include "battle/interface/hud/player_drawers.h"

#include "battle/interface/actor/actor_table.h"
#include "battle/interface/step.h"
#include "data/MasterTables.h"
#include "platform/win32/byteorder.h"
#include "qlib/btConfig.h"
#include "scene/core.h"
#include "scene/screen_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace quillon::Interface {

const hp_layout_t pc_layout{2, 1000,      {40, 27},           {40, 27},   3,
                            4, {193, 22}, {136, 23, 252, 27}, 0xff36c100, 0xfff2be17};
const hp_layout_t valet_layout{2, 1000,      {38, 22},          {38, 23},   4,
                               7, {114, 17}, {76, 19, 148, 21}, 0xff36c100, 0xfff2be17};

namespace {

constexpr int32_t kPlayerDrawersSeparatorGlyph = 10;

// A whole number of a double that may be NaN or beyond the int range.
int32_t player_drawers_whole(double v) {
    return truncated_int(v);
}

// The pip flash: a filled pip that grows to four times its size and fades in 0.75 s.
class flasher_t : public advancer::node_t, public suicider::node_t {
  public:
    flasher_t(const std::shared_ptr<flasher_t>&, std::weak_ptr<widgets_drawer_t> panel,
              std::shared_ptr<widget::image_box_t> image)
        : advancer::node_t(0), panel(std::move(panel)), image(std::move(image)) {}
    ~flasher_t() override {
        if (std::shared_ptr<widgets_drawer_t> p = panel.lock())
            p->drop(image);
    }

    void advance(const inputter::state_t& step) override {
        if (!live(step))
            return;
        elapsed += step_time(step);
        if (elapsed >= duration) {
            suicide();
            return;
        }
        const double t = std::sqrt(elapsed / duration);
        const float s = float(1.0 + 3.0 * t);
        image->set_scale(D3DXVECTOR2(s, s));
        image->set_alpha(1.0 - t);
    }

    std::weak_ptr<widgets_drawer_t> panel;
    std::shared_ptr<widget::image_box_t> image;
    double elapsed = 0.0;
    double duration = 0.75;
};

} // namespace

// ---- the HP rules ----

bool hp_state_t::set(double hp_value, double maximum_value, bool jump) {
    const double m = std::max(1.0, maximum_value);
    int32_t max_int = player_drawers_whole(m);
    if (max_int <= 0)
        max_int = 1;
    const double h = std::isnan(hp_value) ? 0.0 : std::clamp(hp_value, 0.0, m);
    const int32_t target = std::clamp(player_drawers_whole(h), 0, max_int);
    const bool changed = target != value.target || max_int != maximum;
    value.target = target;
    if (std::isnan(value.displayed)) {
        value.displayed = target;
        value.animating = false;
        maximum = max_int;
        return changed;
    }
    if (jump) {
        value.animating = true;
        value.displayed = target;
    } else {
        value.animating = double(target) != value.displayed;
    }
    maximum = max_int;
    return changed;
}

D3DCOLOR hp_state_t::colour(const hp_layout_t& layout) const {
    const float ratio = float(shown_of(value)) / float(maximum);
    const float threshold = btConfig::get_float_or(26, 0.0f);
    return threshold > ratio ? layout.pinch_colour : layout.normal_colour;
}

widget::frect_t frame_rect(const widget::frect_t& g) {
    const float p = std::nextafter(float(1.0 / screen_geometry::interface_scale()), HUGE_VALF);
    return widget::frect_t{g.left - p, g.top - p, g.right + p, g.bottom + p};
}

std::shared_ptr<widget::image_box_t> load_face(int32_t unit) {
    int32_t race = info::raceno_lookup(uint32_t(unit));
    if (race == 0)
        race = unit;
    const std::optional<actorinf_t> row = actor_row(race);
    if (!row || row->sprite_no() == 0)
        return nullptr;
    // A picture row of its own: the whole picture from its top-left corner.
    uint8_t record[imageinf_t::size] = {};
    put_le_f32(record + 24, std::numeric_limits<float>::quiet_NaN());
    put_le_f32(record + 28, std::numeric_limits<float>::quiet_NaN());
    std::snprintf(reinterpret_cast<char*>(record + 32), 32, "battle\\ch%03d", int(row->sprite_no()));
    const std::optional<imageinf_t> picture{imageinf_t(record)};
    return std::make_shared<widget::image_box_t>(picture, D3DXVECTOR2(0.0f, 0.0f), 1.0, 1.0f);
}

// ---- the character panel ----

pc_drawer_t::pc_drawer_t(const std::shared_ptr<pc_drawer_t>& self, core::core_t* core, int32_t unit,
                         int32_t level, double hp_value, double maximum, bool shown)
    : movable_widgets_drawer_t(self, core, D3DXVECTOR2(0.0f, 10.0f)), unit(unit), level(level) {
    loss = 1.0;
    const hp_layout_t& l = pc_layout;
    background = std::make_shared<widget::image_box_t>(1100, D3DXVECTOR2(0.0f, 0.0f), 0.0, 1.0f);
    face_group = std::make_shared<widget_group_t>();
    level_label = std::make_shared<widget::image_box_t>(l.level_label, l.level_label_at, 0.0, 1.0f);
    level_number = std::make_shared<widget::image_text_t>(l.level_glyphs, l.level_number_at, 0.0, 1.0f);
    frame = std::make_shared<widget::solid_box_t>(frame_rect(l.gauge), 0xff000000, 0.0);
    maximum_text = std::make_shared<widget::image_text_t>(l.maximum_glyphs, l.numbers_at, 0.0, 1.0f);
    gauge = std::make_shared<widget::solid_gauge_t>(l.gauge, widget::right, l.normal_colour, 0.0);
    current_text = std::make_shared<widget::image_text_t>(l.current_glyphs, l.numbers_at, 0.0, 1.0f);
    set_hp(hp_value, maximum, true);
    add(background);
    add(face_group);
    add(level_number)->set_align(-1, 1);
    add(level_label);
    add(frame);
    add(gauge);
    add(maximum_text)->set_align(-1, 1).set_prefix(kPlayerDrawersSeparatorGlyph);
    add(current_text)->set_align(1, 1);
    gauge->set_range(0.0, double(hp.maximum));
    if (shown) {
        background->set_alpha(1.0);
        attach_face();
        show_level();
        current_text->set_number(shown_of(hp.value));
        gauge->set_value(double(shown_of(hp.value))).set_color(hp_colour());
        update_loss();
    }
}

bool pc_drawer_t::set_hp(double hp_value, double maximum, bool jump) {
    return hp.set(hp_value, maximum, jump);
}

void pc_drawer_t::update_loss() {
    current_text->set_alpha(loss);
    maximum_text->set_number(hp.maximum).set_alpha(loss);
    gauge->set_range(0.0, double(hp.maximum)).set_color(hp_colour()).set_alpha(loss);
    frame->set_alpha(loss);
}

void pc_drawer_t::attach_face() {
    background->set_alpha(1.0);
    if (!face_group)
        return;
    std::shared_ptr<widget::image_box_t> next = load_face(unit);
    if (face)
        face_group->drop(face);
    face = next;
    if (face)
        face_group->add(face);
}

void pc_drawer_t::show_level() {
    level_label->set_alpha(1.0);
    level_number->set_number(level).set_alpha(1.0);
}

void pc_drawer_t::advance(const inputter::state_t& step) {
    if (live(step) && hp.value.step(step_time(step))) {
        current_text->set_number(shown_of(hp.value));
        gauge->set_value(double(shown_of(hp.value))).set_color(hp_colour());
    }
    movable_widgets_drawer_t::advance(step);
}

// ---- the MP pips ----

mp_drawer_t::mp_drawer_t(const std::shared_ptr<mp_drawer_t>& self, core::core_t* core, int32_t value_in,
                         int32_t maximum_in, bool shown)
    : widgets_drawer_t(self, core, draw::priority_id(0x7fff800d)), advancer::node_t(0) {
    loss = 1.0;
    background = std::make_shared<widget::image_box_t>(1101, D3DXVECTOR2(0.0f, 0.0f), 0.0, 1.0f);
    number = std::make_shared<widget::image_text_t>(11, D3DXVECTOR2(82.0f, 23.0f), 0.0, 1.0f);
    maximum = std::max(maximum_in, 0);
    value = std::max(0, std::min(value_in, maximum));
    shown_value.set(value, true);
    add(background);
    add(number)->set_align(0, 1);
    translate(280.0f, 10.0f);
    if (shown) {
        number->set_number(shown_of(shown_value));
        rebuild_pips();
    }
    if (core && core->advancers)
        core->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(self, self.get()));
}

void mp_drawer_t::set_mp(int32_t value_in, int32_t maximum_in, bool jump) {
    const int32_t m = std::max(maximum_in, 0);
    const int32_t v = std::max(0, std::min(value_in, m));
    const bool changed = v != value || m != maximum;
    value = v;
    maximum = m;
    if (shown_value.set(v, jump))
        number->set_number(shown_of(shown_value));
    if (changed)
        rebuild_pips();
}

void mp_drawer_t::rebuild_pips() {
    background->set_alpha(1.0);
    for (const auto& pip : pips)
        drop(pip);
    pips.clear();
    for (int32_t i = 0; i < maximum; ++i) {
        const D3DXVECTOR2 at(float(109 + 11 * i), float(9 + 12 * (i % 2)));
        pips.push_back(add(std::make_shared<widget::image_box_t>(i < value ? 1004 : 1003, at, loss, 1.0f)));
    }
    number->set_alpha(loss);
}

void mp_drawer_t::update_loss() {
    for (const auto& pip : pips)
        pip->set_alpha(loss);
    number->set_alpha(loss);
}

void mp_drawer_t::advance(const inputter::state_t& step) {
    if (live(step) && shown_value.step(step_time(step)))
        number->set_number(shown_of(shown_value));
}

D3DXVECTOR2 mp_drawer_t::flash_position(int32_t index) {
    return D3DXVECTOR2(float(109 + 22 * (index / 2) + 11 * (index % 2)), float(9 + 12 * (index % 2)));
}

void mp_drawer_t::mp_flash(int32_t index, core::core_t& core_ref) {
    auto image = std::make_shared<widget::image_box_t>(1004, flash_position(index), 1.0, 1.0f);
    add(image);
    auto flasher = pre_shared::make_pre_shared<flasher_t>(
        std::static_pointer_cast<widgets_drawer_t>(shared_from_this()), image);
    if (core_ref.owned)
        core_ref.owned->adopt(flasher);
    if (core_ref.advancers)
        core_ref.advancers->weak_list_push_pruned(flasher);
}

// ---- the TP number ----

tp_drawer_t::tp_drawer_t(const std::shared_ptr<tp_drawer_t>& self, core::core_t* core, int32_t value,
                         int32_t maximum, bool shown)
    : widgets_drawer_t(self, core, draw::priority_id(0x7fff800e)), advancer::node_t(0) {
    loss = 1.0;
    background = std::make_shared<widget::image_box_t>(1103, D3DXVECTOR2(0.0f, 0.0f), 0.0, 1.0f);
    number = std::make_shared<widget::image_text_t>(5, D3DXVECTOR2(-38.0f, 24.0f), 0.0, 1.0f);
    const int32_t v = value > maximum ? maximum : std::max(value, 0);
    shown_value.set(v, false);
    add(background);
    add(number)->set_align(1, 1);
    translate(1280.0f, 10.0f);
    if (shown) {
        number->set_number(shown_of(shown_value));
        update_loss();
    }
    if (core && core->advancers)
        core->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(self, self.get()));
}

void tp_drawer_t::set_tp(int32_t value) {
    const int32_t before = shown_value.target;
    if (shown_value.set(value, false))
        number->set_number(shown_of(shown_value));
    if (value != before)
        update_loss();
}

void tp_drawer_t::update_loss() {
    background->set_alpha(1.0);
    number->set_alpha(loss);
}

void tp_drawer_t::advance(const inputter::state_t& step) {
    if (live(step) && shown_value.step(step_time(step)))
        number->set_number(shown_of(shown_value));
}

} // namespace quillon::Interface
