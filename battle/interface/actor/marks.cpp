#include "battle/interface/actor/marks.h"

#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/screen_point.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/step.h"
#include "scene/core.h"
#include "scene/screen_geometry.h"
#include "ui/widget/image_box.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::Interface {

namespace {

constexpr double kMarksInfinity = std::numeric_limits<double>::infinity();

void marks_sort_unique(std::vector<int32_t>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

} // namespace

patapata_images_t::patapata_images_t(const std::shared_ptr<patapata_images_t>& self, core::core_t* core,
                                     const std::shared_ptr<actor_t>& owner, std::vector<int32_t> ids)
    : advancer::node_t(0), draw::has_children_t(draw::priority_id(draw_priority), 0.0f), actor(owner),
      timer(ids.empty() ? kMarksInfinity : -1.0), core(core), images(std::move(ids)) {
    set_weak_this(self);
    if (core && core->advancers)
        core->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(self));
    if (core && core->drawers)
        core->drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(self));
    marks_sort_unique(images);
    if (!images.empty())
        flip();
}

patapata_images_t::~patapata_images_t() = default;

void patapata_images_t::set_image(std::shared_ptr<widget::image_box_t> next, bool hold) {
    timer = hold ? kMarksInfinity : 0.5;
    image = std::move(next); // the old page leaves the child list with its last owner
    if (image)
        weak_list_push_pruned(std::shared_ptr<draw::node_t>(image));
}

void patapata_images_t::flip() {
    if (images.empty())
        return;
    bool hold = false;
    if (images.size() == 1) {
        current = images.front();
        hold = true;
    } else {
        auto above = std::upper_bound(images.begin(), images.end(), current);
        current = above != images.end() ? *above : images.front();
    }
    set_image(std::make_shared<widget::image_box_t>(current, D3DXVECTOR2(0.0f, 0.0f), 1.0, 1.0f), hold);
}

void patapata_images_t::set_ids(const std::vector<int32_t>& ids) {
    if (ids != images) {
        images = ids;
        marks_sort_unique(images);
    }
    if (timer > 1.0 || !std::binary_search(images.begin(), images.end(), current)) {
        timer = -1.0;
        flip();
    }
}

void patapata_images_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    timer -= step_time(step);
    if (timer <= 0.0)
        flip();
}

void patapata_images_t::draw(const graphic::draw_context_t& parent) {
    if (std::shared_ptr<actor_t> a = actor.lock()) {
        const float h = a->body_height();
        const puppet::implement_t* body = a->puppet ? a->puppet->impl : nullptr;
        const D3DXVECTOR3 p = body ? body->position : a->display_position();
        const float lift = float(a->size - 1) * 5.0f;
        const D3DXVECTOR3 points[4] = {p, p + D3DXVECTOR3(0.0f, h, 0.0f), p + D3DXVECTOR3(0.0f, lift, 0.0f),
                                       p + D3DXVECTOR3(5.0f, lift, 0.0f)};
        D3DXVECTOR3 screen[4];
        project_points(screen, points, 4);
        const float z = screen[1].z;
        if (!(z > 0.0f && z < 1.0f)) {
            alpha = 0.0;
        } else {
            if (draw::node_t::priority != draw::priority_id(draw_priority) || draw::node_t::depth != z)
                set_priority(draw::priority_id(draw_priority), z);
            const float s = mark_scale(std::fabs(screen[3].x - screen[2].x));
            const int32_t x = round_half_away(screen[0].x), y = round_half_away(screen[0].y);
            if (!laid_out || s != layout_scale || h != layout_height || x != layout_x || y != layout_y) {
                laid_out = true;
                layout_scale = s;
                layout_height = h;
                layout_x = x;
                layout_y = y;
                const auto [ox, oy] = mark_offset(s, h);
                const D3DXVECTOR2 at = layout_point(x, y);
                bone = scale_then_move(s, at.x + ox, at.y + oy);
                ++bone_builds;
            }
            alpha = body ? double(body->fade) : 1.0;
        }
    }
    draw::has_bone_t::prepare(parent);
    draw::has_bone_t::draw(parent);
}

// ---- the two marks ----

float conditions_t::mark_scale(float w) {
    return float(w * 0.0078125 / (screen_geometry::interface_scale() * 1.25));
}

std::pair<float, float> conditions_t::mark_offset(float s, float h) {
    return {s * 5.0f * 10.0f, -h * s * 22.5f};
}

manpu_t::manpu_t(const std::shared_ptr<manpu_t>& self, core::core_t* core,
                 const std::shared_ptr<actor_t>& owner, std::vector<int32_t> ids, float size)
    : patapata_images_t(std::shared_ptr<patapata_images_t>(self), core, owner, std::move(ids)),
      mark_size(size), mark_unit(size / 80.0f) {}

float manpu_t::mark_scale(float w) {
    mark_unit = mark_size / 80.0f;
    return float(mark_unit * w / (screen_geometry::interface_scale() * 1.25));
}

std::pair<float, float> manpu_t::mark_offset(float s, float h) {
    const float x = s / (mark_unit * 96.0f);
    return {x * -5.0f * 7.0f, -h * x * 22.5f};
}

// ---- the actor's side ----

void actor_t::set_condition_marks(const std::vector<int32_t>& marks) {
    if (marks.empty()) {
        conditions.reset();
        return;
    }
    if (conditions) {
        conditions->set_ids(marks);
        return;
    }
    conditions = pre_shared::make_pre_shared<conditions_t>(implement ? implement->core : nullptr,
                                                           shared_from_this(), marks);
}

} // namespace quillon::Interface
