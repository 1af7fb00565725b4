#include "battle/interface/hud/caption_drawer.h"

#include "battle/interface/step.h"
#include "scene/core.h"

#include <algorithm>

namespace quillon::Interface {

namespace {

constexpr D3DCOLOR kBandColour = 0xc8001040;
constexpr int32_t kLineSize = 25;

} // namespace

// ---- the floor number ----

floor_drawer_t::floor_drawer_t(const std::shared_ptr<floor_drawer_t>& self, core::core_t* core,
                               int32_t floor_in, bool shown)
    : widgets_drawer_t(self, core, draw::priority_id(0x7fff800e)), floor(std::max(floor_in, 1)) {
    background = std::make_shared<widget::image_box_t>(1105, D3DXVECTOR2(0.0f, 0.0f), 0.0, 1.0f);
    number = std::make_shared<widget::image_text_t>(6, D3DXVECTOR2(-38.0f, 24.0f), 0.0, 1.0f);
    add(background);
    add(number)->set_align(1, 1);
    translate(1280.0f, 50.0f);
    if (shown) {
        background->set_alpha(1.0);
        number->set_number(floor).set_alpha(1.0);
    }
}

// ---- the caption band ----

caption_drawer_t::caption_drawer_t(const std::shared_ptr<caption_drawer_t>& self, core::core_t* core,
                                   bool wide)
    : widgets_drawer_t(self, core, draw::priority_id(0x7fff800a)), advancer::node_t(0), wide(wide) {
    group = std::make_shared<widget_group_t>();
    group->alpha = 0.0;
    add(group);
    if (core && core->advancers)
        core->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(self, self.get()));
    translate(640.0f, 42.0f);
}

void caption_drawer_t::show_entry(const wstring_t& first, const wstring_t& second, bool flag) {
    const float w = wide ? 640.0f : 250.0f;
    // The band fades out towards its outer end: its second colour is the first with no alpha.
    const D3DCOLOR outer = kBandColour & 0x00FFFFFFu;
    if (!left_band)
        left_band = group->add(std::make_shared<widget::gradation_box_t>(
            widget::frect_t{-w, 0.0f, 0.0f, 37.0f}, widget::left, kBandColour, outer, 1.0, 0.7f * w));
    if (!right_band)
        right_band = group->add(std::make_shared<widget::gradation_box_t>(
            widget::frect_t{0.0f, 0.0f, w, 37.0f}, widget::right, kBandColour, outer, 1.0, 0.7f * w));
    if (!line0) {
        line0 = group->add(
            std::make_shared<widget::font_text_t>(kLineSize, D3DXVECTOR2(0.0f, 27.75f), 0xFFFFFFFF, 1.0));
        line0->set_align(0, 1);
    }
    line0->set_position(D3DXVECTOR2(0.0f, 27.75f)).set_text(first);
    if (wide) {
        if (!line1) {
            line1 = group->add(std::make_shared<widget::font_text_t>(
                int32_t(0.75 * kLineSize), D3DXVECTOR2(448.0f, 27.75f), 0xFFFFFFFF, 1.0));
            line1->set_align(1, 1);
            line1->set_user_icon(widget::make_user_icon(1013));
            line1->draw_flags |= 0x800;
        }
        line1->set_position(D3DXVECTOR2(448.0f, 27.75f)).set_text(second);
    } else if (line1) {
        group->drop(line1);
        line1.reset();
    }
    shown_flag = flag;
}

void caption_drawer_t::drop_text(const wstring_t& text) {
    for (caption_entry_t& entry : queue)
        if (entry.first == text && entry.second.empty())
            entry.owner.reset();
}

void caption_drawer_t::advance(const inputter::state_t& step) {
    if (!live(step) || state == idle)
        return;
    const double dt = step_time(step);
    if (state == fading_in) {
        group->alpha += 2.0 * dt;
        if (group->alpha < 1.0)
            return;
        group->alpha = 1.0;
        state = showing;
    }
    if (state == showing) {
        while (!queue.empty() && queue.back().owner.expired())
            queue.pop_back();
        if (!queue.empty()) {
            const caption_entry_t& newest = queue.back();
            show_entry(newest.first, newest.second, newest.wide);
            return;
        }
        state = fading_out;
        if (shown_flag)
            group->alpha = 0.0;
    }
    if (state == fading_out) {
        group->alpha -= 2.0 * dt;
        if (group->alpha > 0.0)
            return;
        group->alpha = 0.0;
        state = idle;
        for (auto* line : {&line0, &line1})
            if (*line) {
                group->drop(*line);
                line->reset();
            }
        for (auto* band : {&left_band, &right_band})
            if (*band) {
                group->drop(*band);
                band->reset();
            }
    }
}

} // namespace quillon::Interface
