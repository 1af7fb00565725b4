#include "camp/node_t.h"

#include "camp/itemlike_menu.h"
#include "camp/system_t.h"
#include "qlib/any.h"
#include "scene/system_hooks.h"
#include "ui/widget/menu/aux_button.h"
#include "ui/widget/menu/menu.h"

#include <cmath>

namespace quillon::camp {

namespace {

int32_t g_live_nodes = 0;
// The built menu nodes, most recently built last.
std::vector<std::weak_ptr<menu_node_t>> g_open_menus;

// The last node gone: the key that closed the camp does not act on the scene below.
void block_input_after_last_node() {
    std::shared_ptr<core::core_t::state_maker_t> s = core::core_t::state_maker_t::get_or_create();
    if (s->foreground) {
        s->interrupted = true;
        s->input_block = 0.25;
    }
    if (s->current) {
        s->current->fresh_input = false;
        s->current->accepts_input = false;
    }
}

struct depth_guard_t {
    int32_t& depth;
    explicit depth_guard_t(int32_t& d) : depth(d) { ++depth; }
    ~depth_guard_t() { --depth; }
};

} // namespace

void clear_trigger(const inputter::state_t& state) {
    widget::menu::take_input(state);
}

bool int_of(const any::CAny* value, int32_t& out) {
    if (!value || (value->type() != 2 && value->type() != 3))
        return false;
    out = value->scalar_value<int32_t>();
    return true;
}

void play_sound(const char16_t* name) {
    if (auto play = scene_system::hooks().play_sound)
        play(name);
}

void add_close_button(widget::menu::menu_t& widget) {
    widget.set_aux_button(widget::menu::menu_t::close_button, 1021, 1022, 1023, nullptr, any::CAny(), nullptr,
                          std::make_unique<widget::menu::aux_close_traits_t>());
}

// ---- node_t ----

node_t::node_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& creator_path)
    : system(system), io_ptr(system ? system->io_ptr : nullptr),
      facility_ptr(system ? system->facility_ptr : nullptr) {
    ++g_live_nodes;
    if (system)
        system->live_nodes.push_back(this);
    set_weak_this(self);
    path.reserve(creator_path.size() + 1);
    for (const std::weak_ptr<node_t>& entry : creator_path)
        if (!entry.expired())
            path.push_back(entry);
    path.push_back(self);
}

node_t::~node_t() {
    if (system)
        std::erase(system->live_nodes, this);
    path.clear();
    if (--g_live_nodes == 0)
        block_input_after_last_node();
}

int32_t node_t::live_count() {
    return g_live_nodes;
}

void node_t::activate(bool adopt) {
    if (!adopt || !system)
        return;
    std::shared_ptr<node_t> self = shared_from_this();
    system->owned->adopt(std::shared_ptr<suicider::node_t>(self, static_cast<suicider::node_t*>(this)));
    system->pending_release.push_back(self);
    system->hold_busy(self);
}

void node_t::close_all() {
    if (closing_depth != 0)
        return;
    depth_guard_t guard(closing_depth);
    std::shared_ptr<node_t> keep = weak_from_this().lock();
    suicide();
    const path_t walk = path;
    for (auto it = walk.rbegin(); it != walk.rend(); ++it)
        if (std::shared_ptr<node_t> entry = it->lock())
            entry->close_all();
}

// ---- menu_node_t ----

menu_node_t::menu_node_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& creator_path)
    : node_t(self, system, creator_path) {}

menu_node_t::~menu_node_t() {
    release_parts();
    menu.reset();
}

void menu_node_t::release_parts() {
    if (system)
        system->hide_parts(parts);
    parts.clear();
}

void menu_node_t::activate(bool adopt) {
    if (menu && system) {
        system->drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(menu));
        system->inputters->weak_list_push_pruned(std::shared_ptr<inputter::node_t>(menu));
    }
    node_t::activate(adopt);
}

void menu_node_t::refresh() {
    if (menu) {
        saved_cursor = cursor_state();
        if (saved_cursor.row == unset_value)
            menu.reset();
    }
    build();
}

void menu_node_t::repaint() {
    if (menu)
        menu->renotify_cursor();
}

int32_t menu_node_t::on_input(int32_t, bool, bool) {
    return 0;
}

void menu_node_t::on_cancel(const inputter::state_t& state, bool) {
    play_sound(u"se002");
    clear_trigger(state);
    suicide();
}

void menu_node_t::on_cursor(const any::CAny*, parts_t&) {}

void menu_node_t::on_menu_made(menu_node_t&, widget::menu::menu_t&) {}

void menu_node_t::on_switch_player(int32_t) {
    repaint();
}

void menu_node_t::on_suicide(bool) {
    release_parts();
    menu.reset();
}

void menu_node_t::push_open_menu() {
    for (auto it = g_open_menus.rbegin(); it != g_open_menus.rend(); ++it) {
        if (std::shared_ptr<menu_node_t> last = it->lock()) {
            if (last.get() == this)
                return;
            break;
        }
    }
    std::erase_if(g_open_menus, [this](const std::weak_ptr<menu_node_t>& entry) {
        std::shared_ptr<menu_node_t> node = entry.lock();
        return !node || node.get() == this;
    });
    std::shared_ptr<node_t> self = shared_from_this();
    g_open_menus.push_back(std::shared_ptr<menu_node_t>(self, this));
}

