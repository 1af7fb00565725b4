#include "battle/logic/actions/knockback_t.h"

#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/interface/gauge_change.h"
#include "battle/logic/actions/attack_passives.h"
#include "battle/logic/actions/swap_t.h"
#include "battle/logic/actions/walk_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/targets.h"
#include "battle/state/btText.h"
#include "battle/stratum/CRogueMap.h"
#include "battle/state/battle_state.h"
#include "battle/unit/cell_entry.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "qlib/HookRegistry.h"
#include "qlib/btConfig.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillon::battle::logic {

namespace {

constexpr int32_t knocked_friend_text = 199, knocked_text = 200, crash_text = 201, wall_text = 202,
                  reel_text = 203, damage_text = 14;
constexpr const char16_t* friend_colour = u"[80ffff]";
constexpr const char16_t* foe_colour = u"[ff8000]";

attack_reach_test_t& reach_test() {
    static attack_reach_test_t test;
    return test;
}

stratum::grid_point knockback_t_plus(stratum::grid_point p, stratum::grid_point d) {
    return {p.x + d.x, p.y + d.y};
}

stratum::grid_rect knockback_t_at(const stratum::grid_rect& area, stratum::grid_point low) {
    return {low, {low.x + (area.high.x - area.low.x), low.y + (area.high.y - area.low.y)}};
}

bool knockback_t_inside(const stratum::grid_rect& r, stratum::grid_point p) {
    return p.x >= r.low.x && p.x < r.high.x && p.y >= r.low.y && p.y < r.high.y;
}

bool is_wall(stratum::grid_point p) {
    return stratum::cell_at(p).kind == ROGUE::cell_wall;
}

bool any_wall(const stratum::grid_rect& r) {
    for (int32_t y = r.low.y; y < r.high.y; ++y)
        for (int32_t x = r.low.x; x < r.high.x; ++x)
            if (is_wall({x, y}))
                return true;
    return false;
}

int32_t turned_round(int32_t d) {
    return ((d + 4) % 8 + 8) % 8;
}

// One side has friendly flags and the other none.
bool knockback_t_sides_differ(const unit::unit_t& a, const unit::unit_t& b) {
    return (a.ally_flags() == 0) != (b.ally_flags() == 0);
}

bool knockback_t_row_bit(const unit::unit_t& u, size_t knockback_t_at, uint8_t bit) {
    return u.row && (u.row[knockback_t_at] & bit);
}

// A unit another may push on: alive, movable, not bound to a partner that has gone, without passive 136.
bool pushable(const unit::unit_t& u) {
    return u.life() >= 1.0 && !u.row_flag_2() && !bound_to_gone_partner(u) && !u.has_passive(136);
}

// The dead units stand with life 1 in the unit map while a push runs; their lives and the map are put back on
// every exit.
class standing_dead_t {
  public:
    standing_dead_t(battle_state_t* battle, const std::set<unit::unit_t*>& dead) : battle_(battle) {
        for (unit::unit_t* u : dead) {
            saved_.emplace_back(u, u->life());
            u->set_life(1.0, false);
            if (battle_ && !battle_->units.count(u->id))
                if (auto shared = std::dynamic_pointer_cast<unit::unit_t>(u->shared_object())) {
                    battle_->units.emplace(u->id, std::move(shared));
                    put_back_.push_back(u->id);
                }
        }
    }
    ~standing_dead_t() {
        for (const auto& [u, life] : saved_)
            u->set_life(life, false);
        if (battle_)
            for (int32_t id : put_back_)
                battle_->units.erase(id);
    }
    standing_dead_t(const standing_dead_t&) = delete;
    standing_dead_t& operator=(const standing_dead_t&) = delete;

  private:
    battle_state_t* battle_;
    std::vector<std::pair<unit::unit_t*, double>> saved_;
    std::vector<int32_t> put_back_;
};

// The follow-up records of the act action already carry the unit (it is part of another push of the use).
bool in_follow_ups(const act::action_t& act, int32_t id) {
    auto names = [id](const std::unique_ptr<act::linked_t>& l) { return l && l->id == id; };
    for (const act::subject_t& s : act.subjects) {
        if (names(s.linked))
            return true;
        for (const act::pileup_t* p = s.next.get(); p; p = p->next.get())
            if (p->id == id || names(p->linked) || names(p->crash))
                return true;
    }
    return false;
}

void fill_identity(act::detail::pre_unit_t& record, const unit::unit_t& u) {
    record.id = u.id;
    record.row_id = u.row_id();
    record.row = u.row;
    record.group = u.type;
}

std::unique_ptr<act::linked_t> linked_of(const unit::unit_t& u) {
    auto l = std::make_unique<act::linked_t>();
    l->id = u.id;
    l->row_id = u.row_id();
    l->row = u.row;
    l->group = u.type;
    l->area = l->area_now = u.area;
    l->facing = u.dir;
    return l;
}

// A life change noted on a record's gauge change: the first value stays, the rest follow the newest.
void note_life(std::shared_ptr<Interface::gauge_change_t>& change, double from, const unit::unit_t& u,
               double amount) {
    if (!change) {
        change = std::make_shared<Interface::gauge_change_t>();
        change->from = from;
    }
    change->to = u.life();
    change->delta -= amount;
    change->max = u.max_life();
    change->pinch = u.is_in_pinch();
}

} // namespace

