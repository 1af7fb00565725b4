#include "camp/youriki_menu.h"

#include "camp/battle_seams.h"
#include "camp/camp_globals.h"
#include "camp/counter_viewers.h"
#include "camp/system_t.h"
#include "camp/viewers.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/Valets.h"
#include "qlib/LocalText.h"
#include "qlib/any.h"
#include "ui/widget/menu/menu.h"

#include <algorithm>

namespace quillon::camp {

namespace {

constexpr uint32_t kYourikiMenuWhite = 0xffffffff, kYourikiMenuGrey = 0xff808080,
                   kYourikiMenuYellow = 0xffffff00, kYourikiMenuCyan = 0xff00ffff;

// A valet the youriki screen refuses: none, no unit row, or a unit marked so.
bool barred(int32_t valet) {
    if (valet == 0)
        return true;
    std::optional<info::unitinf_t> row = info::unit_row(valet);
    return !row || row->transient();
}

// The skill a rank of the valet's unit brings (0 without a slot for it).
int32_t rank_skill(int32_t valet, int32_t rank) {
    std::optional<info::masterinf_t> row = info::master_row(valet);
    if (!row)
        return 0;
    for (int k = 0; k < info::masterinf_t::slot_count; ++k) {
        const info::skill_slot_t slot = row->slot(k);
        if (slot.skill_id() != 0 && slot.from_level() == info::skill_slot_t::by_rank &&
            slot.to_level() == rank)
            return slot.skill_id();
    }
    return 0;
}

} // namespace

// ---- the list ----

std::unique_ptr<itemlike_data_t> youriki_menu_t::plugin_t::make_valet_row(itemlike_menu_t& list,
                                                                          int32_t valet) {
    return std::make_unique<data_t>(
        system, std::static_pointer_cast<itemlike_menu_t>(list.shared_from_this()), valet);
}

uint32_t youriki_menu_t::data_t::text_colour(bool enabled) const {
    if (!enabled)
        return kYourikiMenuGrey;
    const int32_t rank = data::valet_youriki_rank(valet);
    const int32_t highest = data::highest_skill_rank(valet);
    if (rank >= highest)
        return kYourikiMenuYellow;
    if (rank > 0)
        return kYourikiMenuWhite;
    return highest > 0 && data::valet_youriki(valet) >= data::youriki_requirement(1) ? kYourikiMenuWhite
                                                                                     : kYourikiMenuGrey;
}

void youriki_menu_t::data_t::right_text(std::u16string& out) const {
    out = figure_text(data::valet_youriki(valet));
}

void youriki_menu_t::data_t::append_lines(parts_t& out, status_viewer_t* viewer) const {
    auto add = [&](std::shared_ptr<void> part) {
        if (part)
            out.push_back(std::move(part));
    };
    if (viewer)
        add(status_line_builder(viewer, valet, kind));
    if (auto* youkon =
            system ? dynamic_cast<dynamic_youkon_viewer_t*>(system->counter_viewer.get()) : nullptr)
        add(youkon->change(-data::valet_youriki_rank_range(valet, 1).cost));
    add(valet_view_part(system, valet, 0));
}

void youriki_menu_t::data_t::youriki_rank_preview(parts_t& out, status_viewer_t* viewer, int32_t r0,
                                                  int32_t r1) const {
    auto add = [&](std::shared_ptr<void> part) {
        if (part)
            out.push_back(std::move(part));
    };
    if (viewer)
        add(status_line_builder(viewer, valet, kind));
    data::youriki_rank_plan_t plan;
    if (valet != 0)
        plan = data::plan_youriki_rank(valet, r0, r1);
    if (system && system->balloon_viewer) {
        const int32_t extra = plan.new_rank - data::valet_youriki_rank(valet);
        add(status_lines_with_extra(system->status_viewer.get(), valet, extra, kind));
    }
    if (auto* youkon =
            system ? dynamic_cast<dynamic_youkon_viewer_t*>(system->counter_viewer.get()) : nullptr)
        add(youkon->change(-plan.cost));
    add(valet_view_part(system, valet, r1 - r0));
}

int32_t youriki_menu_t::data_t::decide(itemlike_menu_t& list, menu2::CMenu2Item& item,
                                       const inputter::state_t& state, bool) const {
    const menu_node_t::store_t placement = list.cursor_state();
    std::shared_ptr<youriki_menu_t> screen =
        pre_shared::make_pre_shared<youriki_menu_t>(list.system, list.path, *this);
    if (!screen || !screen->adopted || !screen->owner) {
        play_sound(u"se003");
        return -1;
    }
    list.saved_cursor = placement;
    clear_trigger(state);
    item.SetChosenColor();
    if (camp_globals().youriki_list_ready) {
        play_sound(u"se001");
    } else {
        play_sound(u"se003");
        if (std::shared_ptr<youriki_menu_t> current = camp_globals().current_youriki.lock())
            append_lines(current->parts, system ? system->status_viewer.get() : nullptr);
    }
    return 0;
}

// ---- the rank screen ----

youriki_menu_t::youriki_menu_t(const std::shared_ptr<youriki_menu_t>& self, system_t* system,
                               const path_t& creator_path, const data_t& chosen_row)
    : menu_node_t(self, system, creator_path),
      row(std::unique_ptr<data_t>(static_cast<data_t*>(chosen_row.clone().release()))) {
    if (system && system->balloon_viewer)
        valet_balloon = status_line_builder(system->status_viewer.get(), chosen().valet, 3);
    build();
}

youriki_menu_t::~youriki_menu_t() {
    valet_balloon.reset();
    row.reset();
    ranks.clear();
}

void youriki_menu_t::build() {
    camp_globals().youriki_list_ready = 0;
    camp_globals().current_youriki =
        std::static_pointer_cast<youriki_menu_t>(std::shared_ptr<camp::node_t>(weak_from_this()));
    const int32_t valet = chosen().valet;
    const bool is_barred = barred(valet);
    const int32_t highest = data::highest_skill_rank(valet);
    const int32_t rank = data::valet_youriki_rank(valet);
    const int32_t points = data::valet_youriki(valet);
    const int32_t money = money_in_hand();
    const bool has_record = data::peek_valet(valet) != nullptr;
    current_rank = rank;
    ranks.clear();
    for (int32_t i = 1; i <= highest; ++i) {
        const data::youriki_rank_plan_t plan = data::plan_youriki_rank(valet, rank, i);
        const int32_t t = std::clamp(i, 0, highest);
        skill_t s;
        s.target = t;
        s.steps = t - rank;
        s.required = plan.required_youriki;
        s.cost = plan.cost;
        if (rank >= t)
            s.status = 2;
        else if (s.required >= 1 && s.required > points)
            s.status = 3;
        else if (s.cost >= 1 && s.cost > money)
            s.status = 4;
        else
            s.status = is_barred ? 1 : 0;
        if (s.cost < 1)
            s.cost = valet == 0 ? 0 : data::plan_youriki_rank(valet, 0, i).cost;
        s.skill = has_record ? rank_skill(valet, i) : 0;
        s.has_row = s.skill && info::skill_table().find(s.skill) ? 1 : 0;
        ranks.push_back(s);
    }
    make_default_menu([this](widget::menu::menu_t& widget, store_t&) { fill_ranks(widget); });
}

void youriki_menu_t::fill_ranks(widget::menu::menu_t& widget) {
    widget.add_line(valet_name(chosen().valet).c_str(), kYourikiMenuCyan);
    int32_t last_buyable = -1;
    for (const skill_t& s : ranks) {
        const int32_t format_id = s.status == 0 ? 189 : s.status == 2 ? 191 : 190;
        const std::u16string name = s.skill ? valet_name(s.skill) : std::u16string();
        const std::u16string text = INTERNATIONAL::format_local(camp_text(format_id), {name});
        if (s.status == 0)
            last_buyable = widget.row_count();
        widget.add_item(2, text.c_str(), any::CAny::object(s),
                        s.status == 0 ? kYourikiMenuWhite : kYourikiMenuGrey, 0);
    }
    const bool reset = current_rank > 0;
    widget.add_item(2, camp_text(62).c_str(), any::CAny::scalar(2, reset ? 62 : 188),
                    reset ? kYourikiMenuWhite : kYourikiMenuGrey, 0);
    widget.add_item(2, camp_text(43).c_str(), any::CAny::scalar(2, 43), kYourikiMenuWhite, 0);
    widget.pendingRow = last_buyable >= 0 ? last_buyable : widget.row_count() - 1;
    camp_globals().youriki_list_ready = 1;
}

void youriki_menu_t::on_cursor(const any::CAny* value, parts_t& parts) {
    status_viewer_t* viewer = system && system->balloon_viewer ? system->status_viewer.get() : nullptr;
    if (const skill_t* s = value ? value->as_object<skill_t>() : nullptr) {
        chosen().youriki_rank_preview(parts, viewer, current_rank, std::max(current_rank, s->target));
        return;
    }
    int32_t id = 0;
    if (int_of(value, id) && id == 62) {
        chosen().youriki_rank_preview(parts, viewer, current_rank, 0);
        return;
    }
    if (auto* youkon =
            system ? dynamic_cast<dynamic_youkon_viewer_t*>(system->counter_viewer.get()) : nullptr)
        parts.push_back(youkon->change(0));
    if (value && value->type() == 1 && value->scalar_value<bool>() && system && system->balloon_viewer)
        parts.push_back(system->balloon_viewer->help_part(43));
    if (std::shared_ptr<void> part = valet_view_part(system, chosen().valet, 0))
        parts.push_back(std::move(part));
}

void youriki_menu_t::restore_parts() {
    if (!system)
        return;
    for (const std::shared_ptr<void>& part : kept_parts)
        parts.push_back(part);
    system->show_parts(kept_parts);
    kept_parts.clear();
    if (menu)
        menu->renotify_cursor();
}

void youriki_menu_t::on_decide(menu2::CMenu2Item*, const any::CAny& value, const inputter::state_t& state,
                               bool) {
    std::shared_ptr<camp::node_t> keep = weak_from_this().lock();
    std::weak_ptr<camp::node_t> weak = weak_from_this();
    auto restore = [weak] {
        std::shared_ptr<camp::node_t> node = weak.lock();
        if (auto* self = dynamic_cast<youriki_menu_t*>(node.get()))
            self->restore_parts();
    };
    const int32_t valet = chosen().valet;
    if (const skill_t* s = value.as_object<skill_t>()) {
        if (s->status == 0) {
            const growth_snapshot_t before(valet);
            if (!data::raise_valet_youriki_rank(valet, s->steps).ok) {
                play_sound(u"se003");
                return;
            }
            if (dynamic_money_viewer_t* money = money_viewer(system))
                money->refresh();
            if (system)
                play_buildup_effect(*system);
            parts_t shown;
            if (system && system->balloon_viewer)
                if (std::shared_ptr<void> part = status_line_builder(system->status_viewer.get(), valet, 3))
                    shown.push_back(std::move(part));
            if (std::shared_ptr<void> part = valet_view_part(system, valet, 0))
                shown.push_back(std::move(part));
            show_growth_report(before, system, shown, nullptr, -0.075);
            clear_trigger(state);
            suicide();
            return;
        }
        static const int32_t notices[] = {0, 0, 164, 165, 114};
        if (s->status >= 2 && s->status <= 4) {
            kept_parts = parts;
            battle_seams().notice(camp_text(notices[s->status]), restore);
        }
        play_sound(u"se003");
        return;
    }
    int32_t id = 0;
    if (!int_of(&value, id)) {
        play_sound(u"se003");
        return;
    }
    switch (id) {
    case 43:
        play_sound(u"se002");
        clear_trigger(state);
        suicide();
        return;
    case 62: {
        play_sound(u"se001");
        kept_parts = parts;
        const std::u16string name = valet_name(valet);
        battle_seams().query(
            INTERNATIONAL::format_local(camp_text(186), {name}), std::u16string(),
            [weak, restore, valet, name](bool yes) {
                std::shared_ptr<camp::node_t> node = weak.lock();
                auto* self = dynamic_cast<youriki_menu_t*>(node.get());
                if (!yes || !self) {
                    restore();
                    return;
                }
                data::set_valet_youriki_rank(valet, 0);
                if (data::valet_youriki_rank(valet) != 0) {
                    restore();
                    return;
                }
                self->repaint();
                play_sound(u"ef098");
                if (!battle_seams().notice(INTERNATIONAL::format_local(camp_text(187), {name}), restore))
                    restore();
            });
        return;
    }
    case 188:
        kept_parts = parts;
        battle_seams().notice(camp_text(188), restore);
        play_sound(u"se003");
        return;
    default:
        play_sound(u"se003");
        return;
    }
}

} // namespace quillon::camp