void menu_node_t::repaint_top() {
    for (auto it = g_open_menus.rbegin(); it != g_open_menus.rend(); ++it)
        if (std::shared_ptr<menu_node_t> node = it->lock()) {
            node->repaint();
            return;
        }
}

menu_node_t::menu_ptr menu_node_t::make_menu(int32_t style, float x, float y, int32_t rows, float width,
                                             int32_t widget_flag, bool x_given, bool y_given,
                                             const fill_t& fill) {
    if (first_build) {
        first_build = 0;
        std::shared_ptr<node_t> self = shared_from_this();
        system->switch_listeners.push_back(
            std::shared_ptr<on_switch_player_t>(self, static_cast<on_switch_player_t*>(this)));
    }
    store_t copied = saved_cursor;
    saved_cursor = store_t{};

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const D3DXVECTOR2 position(x == float(unset_value) ? nan : x, y == float(unset_value) ? nan : y);
    // Keep the previous widget until this call ends: a callback of it may be running.
    menu_ptr previous = std::move(menu);
    menu =
        std::make_shared<widget::menu::menu_t>(0, style, widget_flag != 0, position, width < 0 ? nan : width,
                                               rows, x_given ? 2 : 0, y_given ? 3 : 0);
    previous.reset();
    if (!menu)
        return nullptr;
    menu->set_priority(draw::priority_id(0x7fffff81), menu->depth);
    menu->open();
    menu->set_icon_image(u"battle\\bt_icons16");
    push_open_menu();
    install_callbacks(*menu);
    menu_ptr built = menu;
    if (fill)
        fill(*built, copied);
    if (!std::isnan(copied.scroll) && copied.scroll >= 0.0f)
        restore_cursor(*built, copied);
    activate(adopted == 0);
    adopted = 1;
    on_menu_made(*this, *built);
    built->renotify_cursor();
    return built;
}

void menu_node_t::restore_cursor(widget::menu::menu_t& widget, const store_t& copied) {
    widget.pendingScroll = copied.scroll;
    widget.pendingRow = copied.row < 0 ? 0 : copied.row;
}

menu_node_t::menu_ptr menu_node_t::make_menu_at(int32_t style, float x, float y, int32_t rows, float width,
                                                int32_t widget_flag, const fill_t& fill) {
    return make_menu(style, x, y, rows, width, widget_flag, x != float(unset_value), y != float(unset_value),
                     fill);
}

menu_node_t::menu_ptr menu_node_t::make_default_menu(const fill_t& fill) {
    return make_menu(25, float(unset_value), float(unset_value), -1, -1.0f, 0, false, false, fill);
}

void menu_node_t::install_callbacks(widget::menu::menu_t& widget) {
    std::weak_ptr<node_t> weak = weak_from_this();
    menu2::CMenu2& grid = *widget.raw();

    grid.onGroupActive = [weak, this](menu2::CMenu2&, bool active) {
        std::shared_ptr<node_t> keep = weak.lock();
        if (!keep)
            return;
        menu_ptr hold = menu;
        if (active) {
            push_open_menu();
            // The registry is reordering its widgets: the rebuild waits for the next step.
            if (system && system->running && saved_cursor.row != unset_value)
                system->defer([weak] {
                    std::shared_ptr<node_t> node = weak.lock();
                    auto* self = dynamic_cast<menu_node_t*>(node.get());
                    if (self && self->owner && self->saved_cursor.row != unset_value)
                        self->build();
                });
        } else {
            release_parts();
        }
    };
    // The two-column widget pages with the sideways inputs unless the node takes them itself.
    auto sideways = grid.onInputFilter;
    grid.onInputFilter = [weak, this, sideways](menu2::CMenu2& m, int id, bool repeat, bool from_pointer,
                                                bool thumb) -> int {
        std::shared_ptr<node_t> keep = weak.lock();
        if (keep && !thumb && (id == menu2::Left || id == menu2::Right) && keeps_sideways_input())
            return id;
        return sideways ? sideways(m, id, repeat, from_pointer, thumb) : 0;
    };
    widget.onInputFilter = [weak, this](const inputter::state_t&, menu2::CMenu2&, menu2::Input_ID& id,
                                        bool& repeat, bool& from_pointer) -> bool {
        std::shared_ptr<node_t> keep = weak.lock();
        if (!keep)
            return false;
        menu_ptr hold = menu;
        if (id == menu2::Decide)
            decide_repeated = repeat;
        const int32_t answer = on_input(id, repeat, from_pointer);
        if (answer == 0)
            return false;
        id = menu2::Input_ID(answer);
        return true;
    };
    widget.onDecide = [weak, this](const inputter::state_t& state, menu2::CMenu2Item* item,
                                   const any::CAny* value, bool) -> bool {
        std::shared_ptr<node_t> keep = weak.lock();
        if (!keep)
            return false;
        menu_ptr hold = menu;
        if (value && value->type() != any::CAny::EMPTY)
            on_decide(item, *value, state, decide_repeated);
        else if (hold && hold->raw()->decideWithoutPosition)
            on_cancel(state, decide_repeated);
        return true;
    };
    widget.onCancel = [weak, this](const inputter::state_t& state, menu2::CMenu2Item*, const any::CAny* value,
                                   bool from_pointer) -> bool {
        std::shared_ptr<node_t> keep = weak.lock();
        if (!keep)
            return false;
        menu_ptr hold = menu;
        int32_t id = 0;
        if (int_of(value, id) && id == page_left_value) {
            on_input(menu2::Left, false, from_pointer);
            return true;
        }
        on_cancel(state, false);
        return true;
    };
    widget.onRightAction = [weak, this](const inputter::state_t&, menu2::CMenu2Item*, const any::CAny*,
                                        bool repeated, bool from_pointer) -> bool {
        std::shared_ptr<node_t> keep = weak.lock();
        if (!keep)
            return false;
        menu_ptr hold = menu;
        on_input(menu2::Right, repeated, from_pointer);
        return true;
    };
    widget.onCloseAction = [weak, this](const inputter::state_t& state, menu2::CMenu2Item*, const any::CAny*,
                                        bool, bool) -> bool {
        std::shared_ptr<node_t> keep = weak.lock();
        if (!keep)
            return false;
        menu_ptr hold = menu;
        on_cancel(state, false);
        return true;
    };
    grid.onCursorMove = [weak, this](menu2::CMenu2& m, const menu2::Grid& cell) {
        std::shared_ptr<node_t> keep = weak.lock();
        if (!keep)
            return;
        menu_ptr hold = menu;
        const int columns = m.GetColumnCount();
        if (columns < 2 || cell.x == columns - 1) {
            release_parts();
            const any::CAny* value = hold ? hold->row_value_of(m.GetItemAt(menu2::Grid{0, cell.y})) : nullptr;
            on_cursor(value, parts);
            if (system)
                system->show_parts(parts);
        } else {
            m.SetCursor(menu2::Grid{columns - 1, cell.y}, true);
        }
    };
}

