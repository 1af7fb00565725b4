#include "battle/logic/ai_target_rules.h"

#include "battle/logic/ai_action.h"
#include "battle/logic/ai_usefulness.h"
#include "battle/logic/range_cells.h"
#include "battle/logic/range_table.h"
#include "battle/logic/warpable.h"
#include "battle/state/btRowFields.h"
#include "battle/stratum/grid_distance.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterQueries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

namespace quillon::battle::logic {

namespace {

using stratum::grid_point;
using stratum::grid_rect;

bool ai_target_rules_bit(const uint8_t* row, size_t at, int k) {
    return row && ((row[at] >> k) & 1);
}

bool ai_target_rules_inside(const grid_rect& a, grid_point p) {
    return p.x >= a.low.x && p.x < a.high.x && p.y >= a.low.y && p.y < a.high.y;
}

bool byte69_bit6(const unit::unit_t& u) {
    return u.row && (u.row[69] & 0x40);
}

// Removes the units the test picks from every record, and from each record the cells of the units it lost
// there (or, with `all_cells`, of every unit removed anywhere).
template <class Drop> void drop_units(std::vector<target_area_t>& records, Drop drop, bool all_cells) {
    std::vector<grid_rect> everywhere;
    std::vector<std::vector<grid_rect>> per_record(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        std::erase_if(records[i].units, [&](const std::shared_ptr<unit::unit_t>& u) {
            if (!u || !drop(*u))
                return false;
            per_record[i].push_back(u->area);
            everywhere.push_back(u->area);
            return true;
        });
    for (size_t i = 0; i < records.size(); ++i) {
        const std::vector<grid_rect>& areas = all_cells ? everywhere : per_record[i];
        std::erase_if(records[i].cells, [&](grid_point p) {
            return std::any_of(areas.begin(), areas.end(),
                               [p](const grid_rect& a) { return ai_target_rules_inside(a, p); });
        });
    }
}

// Whether a kind's complete resistances at a mark level (the condition ids its resist rows name) hold every
// id of the set.
bool resists_all(const unit::complete_resist_passives_t::slot_t& slot, int32_t level,
                 const std::set<int32_t>& ids) {
    std::set<int32_t> resisted;
    for (const uint8_t* row : slot.first[size_t(level)])
        resisted.insert(row_int(row, 16));
    return std::includes(resisted.begin(), resisted.end(), ids.begin(), ids.end());
}

bool holds_unit(const std::vector<target_area_t>& records, const unit::unit_t& u) {
    return std::any_of(records.begin(), records.end(), [&](const target_area_t& r) {
        return std::any_of(r.units.begin(), r.units.end(), [&](const auto& p) { return p && p->id == u.id; });
    });
}

} // namespace

ai_rule_context_t::ai_rule_context_t(unit::unit_t& actor, const uint8_t* skill, unit::unit_t* reference,
                                     bool forced, const warpable_t* warp, Xorshift::xorshift_t<64>* copy_a)
    : actor(actor), skill(skill), reference(reference), confused(actor.has_passive(26)), forced(forced),
      apply_121(false), warp(warp), perception(perception_of(actor)), copy_a(copy_a) {
    apply_121 = !confused && !perception.blind && actor.has_passive(121);
    const int32_t id = skill ? row_int(skill, 0) : 0;
    has_116 = has_rows_naming(actor, 116, id);
    has_130 = has_rows_naming(actor, 130, id);
}

bool spared_by_passive_121(const ai_rule_context_t& c, const unit::unit_t& candidate) {
    const int32_t id = row_int(c.skill, 0);
    const int32_t kind = candidate.row ? row_int(candidate.row, 0) : 0;
    return c.actor.any_passive_if(121, [&](const uint8_t* row) {
        if (row_int(row, 16) != id)
            return false;
        for (size_t k = 0; k < 3; ++k) {
            int32_t v = row_int(row, 20 + 4 * k);
            if (v == int32_t(0x80000000))
                v = 0;
            if (v == kind)
                return true;
        }
        for (size_t k = 0; k < 3; ++k) {
            const float f = row_real(row, 32 + 4 * k);
            if ((std::isnan(f) ? 0.0f : f) == float(kind))
                return true;
        }
        return false;
    });
}

bool accepts_target(const ai_rule_context_t& c, const unit::unit_t& candidate) {
    if (ai_target_rules_bit(c.skill, 80, 0) && (candidate.ally_flags() & 0x02))
        return false;
    if (!c.confused) {
        if (c.actor.ally_flags() & 0x02) {
            if (ai_target_rules_bit(c.skill, 81, 6) && (candidate.ally_flags() & 0x01))
                return false;
            if ((!c.warp || c.warp->free) && candidate.row_flag_2())
                return false;
        } else if (candidate.row_flag_2()) {
            return false;
        }
    }
    return !(c.apply_121 && spared_by_passive_121(c, candidate));
}

bool reaches_target(const ai_rule_context_t& c, const unit::unit_t& candidate) {
    if (!accepts_target(c, candidate))
        return false;
    if (c.perception.blind)
        return true;
    return in_unit_reach(c.actor, candidate, stratum::cell_link_at(c.actor.area.low),
                         margin_request_t{c.perception.margin, c.perception.blind ? 1 : 0});
}

bool is_healing_use(const ai_rule_context_t& c) {
    if (byte69_bit6(c.actor) || !ai_target_rules_bit(c.skill, 84, 4) || row_int(c.skill, 12) == 0x220000F1 ||
        c.forced || c.confused)
        return false;
    for (const uint8_t* row : skill_effect_rows(c.skill))
        if (row_int(row, 28) == 3 && row_int(row, 36) == 23 && (row[85] & 0x10))
            return true;
    return false;
}

bool reach_by_width(ai_rule_context_t& c) {
    if (c.reach_by_width_cache == 0) {
        const rangeinf_t* entry =
            find_range_entry(row_int(c.skill, 12), c.actor.area.high.x - c.actor.area.low.x);
        c.reach_by_width_cache = entry && (entry->flags & 0x100) ? 1 : -1;
    }
    return c.reach_by_width_cache > 0;
}

inflicted_conditions_t inflicted_conditions(const ai_rule_context_t& c) {
    inflicted_conditions_t out;
    if (byte69_bit6(c.actor) || !ai_target_rules_bit(c.skill, 84, 5) || ai_target_rules_bit(c.skill, 84, 7) ||
        c.forced || c.confused)
        return out;
    auto* npc = dynamic_cast<unit::npc_unit_t*>(&c.actor);
    out.table = npc ? npc->complete_resist_passives() : nullptr;
    if (!out.table || row_int(c.skill, 28) != 4)
        return out;
    for (const uint8_t* row : skill_effect_rows(c.skill))
        if (row[85] & 0x10)
            out.ids.insert(row_int(row, 32));
    return out;
}

bool passive_row_matches(const uint8_t* row, int32_t skill_id, const unit::unit_t& unit) {
    if (row_int(row, 20) != skill_id)
        return false;
    const bool has = unit.has_condition(row_int(row, 16));
    return row_int(row, 24) == 0 ? !has : has;
}

bool has_rows_naming(const unit::unit_t& actor, int32_t kind, int32_t skill_id) {
    return actor.any_passive_if(kind, [&](const uint8_t* row) { return row_int(row, 20) == skill_id; });
}

void remove_unit_from_records(std::vector<target_area_t>& records, int32_t unit_id, const grid_rect& area) {
    for (target_area_t& r : records) {
        std::erase_if(r.cells, [&](grid_point p) { return ai_target_rules_inside(area, p); });
        std::erase_if(r.units,
                      [&](const std::shared_ptr<unit::unit_t>& u) { return !u || u->id == unit_id; });
    }
}

void apply_target_rules(ai_rule_context_t& c, int32_t direction, std::vector<target_area_t>& records) {
    unit::unit_t& actor = c.actor;
    const int32_t id = row_int(c.skill, 0);
    // 1. A forced use keeps what lies in its direction.
    if (c.forced) {
        // Unit centres are compared with the actor's centre; a cell is taken at its own corner point, which
        // lies half a cell before its centre on both axes.
        const stratum::float_point o = stratum::cell_center(actor.area);
        auto dir_to = [&](float x, float y) {
            if (std::isnan(x) || std::isnan(y))
                return -1;
            return dir8_from_vector({x - o.x, y - o.y});
        };
        auto coord = [](int32_t v) {
            return v == int32_t(0x80000000) ? std::numeric_limits<float>::quiet_NaN() : float(v);
        };
        for (target_area_t& r : records) {
            std::erase_if(r.cells, [&](grid_point p) {
                return dir_to(coord(p.x) - 0.5f, coord(p.y) - 0.5f) != direction;
            });
            std::erase_if(r.units, [&](const std::shared_ptr<unit::unit_t>& u) {
                if (!u)
                    return true;
                const stratum::float_point m = stratum::cell_center(u->area);
                return dir_to(m.x, m.y) != direction;
            });
        }
    }
    // 2. Only the nearest units of a record.
    if (reach_by_width(c))
        for (target_area_t& r : records) {
            if (r.units.size() < 2)
                continue;
            int32_t m = std::numeric_limits<int32_t>::max();
            for (const auto& u : r.units)
                if (u)
                    m = std::min(m, stratum::rect_distance(actor.area, u->area));
            std::vector<grid_rect> gone;
            std::erase_if(r.units, [&](const std::shared_ptr<unit::unit_t>& u) {
                if (!u || stratum::rect_distance(actor.area, u->area) == m)
                    return false;
                gone.push_back(u->area);
                return true;
            });
            std::erase_if(r.cells, [&](grid_point p) {
                return std::any_of(gone.begin(), gone.end(),
                                   [p](const grid_rect& a) { return ai_target_rules_inside(a, p); });
            });
        }
    // 3. A valet spares the player.
    if (ai_target_rules_bit(c.skill, 81, 6) && (actor.ally_flags() & 0x02) && c.reference)
        remove_unit_from_records(records, c.reference->id, c.reference->area);
    // 4. Kinds a passive spares.
    if (c.apply_121)
        drop_units(
            records, [&](const unit::unit_t& u) { return spared_by_passive_121(c, u); }, true);
    // 5. The acting unit's own rule, else 6. its self use.
    if (ai_target_rules_bit(c.skill, 81, 7)) {
        if (holds_unit(records, actor))
            remove_unit_from_records(records, actor.id, actor.area);
    } else if (ai_target_rules_bit(c.skill, 82, 4) && actor.has_passive(99)) {
        float p = std::numeric_limits<float>::infinity();
        actor.any_passive_if(99, [&](const uint8_t* row) {
            if (row_int(row, 16) == id)
                p = std::min(p, row_real(row, 32));
            return false;
        });
        if (p != std::numeric_limits<float>::infinity() && c.copy_a &&
            Xorshift::bernoulli(*c.copy_a, double(p)) && holds_unit(records, actor))
            for (target_area_t& r : records) {
                std::erase_if(r.cells, [&](grid_point q) { return !ai_target_rules_inside(actor.area, q); });
                std::erase_if(
                    r.units, [&](const std::shared_ptr<unit::unit_t>& u) { return !u || u->id != actor.id; });
            }
    }
    // 7. Only records with an unlinked unit.
    if (ai_target_rules_bit(c.skill, 87, 2))
        for (target_area_t& r : records) {
            const bool unlinked = std::any_of(r.units.begin(), r.units.end(), [](const auto& u) {
                return u && !u->hug && u->hugging.expired();
            });
            if (!unlinked) {
                r.cells.clear();
                r.units.clear();
            }
        }
    if (byte69_bit6(actor))
        return;
    // 8. A healing use leaves units at full life alone.
    if (is_healing_use(c)) {
        std::map<int32_t, grid_rect> full;
        for (const target_area_t& r : records)
            for (const auto& u : r.units)
                if (u && u->life() >= u->max_life())
                    full.emplace(u->id, u->area);
        for (const auto& [uid, area] : full)
            remove_unit_from_records(records, uid, area);
    }
    // 9. Units immune to everything the use inflicts go (an empty set counts so too).
    if (const inflicted_conditions_t inflicted = inflicted_conditions(c); inflicted.table) {
        std::map<std::pair<const void*, int32_t>, bool> memo;
        std::map<int32_t, grid_rect> immune;
        for (const target_area_t& r : records)
            for (const auto& u : r.units) {
                if (!u || !u->row)
                    continue;
                const unit::complete_resist_passives_t::slot_t* slot =
                    inflicted.table->get(row_int(u->row, 0));
                if (!slot)
                    continue;
                const uint8_t sides[2] = {u->ally_flags(), u->enemy_flags()};
                const int32_t level = data::mark_level(sides);
                auto [it, fresh] = memo.try_emplace({slot, level}, false);
                if (fresh)
                    it->second = resists_all(*slot, level, inflicted.ids);
                if (it->second)
                    immune.emplace(u->id, u->area);
            }
        for (const auto& [uid, area] : immune)
            remove_unit_from_records(records, uid, area);
    }
    // 10. The passive-116 and -130 conditions.
    if (c.has_116)
        drop_units(
            records,
            [&](const unit::unit_t& u) {
                return actor.any_passive_if(
                    116, [&](const uint8_t* row) { return passive_row_matches(row, id, u); });
            },
            false);
    if (c.has_130)
        drop_units(
            records,
            [&](const unit::unit_t& u) {
                return !actor.any_passive_if(
                    130, [&](const uint8_t* row) { return passive_row_matches(row, id, u); });
            },
            false);
    // 11. Records nobody in reach stands in go.
    std::erase_if(records, [&](const target_area_t& r) {
        std::vector<const unit::unit_t*> units;
        for (const auto& u : r.units)
            if (u)
                units.push_back(u.get());
        if (r.units.empty())
            return false;
        if (r.units.size() == 1)
            return !(r.units[0] && reaches_target(c, *r.units[0]));
        bool took_part = false, reached = false;
        for (const unit::unit_t* u : units) {
            const bool on_cells = std::any_of(r.cells.begin(), r.cells.end(), [&](grid_point p) {
                return ai_target_rules_inside(u->area, p);
            });
            if (!on_cells)
                continue;
            took_part = true;
            reached = reached || reaches_target(c, *u);
        }
        return took_part && !reached;
    });
}

} // namespace quillon::battle::logic
