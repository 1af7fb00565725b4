// The text menu's grid-menu hooks, its three queues and its input pass: every virtual input the grid menu
// derives is queued and replayed in the menu's own input pass (through the owner's filter), and decide and
// cancel notifications reach the owner's callbacks with the row's value.
#include "app/DIApplication.h"
#include "ui/widget/menu/aux_button.h"
#include "ui/widget/menu/menu.h"

namespace quillon::widget::menu {

namespace {

bool pad_button_held(int button) {
    const DIApplication* in = DIApplication::Get();
    return in && in->pad_ && (in->pad_state_.js.rgbButtons[button] & 0x80) != 0;
}

bool pad_present() {
    const DIApplication* in = DIApplication::Get();
    return in && in->pad_;
}

// Whether the pad button that produces the command is held (its keyboard twin is then dropped).
bool held_by_pad(int id) {
    switch (id) {
    case menu2::PageUp:
        return pad_button_held(4);
    case menu2::PageDown:
        return pad_button_held(5);
    case menu2::Decide:
        return pad_button_held(0) || pad_button_held(3);
    case menu2::Cancel:
        return pad_button_held(1) || pad_button_held(2);
    default:
        return false;
    }
}

} // namespace

void menu_t::install_hooks() {
    menu2::CMenu2& m = *raw_;
    m.onInput = [this](menu2::CMenu2&, int id, bool repeat, bool fromPointer, bool fromThumbDrag) -> int {
        if (!fromPointer && pad_present() && held_by_pad(id))
            return -1;
        if (fromThumbDrag)
            return 0;
        inputQueue_.push_back({id, repeat, fromPointer});
        return -1;
    };
    m.onSelect = [this](menu2::CMenu2&, bool decided, const menu2::Grid* cell, bool fromPointer) {
        eventQueue_.push_back({decided, cell ? cell->x : -1, cell ? cell->y : -1, fromPointer});
    };
    const bool second = static_cast<bool>(twoColumn_);
    m.onDrawItem = [this, second](const menu2::CMenu2&, const menu2::CMenu2Item::SDrawParam& param) {
        draw_item(param, second);
    };
    m.onDrawBegin = [](const menu2::CMenu2&, bool) { return true; };
    m.onDrawEnd = [this](const menu2::CMenu2&, bool mask) {
        if (!mask)
            draw_buttons();
    };
    if (!twoColumn_)
        return;
    m.SetColumnCount(2);
    if (m.cursorAppearance && !m.cursorAppearance->custom) {
        m.cursorAppearance->custom = true;
        m.cursorAppearance->Restart();
    }
    // The cursor stays in the second column, so the sideways inputs page instead.
    m.onInputFilter = [](menu2::CMenu2&, int id, bool, bool, bool fromThumbDrag) -> int {
        if (fromThumbDrag)
            return 0;
        switch (id) {
        case menu2::Left:
        case menu2::PageLeft:
            return menu2::PageUp;
        case menu2::Right:
        case menu2::PageRight:
            return menu2::PageDown;
        case menu2::First:
            return menu2::Top;
        case menu2::Last:
            return menu2::Bottom;
        default:
            return 0;
        }
    };
    m.onCursorMove = [](menu2::CMenu2& menu, const menu2::Grid& cell) {
        const int last = menu.GetColumnCount() - 1;
        if (last >= 1 && cell.x != last)
            menu.SetCursor(menu2::Grid{last, cell.y}, true);
    };
}

void menu_t::queue_decide_on_first_row() {
    commandQueue_.push_back({menu2::Decide, 0, 0});
}

void menu_t::queue_cancel() {
    commandQueue_.push_back({menu2::Cancel, 0, no_row});
}

void menu_t::reset_buttons() {
    for (auto& b : buttons_)
        if (b)
            b->reset_idle();
}

bool menu_t::dispatch_events(const inputter::state_t& state) {
    if (!onDecide && !onCancel) {
        eventQueue_.clear();
        return false;
    }
    aux_button_t* left = buttons_[left_button].get();
    bool armed = left && left->decideForwarding == 1 && left->lastDrawn == aux_button_t::pressed &&
                 (left->state == aux_button_t::idle || left->state == aux_button_t::hover);
    bool any = false;
    while (!eventQueue_.empty()) {
        const event_record_t e = eventQueue_.front();
        eventQueue_.pop_front();
        any = true;
        menu2::CMenu2Item* item = e.row >= 0 ? raw_->GetItemAt(0, e.row) : nullptr;
        const any::CAny* value = row_value_of(item);
        if (!item && e.decided && armed) {
            // A decide without a cell right after the left button was let go is the button's cancel.
            armed = false;
            if (onCancel) {
                select_action_t call = onCancel;
                call(state, nullptr, &left->value, e.fromPointer);
            }
            continue;
        }
        select_action_t call = e.decided ? onDecide : onCancel;
        if (call)
            call(state, item, value, e.fromPointer);
    }
    return any;
}

bool menu_t::forward_cancel(const inputter::state_t& state, menu2::CMenu2Item* item, const any::CAny* value,
                            bool repeated, bool fromPointer) {
    if (repeated || !onCancel)
        return false;
    select_action_t call = onCancel;
    return call(state, item, value, fromPointer);
}

void menu_t::input(const inputter::state_t& state) {
    // Keep ourselves alive through callbacks that may drop the owner's last reference.
    std::shared_ptr<menu_t> keep = weak_from_this().lock();
    if (!state.fresh_input) {
        inputQueue_.clear();
        eventQueue_.clear();
        return;
    }
    if (!inputQueue_.empty()) {
        reset_buttons();
        bool handled = dispatch_events(state);
        while (!inputQueue_.empty()) {
            const input_record_t record = inputQueue_.front();
            inputQueue_.pop_front();
            int command = record.command;
            bool repeat = record.repeat, fromPointer = record.fromPointer;
            if (onInputFilter) {
                input_filter_t filter = onInputFilter;
                menu2::Input_ID id = menu2::Input_ID(command);
                bool r = repeat, p = fromPointer;
                if (filter(state, *raw_, id, r, p))
                    handled = true;
                if (id != 0)
                    command = id;
            }
            if (raw_->ProcessInput(command, repeat, fromPointer))
                handled = true;
            if (dispatch_events(state))
                handled = true;
        }
        if (handled)
            take_input(state);
        return;
    }
    if (!commandQueue_.empty()) {
        reset_buttons();
        command_record_t& front = commandQueue_.front();
        if (front.row != no_row) {
            pendingRow = front.row;
            front.row = no_row;
            return;
        }
        if (pendingRow != no_row)
            return;
        inputQueue_.push_back({front.command, (front.flags & 0xFF) != 0, ((front.flags >> 8) & 0xFF) != 0});
        commandQueue_.pop_front();
        return;
    }
    const bool enabled = raw_->IsGroupLeader() && raw_->IsGroupActive();
    if (buttons_[left_button]) {
        button_action_t forward = [this](const inputter::state_t& st, menu2::CMenu2Item* item,
                                         const any::CAny* value, bool repeated, bool fromPointer) {
            return forward_cancel(st, item, value, repeated, fromPointer);
        };
        buttons_[left_button]->input(*this, state, forward, enabled);
    }
    if (buttons_[right_button])
        buttons_[right_button]->input(*this, state, onRightAction, enabled);
    if (buttons_[close_button])
        buttons_[close_button]->input(*this, state, onCloseAction, enabled);
}

void menu_t::draw_buttons() {
    const bool visible = raw_->IsGroupLeader() && raw_->IsGroupActive();
    for (button_slot_t slot : {right_button, close_button, left_button})
        if (buttons_[slot])
            buttons_[slot]->draw(*this, *raw_, visible);
}

void menu_t::clear_aux_button(button_slot_t slot) {
    buttons_[slot].reset();
}

std::shared_ptr<void> menu_t::set_aux_button(button_slot_t slot, int32_t idleImage, int32_t hoverImage,
                                             int32_t pressedImage,
                                             std::unique_ptr<aux_extra_hit_area_t> extra,
                                             const any::CAny& value, inputter::container_t* capture,
                                             std::unique_ptr<aux_traits_t> traits) {
    aux_button_t::picture_table_t table;
    aux_button_t::picture_t idle = table.get(idleImage).picture;
    aux_button_t::picture_t hover = table.get(hoverImage).picture;
    aux_button_t::picture_t pressed = table.get(pressedImage).picture;
    // Throws std::bad_weak_ptr for a menu no shared pointer owns.
    std::shared_ptr<inputter::node_t> node = std::shared_ptr<menu_t>(weak_from_this());
    auto button = std::make_unique<aux_button_t>(idle, hover, pressed, value, capture, node,
                                                 std::move(traits), std::move(extra));
    std::shared_ptr<void> storage = button->traits ? button->traits->storage() : nullptr;
    buttons_[slot] = std::move(button);
    return storage;
}

} // namespace quillon::widget::menu