void menu_node_t::child_position(float& x, float& y) {
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        std::shared_ptr<node_t> entry = it->lock();
        auto* node = dynamic_cast<menu_node_t*>(entry.get());
        if (!node || !node->menu)
            continue;
        x = float(widget::round_half_even(
            double(child_x(node->menu->position().x, node->menu->current_width(), -7.0f))));
        y = 133.0f;
        return;
    }
    x = y = float(unset_value);
}

int32_t menu_node_t::cursor_row() {
    if (!menu)
        return -1;
    const int32_t pending = menu->pendingRow;
    if (pending == widget::menu::menu_t::no_row)
        return menu->raw()->GetCursor().y;
    return pending < 0 ? menu->row_count() - pending : pending;
}

const any::CAny* menu_node_t::cursor_value() {
    if (!menu)
        return nullptr;
    const int32_t row = cursor_row();
    const menu2::CMenu2Item* item = menu->raw()->GetItemAt(menu2::Grid{0, row});
    return menu->row_value_of(item);
}

menu_node_t::store_t menu_node_t::cursor_state() {
    store_t state;
    if (!menu) {
        state.row = -1;
        return state;
    }
    state.scroll = menu->scroll_offset();
    state.row = cursor_row();
    page_state(state.page, state.page_count);
    return state;
}

void menu_node_t::page_state(int32_t& page, int32_t& count) {
    page = 0;
    count = 1;
}

bool menu_node_t::execute(int32_t command, const inputter::state_t& state) {
    if (command < 0 || command > 6)
        return false;
    clear_trigger(state);
    std::shared_ptr<node_t> keep = weak_from_this().lock();
    switch (command) {
    case 1:
        refresh();
        break;
    case 2:
    case 3:
        suicide();
        break;
    case 4:
    case 5: {
        suicide();
        for (size_t i = path.size(); i-- > 0;) {
            std::shared_ptr<node_t> entry = path[i].lock();
            if (!entry) {
                path.erase(path.begin() + std::ptrdiff_t(i));
                continue;
            }
            if (entry->is_command_menu())
                break;
            if (command == 4 && i > 0) {
                std::shared_ptr<node_t> before = path[i - 1].lock();
                if (before && before->is_command_menu())
                    break;
            }
            entry->suicide();
            path.erase(path.begin() + std::ptrdiff_t(i));
        }
        break;
    }
    case 6:
        close_all();
        break;
    default:
        break;
    }
    return true;
}

bool menu_node_t::open_item_list(std::unique_ptr<itemlike_plugin_t> plugin, const inputter::state_t& state) {
    const store_t taken = cursor_state();
    std::shared_ptr<itemlike_menu_t> list = make_item_list(system, path, std::move(plugin));
    if (list && list->adopted) {
        saved_cursor = taken;
        clear_trigger(state);
        play_sound(u"se001");
        return true;
    }
    play_sound(u"se003");
    return false;
}

} // namespace quillon::camp