void set_attack_reach_test_for_testing(attack_reach_test_t test) {
    reach_test() = std::move(test);
}
QUILLON_HOOK("battle", "set_attack_reach_test_for_testing", reach_test(), reach_test() = nullptr);

push_result_t simulate_push(unit::unit_t& pusher, unit::unit_t& victim, const uint8_t* effect,
                            const std::set<unit::unit_t*>& dead) {
    push_result_t out;
    if (!effect)
        return out;
    battle_state_t* battle = victim.state;
    int32_t d = pusher.dir;
    if (fld_detail::le_i32(effect + 32) == 0) {
        const stratum::float_point from = stratum::cell_center(pusher.area),
                                   to = stratum::cell_center(victim.area);
        d = dir8_from_vector({to.x - from.x, to.y - from.y});
    }
    out.direction = d;
    const stratum::grid_point step =
        d >= 0 && d < 8 ? stratum::direction_offset(d) : stratum::grid_point{0, 0};
    const standing_dead_t standing(battle, dead);
    const int64_t distance = std::max<int64_t>(1, fld_detail::le_i32(effect + 36));

    // The pending steps as runs of one unit's entries; `total` counts every entry.
    struct run_t {
        std::shared_ptr<unit::unit_t> unit;
        int64_t count;
    };
    std::shared_ptr<unit::unit_t> first = std::dynamic_pointer_cast<unit::unit_t>(victim.shared_object());
    if (!first)
        return out;
    std::vector<run_t> pending{{std::move(first), distance}};
    int64_t total = distance;
    auto has_pending = [&pending](const unit::unit_t* u) {
        return std::any_of(pending.begin(), pending.end(), [u](const run_t& r) { return r.unit.get() == u; });
    };
    for (bool moved = true; moved;) {
        moved = false;
        for (size_t i = 0; i < pending.size();) {
            unit::unit_t& u = *pending[i].unit;
            while (pending[i].count > 0 && can_stand_at(u, 3, knockback_t_plus(u.area.low, step))) {
                out.start.try_emplace(u.id, u.area.low);
                u.area = knockback_t_at(u.area, knockback_t_plus(u.area.low, step));
                out.moved[u.id] = pending[i].unit;
                out.collisions.erase(u.id);
                --pending[i].count;
                --total;
                moved = true;
            }
            if (pending[i].count == 0) {
                pending.erase(pending.begin() + std::ptrdiff_t(i));
                continue;
            }
            const stratum::grid_point next = knockback_t_plus(u.area.low, step);
            const stratum::grid_rect to = knockback_t_at(u.area, next);
            const bool one_cell = u.area.high.x - u.area.low.x == 1 && u.area.high.y - u.area.low.y == 1;
            if (one_cell ? is_wall(next) : any_wall(to)) {
                out.collisions[u.id] = {nullptr, next};
                ++i;
                continue;
            }
            bool pushed = false, trimmed = false;
            std::shared_ptr<unit::unit_t> stuck;
            if (battle)
                for (const auto& [id, o] : battle->units) {
                    if (!o || o.get() == &u ||
                        !(one_cell ? knockback_t_inside(o->area, next) : rects_overlap(o->area, to)))
                        continue;
                    if (has_pending(o.get()))
                        continue;
                    if (!pushable(*o)) {
                        if (o->life() >= 1.0)
                            stuck = o;
                        continue;
                    }
                    if (!trimmed) {
                        total -= pending[i].count - 1;
                        pending[i].count = 1;
                        trimmed = true;
                    }
                    const int64_t given = total < distance ? (distance - total) + 1 : 1;
                    pending.push_back({o, given});
                    total += given;
                    pushed = true;
                }
            if (pushed)
                out.collisions.erase(u.id);
            else if (stuck)
                out.collisions[u.id] = {stuck, next};
            ++i;
        }
    }
    for (const run_t& r : pending) {
        out.start.try_emplace(r.unit->id, r.unit->area.low);
        out.moved[r.unit->id] = r.unit;
    }
    return out;
}

