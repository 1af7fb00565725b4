#include "ui/widget/menu/aux_button.h"

#include "app/DIApplication.h"
#include "qlib/SystemTimer.h"
#include "scene/input_info.h"
#include "scene/render_state_guards.h"
#include "scene/screen_geometry.h"
#include "ui/widget/image_box.h"

#include <cmath>

namespace quillon::widget::menu {

namespace {

double repeat_delay() {
    const DIApplication* in = DIApplication::Get();
    return in ? in->repeatDelay_ : 0.5;
}
double repeat_interval() {
    const DIApplication* in = DIApplication::Get();
    return in ? in->repeatInterval_ : 0.04;
}
bool left_held(bool previous) {
    const DIApplication* in = DIApplication::Get();
    if (!in)
        return false;
    return ((previous ? in->previousMouse_ : in->mouse_state_).buttons[0] & 0x80) != 0;
}

} // namespace

// ---- traits ----

std::shared_ptr<aux_repeatable_traits_t::storage_t>
aux_repeatable_traits_t::acquire_storage(const std::weak_ptr<virtual_t>& kept) {
    if (auto live = std::dynamic_pointer_cast<storage_t>(kept.lock()))
        return live;
    return std::make_shared<storage_t>();
}

aux_repeatable_traits_t::aux_repeatable_traits_t(std::shared_ptr<storage_t> storage)
    : storage_(storage ? std::move(storage) : std::make_shared<storage_t>()) {}

bool aux_repeatable_traits_t::press() {
    storage_->next = SystemTimer::now() + repeat_delay();
    storage_->repeating = false;
    return false;
}

aux_traits_t::hold_t aux_repeatable_traits_t::hold(bool inside) {
    const double now = SystemTimer::now();
    if (!inside) {
        // Sliding out stops the repeats; coming back waits a full delay again.
        storage_->repeating = true;
        storage_->next = now + repeat_delay();
        return {};
    }
    if (now > storage_->next) {
        const hold_t fired{true, storage_->repeating};
        storage_->repeating = true;
        storage_->next = now + repeat_interval();
        return fired;
    }
    return {};
}

bool aux_repeatable_traits_t::release(bool inside) {
    const bool fires = inside && !storage_->repeating && SystemTimer::now() <= storage_->next;
    storage_->next = std::numeric_limits<double>::infinity();
    storage_->repeating = false;
    return fires;
}

void aux_repeatable_traits_t::reset() {
    storage_->state = -1;
    storage_->next = std::numeric_limits<double>::infinity();
    storage_->repeating = false;
}

float frame_middle(const menu2::SFloatRect& frame) {
    if (frame.top == frame.bottom)
        return frame.top;
    return round_half_even(frame.top + (frame.bottom - frame.top) * 0.5f);
}

D3DXVECTOR2 aux_close_traits_t::anchor(menu2::CMenu2& menu, const menu2::SFloatRect& frame) const {
    const float top = menu.HasColumnCaptions() ? std::min(frame.top, menu.columnCaptionY) : frame.top;
    return {frame.right, top};
}

// ---- pictures ----

menu_t::aux_button_t::picture_table_t::entry_t menu_t::aux_button_t::picture_table_t::get(int32_t id) {
    if (id != 0) {
        for (const entry_t& e : entries)
            if (e.id == id)
                return e;
        if (std::optional<imageinf_t> row = find_image(id)) {
            const std::u16string path = image_path(*row);
            entry_t e;
            e.id = id;
            e.row = row;
            if (!path.empty())
                e.picture = std::make_shared<path_texture_t>(path);
            entries.push_back(e);
            return e;
        }
    }
    return entries.empty() ? entry_t{} : entries.back();
}

// ---- the button ----

menu_t::aux_button_t::aux_button_t(picture_t idlePicture, picture_t hoverPicture, picture_t pressedPicture,
                                   any::CAny value, inputter::container_t* capture,
                                   std::weak_ptr<inputter::node_t> captureNode,
                                   std::unique_ptr<traits_t> traits, std::unique_ptr<extra_hit_area_t> extra)
    : traits(std::move(traits)), value(std::move(value)), extra(std::move(extra)) {
    pictures[idle] = idlePicture;
    pictures[hover] = std::move(hoverPicture);
    pictures[pressed] = std::move(pressedPicture);
    pictures[pressed_outside] = std::move(idlePicture);
    for (textured_vertex_t& v : quad)
        v = textured_vertex_t{0, 0, 0, 1.0f, 0xFFFFFFFF, 0, 0};
    std::shared_ptr<inputter::node_t> node = captureNode.lock();
    const int stored = this->traits ? this->traits->get_state() : -1;
    if (capture && node && stored != -1) {
        // A press that began on the previous menu carries on here, with the mouse capture.
        state = stored;
        if (state == pressed || state == pressed_outside)
            capture->focus = node;
    } else if (this->traits) {
        this->traits->reset();
    }
}

menu_t::aux_button_t::~aux_button_t() = default;

void menu_t::aux_button_t::reset_idle() {
    state = idle;
    if (traits)
        traits->set_state(idle);
}

bool menu_t::aux_button_t::inside(float x, float y, bool leftHeld) const {
    if (std::isnan(hit.left)) {
        if (leftHeld)
            return true;
    } else if (x >= hit.left && x < hit.right && y >= hit.top && y < hit.bottom) {
        return true;
    }
    if (extra && !std::isnan(extra->computed.left)) {
        const frect_t& r = extra->computed;
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
    }
    return false;
}

bool menu_t::aux_button_t::fire(const inputter::state_t& state, const button_action_t& action,
                                bool repeated) {
    if (action) {
        button_action_t copy = action;
        copy(state, nullptr, &value, repeated, true);
    }
    return true;
}

bool menu_t::aux_button_t::input(inputter::node_t& menuNode, const inputter::state_t& st,
                                 const button_action_t& action, bool enabled) {
    if (!current || !enabled || !traits)
        return false;
    float px = std::numeric_limits<float>::quiet_NaN(), py = px;
    if (st.input_summary) {
        st.input_summary->cursor.update();
        px = st.input_summary->cursor.x();
        py = st.input_summary->cursor.y();
    }
    const bool held = left_held(false);
    const bool in = inside(px, py, held);
    if (state == idle || state == hover) {
        if (!in) {
            state = idle;
            traits->set_state(state);
            return false;
        }
        if (held && !left_held(true)) {
            if (st.inputters)
                st.inputters->focus = menuNode.self;
            take_input(st);
            state = pressed;
            traits->set_state(state);
            return traits->press() && fire(st, action, false);
        }
        state = hover;
        traits->set_state(state);
        return false;
    }
    if (held) {
        state = in ? pressed : pressed_outside;
        traits->set_state(state);
        const aux_traits_t::hold_t h = traits->hold(in);
        return h.fire && fire(st, action, h.repeated);
    }
    if (st.inputters && st.inputters->focus.lock().get() == &menuNode)
        st.inputters->focus.reset();
    take_input(st);
    state = in ? hover : idle;
    traits->set_state(state);
    return traits->release(in) && fire(st, action, false);
}

void menu_t::aux_button_t::hide() {
    lastDrawn = -1;
    current = nullptr;
    lastAnchor = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    hit.left = std::numeric_limits<float>::quiet_NaN();
    if (extra)
        extra->computed.left = std::numeric_limits<float>::quiet_NaN();
    cursorRequest.reset();
}

void menu_t::aux_button_t::draw(const menu_t& owner, menu2::CMenu2& menu, bool visible) {
    if (!visible) {
        if (lastDrawn != -1)
            hide();
        return;
    }
    if (state != lastDrawn) {
        lastDrawn = state;
        int shown = state;
        if (shown == pressed && !pictures[pressed])
            shown = hover;
        if (shown == pressed_outside && !pictures[pressed_outside])
            shown = idle;
        if (shown == hover && !pictures[hover])
            shown = idle;
        picture_t* candidate = &pictures[shown];
        if (!*candidate || (*candidate)->prepare() != 1) {
            current = nullptr;
        } else {
            current = candidate;
            lastAnchor = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
        }
        if (state == hover || state == pressed) {
            if (!cursorRequest)
                cursorRequest = core::pointer_keeper.request(2);
        } else {
            cursorRequest.reset();
        }
    }
    if (!current)
        return;
    menu.Relayout();
    menu.Reposition();
    const menu2::SFloatRect frame = menu.GetVisibleRect();
    const D3DXVECTOR2 anchor = traits->anchor(menu, frame);
    if (anchor.x != lastAnchor.x || anchor.y != lastAnchor.y) {
        lastAnchor = anchor;
        const float scale = float(screen_geometry::interface_scale());
        const float x0 = anchor.x + picture.left * scale - 0.5f, y0 = anchor.y + picture.top * scale - 0.5f;
        const float x1 = anchor.x + picture.right * scale - 0.5f,
                    y1 = anchor.y + picture.bottom * scale - 0.5f;
        quad[0].x = x0, quad[0].y = y0;
        quad[1].x = x1, quad[1].y = y0;
        quad[2].x = x1, quad[2].y = y1;
        quad[3].x = x0, quad[3].y = y1;
        if (state == idle) {
            hit = frect_t{x0, y0, x1, y1};
            if (extra) {
                const float bx = extra->fromRight ? frame.right : frame.left;
                const float by = extra->fromBottom ? frame.bottom : frame.top;
                float sx = scale, sy = scale;
                if (extra->cellRelative) {
                    sx = float(owner.fontSize) * scale * 0.5f;
                    sy = menu.cellHeight;
                }
                const frect_t& r = extra->rect;
                extra->computed = frect_t{bx + r.left * sx - 0.5f, by + r.top * sy - 0.5f,
                                          bx + r.right * sx - 0.5f, by + r.bottom * sy - 0.5f};
            }
        }
    }
    graphic::filter_scope_t filter(D3DTEXF_LINEAR);
    draw_fan(textured_fvf, quad, 2, sizeof(textured_vertex_t), current);
}

} // namespace quillon::widget::menu