void knockback_t::after_compute(fighters_t& fighters, int32_t stage) {
    (void)stage;
    if (!act || !actor || !actor->unit_ptr || !effect)
        return;
    std::set<unit::unit_t*> dead;
    for (fighter_t* f : fighters)
        if (f && f->unit_ptr && f->unit_ptr->life() < 1.0)
            dead.insert(f->unit_ptr);
    std::vector<unit::unit_t*> kept;
    for (fighter_t* f : fighters) {
        if (!f || !f->unit_ptr)
            continue;
        const int32_t id = f->unit_ptr->id;
        auto s = std::find_if(act->subjects.rbegin(), act->subjects.rend(),
                              [id](const act::subject_t& r) { return r.id == id; });
        if (s == act->subjects.rend())
            continue;
        kept.push_back(f->unit_ptr);
        knock(*s, *f->unit_ptr, dead);
    }
    if (fld_detail::le_i32(effect + 40) != 0)
        for (unit::unit_t* u : kept) {
            u->dir = turned_round(u->dir);
            for (auto s = act->subjects.rbegin(); s != act->subjects.rend(); ++s)
                if (s->id == u->id) {
                    s->facing = u->dir;
                    break;
                }
        }
}

bool knockback_t::knock(act::subject_t& subject, unit::unit_t& victim, std::set<unit::unit_t*>& dead) {
    if (subject.count_a < 2 || victim.row_flag_2() || bound_to_gone_partner(victim) ||
        victim.has_passive(136) || in_follow_ups(*act, victim.id))
        return false;
    release_chain_bond(act, victim);
    unit::unit_t& pusher = *actor->unit_ptr;
    const push_result_t push = simulate_push(pusher, victim, effect, dead);
    victim.dir = turned_round(push.direction);
    const bool friendly = victim.ally_flags() != 0;
    const char16_t* colour = friendly ? friend_colour : foe_colour;
    auto log_unit = [&](int32_t text, const unit::unit_t& u) {
        btText::message_t line = btText::expand(text);
        unit::unit_name_with_color(line, u);
        act->suborders.push_back(std::make_unique<act::show_log_t<6>>(
            act->action_serial, basic_string_t<char16_t>(line.text.c_str(), int32_t(line.text.size()))));
    };
    log_unit(friendly ? knocked_friend_text : knocked_text, victim);
    subject.area_now = victim.area;
    subject.facing = victim.dir;

    // The units that moved, nearest the victim first; each knock record goes to the end of the victim's
    // chain, and each pushes the next.
    std::vector<std::shared_ptr<unit::unit_t>> order;
    for (const auto& [id, u] : push.moved)
        order.push_back(u);
    const stratum::float_point centre = stratum::cell_center(victim.area);
    auto d2 = [&centre](const unit::unit_t& u) {
        const stratum::float_point c = stratum::cell_center(stratum::cell_rect(u.area.low));
        return (c.x - centre.x) * (c.x - centre.x) + (c.y - centre.y) * (c.y - centre.y);
    };
    std::stable_sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
        if (a.get() == &victim || b.get() == &victim)
            return a.get() == &victim && b.get() != &victim;
        return d2(*a) < d2(*b);
    });
    unit::unit_t* p = &victim;
    std::shared_ptr<act::pileup_t> last; // the knock record of p, none for the victim itself
    std::shared_ptr<act::pileup_t>* tail = &subject.next;
    while (*tail)
        tail = &(*tail)->next;
    for (const std::shared_ptr<unit::unit_t>& u : order) {
        u->dir = victim.dir;
        log_unit(crash_text, *u);
        if (u.get() == &victim) {
            collide(*p, subject.hp_change, subject, dead);
            collide(*u, subject.hp_change, subject, dead);
        } else {
            auto knock = std::make_shared<act::pileup_t>();
            fill_identity(*knock, *u);
            const auto start = push.start.find(u->id);
            knock->area = knockback_t_at(u->area, start != push.start.end() ? start->second : u->area.low);
            knock->area_now = u->area;
            knock->facing = u->dir;
            if (knockback_t_row_bit(*u, 70, 0x20))
                knock->values.push_back(12);
            knock->linked = linked_of(*p);
            knock->linked->pileup = knock;
            collide(*p, knock->linked->hp_change, *knock->linked, dead);
            knock->crash = linked_of(*u);
            knock->crash->pileup = knock;
            collide(*u, knock->crash->hp_change, *knock->crash, dead);
            *tail = knock;
            tail = &knock->next;
            last = knock;
        }
        log_unit(reel_text, *u);
        p = u.get();
    }

    // What stopped the last unit, and the closing blow.
    const auto hit = push.collisions.find(p->id);
    if (hit != push.collisions.end()) {
        if (hit->second.blocker) {
            log_unit(crash_text, *hit->second.blocker);
        } else {
            btText::message_t line = btText::expand(wall_text);
            line.put_col(colour);
            act->suborders.push_back(std::make_unique<act::show_log_t<6>>(
                act->action_serial, basic_string_t<char16_t>(line.text.c_str(), int32_t(line.text.size()))));
        }
        std::unique_ptr<act::linked_t>& closing = last ? last->crash : subject.linked;
        if (!closing)
            closing = linked_of(*p);
        closing->immovable = true;
        closing->cell = hit->second.cell;
        if (last)
            closing->pileup = last;
        collide(*p, closing->hp_change, *closing, dead);
    }
    return true;
}

template <class R>
void knockback_t::collide(unit::unit_t& u, std::shared_ptr<Interface::gauge_change_t>& change, R& record,
                          std::set<unit::unit_t*>& dead) {
    using namespace attack_detail;
    const int32_t key = (u.ally_flags() & 0x01)    ? 65
                        : (u.ally_flags() & 0x02)  ? 66
                        : (u.enemy_flags() & 0x02) ? 68
                                                   : 67;
    double amount = btConfig::get_double_or(uint32_t(key), 0.01) * u.max_life();
    if (u.has_passive(7)) {
        const rows_t& rows = gather(u, 7);
        amount *= 1.0 + sum(rows, &prow_t::a) + sum(rows, &prow_t::b);
    }
    amount = std::floor(std::nearbyint(amount));
    amount = std::clamp(amount, 1.0, double(std::numeric_limits<int32_t>::max()));
    const double from = u.life();
    u.set_life_capped(u.life_clamped() - amount, false, u.max_life());
    note_life(change, from, u, amount);
    const bool differ = knockback_t_sides_differ(u, *actor->unit_ptr);
    if (u.life() < 1.0) {
        record.fate = 1;
        record.fate_cause = differ ? 0 : 5;
        if (knockback_t_row_bit(u, 70, 0x20))
            if (act::subject_t* s = act ? &subject_of(u) : nullptr)
                s->values.push_back(differ ? 0x11 : 0x10);
        dead.insert(&u);
    }
    btText::message_t line = btText::expand(damage_text);
    unit::unit_name_with_color(line, u);
    line.put_num(int32_t(amount));
    line.put_col(u.ally_flags() != 0 ? friend_colour : foe_colour);
    act->suborders.push_back(std::make_unique<act::show_log_t<6>>(
        act->action_serial, basic_string_t<char16_t>(line.text.c_str(), int32_t(line.text.size()))));
}

int32_t test_knockback_use(const unit::unit_t& actor, const unit::unit_t& candidate, const uint8_t* effect,
                           int32_t flag) {
    (void)flag;
    if (!(actor.ally_flags() & 0x02) || !effect)
        return 0;
    auto& e = const_cast<unit::unit_t&>(actor);
    auto& c = const_cast<unit::unit_t&>(candidate);
    const push_result_t push = simulate_push(e, c, effect, {});
    // Every moved unit goes back to its start cell, whatever way the test ends.
    struct put_back_t {
        const push_result_t& push;
        ~put_back_t() {
            for (const auto& [id, u] : push.moved)
                if (auto s = push.start.find(id); s != push.start.end())
                    u->area = knockback_t_at(u->area, s->second);
        }
    } put_back{push};
    std::vector<unit::unit_t*> changed;
    for (const auto& [id, u] : push.moved)
        if (auto s = push.start.find(id); s != push.start.end() && s->second != u->area.low)
            changed.push_back(u.get());
    battle_state_t* battle = c.state;
    const std::shared_ptr<unit::player_unit_t> player = battle ? battle->player() : nullptr;
    if (changed.empty() || !player)
        return 0;
    bool clouded = false;
    for (const auto& [id, entry] : player->conditions())
        clouded = clouded || (entry.condition_row && (entry.condition_row[51] & 0x80));
    for (const std::shared_ptr<unit::unit_t>& v : registered_valets(*battle))
        clouded = clouded || v->has_passive(131) || (v->life() >= 1.0 && v->has_passive(134));
    if (!clouded || player->normal_attack().skill_id == 0)
        return 0;
    const attack_reach_test_t& installed = reach_test();
    for (unit::unit_t* u : changed)
        if (!(installed ? installed(*player, *u) : can_attack(*player, *u)))
            return 1;
    return 0;
}

} // namespace quillon::battle::logic
