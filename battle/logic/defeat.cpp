#include "battle/logic/defeat.h"

#include "battle/logic/amounts.h"
#include "battle/logic/defeat_drops.h"
#include "battle/logic/defeat_services.h"
#include "battle/logic/dp_gauge.h"
#include "battle/logic/floor_entries.h"
#include "battle/logic/spiral.h"
#include "battle/logic/weighted_pick.h"
#include "battle/state/battle_state.h"
#include "battle/state/dungeon_roles.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/registry.h"
#include "battle/unit/valet_unit_t.h"
#include "data/ConditionMaps.h"
#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/MasterTables.h"
#include "data/Valets.h"
#include "qlib/btConfig.h"
#include "scene/driver.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <vector>

namespace quillon::battle::logic {

namespace {

uint8_t defeat_row_byte(const unit::unit_t& unit, size_t at) {
    return unit.row ? unit.row[at] : 0;
}

// The kind id of the floor row laid out now (0 without one).
int32_t stage_kind(const battle_state_t& state) {
    const std::optional<info::floorinf_t> row = state.floor_row();
    return row ? row->stage_id() : 0;
}

int32_t defeat_cell_of(stratum::grid_point p) {
    return stratum::cell_index(p);
}

std::deque<data::item_t> take_held_items(unit::unit_t& defeated) {
    if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&defeated))
        return enemy->take_carried_items();
    return {};
}

// An item reference for a row, completed for the current floor with the battle's first acquisition stream.
data::item_t complete_item(battle_state_t& state, const info::unitinf_t& row) {
    data::item_t item = data::item_ref_t(row.data(), 0);
    const bool stack = row.is_stackable();
    const std::optional<info::floorinf_t> floor = state.floor_row();
    data::initialize(item, stack || !floor ? nullptr : &*floor, state.rng_acquire[0],
                     data::script_difficulty(), stack ? row.initial_count() : 1, 0, 0);
    return item;
}

// The drop of a unit that stands like an object: the blocking cells are built again on next use, and a
// chance on the dungeon's stream gives a weighted pick among the floor's drop-candidate rows.
void cached_kind_drop(battle_state_t& state, unit::unit_t& defeated, int32_t defeat_kind,
                      const decltype(defeat_callbacks_t::on_item_drop)& on_item_drop) {
    state.blocking_cells[0].reset();
    if (defeat_kind == 6 || (defeat_row_byte(defeated, 69) & 0x40))
        return;
    data::dungeon_section_t& section = data::dungeon();
    Xorshift::xorshift_t<32>& stream = section.edit().seed[chance_seed];
    if (!Xorshift::bernoulli(stream, btConfig::get_double_or(162, 0.1)))
        return;
    const int floor = int(uint32_t((*state.stage_record)[0]) & 0xFFFF);
    const info::drop_candidates_t candidates = info::mode_drop_candidates(floor, data::script_difficulty());
    const double kind6_factor = btConfig::get_double_or(163, 1.0);
    weighted_table_t kept;
    double total = 0.0;
    for (const info::drop_candidate_t& c : candidates.entries) {
        const std::optional<info::unitinf_t> row = info::unit_row(c.id);
        if (!row || !(row->item_flags2() & 0x08))
            continue;
        kept.push_back({c.weight, c.id});
        total += row->type() == 6 ? c.weight * kind6_factor : c.weight;
    }
    // No candidate kept: nothing to drop.
    if (kept.empty())
        return;
    Xorshift::shuffle31(kept.begin(), kept.end(), stream);
    const int32_t* picked = pick_weighted_ref(stream, kept, total);
    if (!picked)
        return;
    const std::optional<info::unitinf_t> row = info::unit_row(*picked);
    if (row)
        drop_defeat_item(defeated, complete_item(state, *row), 4, on_item_drop);
}

// Experience for one unit's level record, under its cap: a level past the cap starts at the cap's level.
info::level_result_t add_capped_exp(unit::unit_t& unit, int32_t share, int32_t cap) {
    const info::level_result_t result = unit.add_exp(share);
    if (result.kind == 0)
        return result;
    data::level_t* record = nullptr;
    if (unit.ally_flags() & 0x01)
        record = &data::sections().pc.edit();
    else if (auto* valet = dynamic_cast<unit::valet_unit_t*>(&unit))
        if (data::valet_t* v = data::find_valet(valet->valet_id))
            record = &v->level;
    if (record && record->level >= cap) {
        record->experience = info::exp_for_level(record->level);
        record->best = std::max(record->best, record->level);
    }
    return result;
}

unit::valet_unit_t* valet_on_floor(battle_state_t& state, int32_t valet_id) {
    for (auto& [id, unit] : state.units) {
        auto* valet = dynamic_cast<unit::valet_unit_t*>(unit.get());
        if (valet && valet->valet_id == valet_id)
            return valet;
    }
    return nullptr;
}

} // namespace

stratum::grid_point area_center_point(const unit::unit_t& unit) {
    return stratum::to_grid_point(stratum::cell_center(unit.area));
}

double defeat_exp_value(const unit::unit_t& defeated) {
    const battle_state_t* state = defeated.state;
    if (!state || !state->difficulty.data())
        return 0.0;
    const info::difficultyinf_t& difficulty = state->difficulty;
    if (difficulty.flags() & 0x40)
        return 0.0;
    const bool special = (defeated.enemy_flags() & 0x02) != 0;
    const int32_t floor = state->stage_record ? (*state->stage_record)[2] : 0;
    const int32_t standard = info::step_value_for(floor, difficulty.step_table(special ? 1 : 0), 0);
    const int64_t d = int64_t(defeated.level()) - standard;
    if (!defeated.row)
        return 0.0;
    const info::unitinf_t row(defeated.row);
    const double base = row.f32(exp_base_offset);
    const int8_t halving = row.i8(halving_offset);
    if (std::isnan(base))
        return 0.0;
    double v;
    if (d > 1) {
        // An empty level table adds nothing rather than reading before its first row.
        info::level_table_t& table = info::level_table();
        const size_t n = table.size();
        double t = 0.0;
        if (n > 0)
            t = table.begin()[std::min<int64_t>(d, int64_t(n) - 1)].difference_value();
        v = std::ceil(double(d) * base * 0.04 + base + t);
    } else {
        v = std::fabs(base) + 1.0;
    }
    if (halving > 0)
        v = v / std::ldexp(1.0, halving);
    if (base < 0)
        v = -v;
    v = std::floor(std::max(v, 1.0));
    if (v > 0) {
        const int32_t slot = stage_kind_slot(state->floor_row());
        if (slot == 1 || slot == 2)
            v *= btConfig::get_double_or(165, 1.0);
        else if (slot == 3)
            v *= btConfig::get_double_or(166, 1.0);
    }
    return v;
}

void award_experience(battle_state_t& state, unit::unit_t* cause, unit::unit_t& defeated,
                      const decltype(defeat_callbacks_t::on_exp)& on_exp,
                      const decltype(defeat_callbacks_t::on_level)& on_level, double experience) {
    const double rate = state.difficulty.data() ? state.difficulty.factor(2) : 1.0;
    const double e = experience * rate;
    if (!(e > 0.0))
        return;
    auto share_of = [e](double factor) -> int32_t {
        const double v = factor * e;
        if (!(v > 0.0))
            return 0;
        return int32_t(std::clamp(std::trunc(v), 1.0, 2147483647.0));
    };
    int32_t player_share, valet_share, reserve_share;
    if (defeated.enemy_flags() & 0x06) {
        player_share = valet_share = reserve_share = int32_t(std::clamp(std::trunc(e), 1.0, 2147483647.0));
    } else {
        const uint8_t ally = cause ? cause->ally_flags() : 0;
        player_share = share_of(btConfig::get_double_or((ally & 0x01) ? 21 : 22, 0.5));
        valet_share = share_of(btConfig::get_double_or((ally & 0x02) ? 21 : 23, 0.5));
        reserve_share = share_of(btConfig::get_double_or(24, 0.5));
    }
    bool first = true;

    if (std::shared_ptr<unit::player_unit_t> player = state.player(); player && player->life() >= 1.0) {
        on_exp(*player, defeated, player_share);
        const int32_t cap = player->level_cap();
        const int32_t before = player->level();
        if (before < cap) {
            const info::level_result_t result = add_capped_exp(*player, player_share, cap);
            if (result.kind != 0) {
                on_level(*player, defeated, result, before, first);
                first = false;
            }
        }
    }

    // The roster is walked by id; a valet's change may create nothing, so the map stays as it is.
    std::vector<int32_t> ids;
    for (const auto& [id, record] : data::dvalet())
        if (record.transient == 0)
            ids.push_back(id);
    for (int32_t id : ids) {
        unit::valet_unit_t* valet = valet_on_floor(state, id);
        if (valet && valet->life() >= 1.0) {
            on_exp(*valet, defeated, valet_share);
            const int32_t cap = data::max_level();
            const int32_t before = valet->level();
            if (before < cap) {
                const info::level_result_t result = add_capped_exp(*valet, valet_share, cap);
                if (result.kind != 0) {
                    on_level(*valet, defeated, result, before, first);
                    first = false;
                }
            }
            continue;
        }
        data::valet_t* record = data::find_valet(id);
        if (!record)
            continue;
        const int64_t cur = record->level.experience;
        const int64_t best = data::best_exp_of(record->unit != 0 ? record->unit : id);
        const int64_t amount = std::max<int64_t>(1, std::min(cur + valet_share, best + reserve_share) - cur);
        const data::level_t before = record->level;
        record->add_exp(int32_t(std::min<int64_t>(amount, INT32_MAX)));
        if (record->level.level >= data::max_level()) {
            record->level.experience = info::exp_for_level(record->level.level);
            record->level.best = std::max(record->level.best, record->level.level);
        }
        if (!(record->level == before))
            first = false;
    }
}

void award_youriki(battle_state_t& state, unit::unit_t& defeated, bool roll_flag,
                   const decltype(defeat_callbacks_t::on_youriki)& on_youriki) {
    const bool special = (defeated.enemy_flags() & 0x02) != 0;
    if (!special && data::sections().avalet.get().empty())
        return;
    std::vector<int32_t> races;
    if (special) {
        for (const auto& [id, record] : data::dvalet()) {
            const std::optional<info::unitinf_t> row = info::unit_row(id);
            if (!row || !(row->unit_flags() & 0x04))
                races.push_back(id);
        }
    } else {
        unit::tally_living(state.object_registry,
                           [&races](unit::unit_t&, int32_t row_id) { races.push_back(row_id); });
    }
    const int32_t rounds = btConfig::get_int_or(196, 1);
    for (int32_t race : races) {
        int64_t sum = 0;
        for (int32_t k = 0; k < rounds; ++k) {
            const int32_t r = youriki_drop(state, race, defeated, roll_flag);
            if (r == 0)
                continue;
            if (const std::optional<info::floorinf_t> floor = trap_floor_row(state)) {
                const int8_t v = floor->i8(r == 2 ? 85 : 84);
                if (v > 0)
                    sum += v;
            } else {
                sum += 1;
            }
        }
        if (sum < 1)
            continue;
        const int32_t amount = int32_t(std::min<int64_t>(sum, INT32_MAX));
        on_youriki(race, defeated, amount);
        if (race != 0) {
            const int32_t old = data::valet_youriki(race);
            data::set_valet_youriki(race, old, int32_t(std::min<int64_t>(int64_t(old) + amount, INT32_MAX)));
        }
    }
}

void award_pool(unit::unit_t& defeated, const decltype(defeat_callbacks_t::on_pool)& on_pool) {
    auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&defeated);
    const int64_t carried = enemy ? enemy->take_whole_amount() : 0;
    if (carried <= 0)
        return;
    const int64_t cur = std::max(0, data::ivalue_at(3));
    const int64_t next = std::min<int64_t>(cur + carried, btConfig::get_int_or(9, 99999999));
    if (next - cur <= 0)
        return;
    data::set_ivalue(3, int32_t(next));
    on_pool(defeated, int32_t(next - cur));
}

void drop_held_items(unit::unit_t& defeated, const decltype(defeat_callbacks_t::on_item_drop)& on_item_drop) {
    for (const data::item_t& item : take_held_items(defeated))
        drop_defeat_item(defeated, item, 5, on_item_drop);
}

made_lower_t place_defeat_item(unit::unit_t& defeated, const data::item_t& item, int32_t drop_kind,
                               const std::shared_ptr<const void>& hold) {
    if (item.id == 0 || !defeated.state)
        return {};
    battle_state_t& state = *defeated.state;
    const std::optional<info::unitinf_t> row = info::unit_row(item.id);
    if (!row)
        return {};
    entry_test_t test;
    test.row_id = item.id;
    test.mode = row->type();
    test.size = 1;
    const free_cell_t found = best_spiral_cell(state, defeated.area.low, defeated.dir, test, 0, nullptr);
    const stratum::grid_point cell = found.found ? stratum::grid_point{found.x, found.y} : defeated.area.low;
    return state.makers().add_item(*row, cell, drop_kind, item, hold);
}

bool drop_defeat_item(unit::unit_t& defeated, const data::item_t& item, int32_t drop_kind,
                      const decltype(defeat_callbacks_t::on_item_drop)& on_item_drop) {
    auto token = std::make_shared<int32_t>(0);
    made_lower_t made = place_defeat_item(defeated, item, drop_kind, token);
    if (!made.object)
        return false;
    std::shared_ptr<driver::has_push_t> push = made.command;
    on_item_drop(defeated, made.object, push, std::move(token));
    return true;
}

void apply_defeat_conditions(unit::unit_t& defeated, battle_state_t& state,
                             const decltype(defeat_callbacks_t::on_conditions)& on_conditions) {
    if (!defeated.has_passive(125))
        return;
    struct collected_t {
        std::vector<const info::conditioninf_t*> rows;
        std::vector<int32_t> result_ids;
    };
    std::map<int32_t, collected_t> collected;
    std::deque<info::conditioninf_t> rows_kept;
    defeated.any_passive_if(125, [&](const uint8_t* passive) {
        const info::passiveinf_t p(passive);
        const int32_t condition_id = p.i32(20);
        const int32_t data_id = p.i32(24);
        const std::optional<info::conditioninf_t> condition = info::condition_row(condition_id);
        if (!condition)
            return false;
        for (auto& [id, unit] : state.units) {
            if (!unit || unit->row_id() != data_id)
                continue;
            const condition_resolution_t resolved = defeat_condition_resolution(unit, passive);
            if (!resolved.given)
                continue;
            rows_kept.push_back(*condition);
            collected_t& entry = collected[id];
            // What the unit held before this defeat gave it anything, so that a second gift does not read
            // the first as held already.
            if (entry.rows.empty())
                entry.result_ids = resolved.ids;
            entry.rows.push_back(&rows_kept.back());
        }
        return false;
    });
    for (auto& [id, entry] : collected) {
        auto found = state.units.find(id);
        if (found == state.units.end() || !found->second)
            continue;
        // Rows compare by the place they are read from: one row of the table per condition id.
        std::sort(entry.rows.begin(), entry.rows.end(),
                  [](const info::conditioninf_t* a, const info::conditioninf_t* b) {
                      return a->data() < b->data();
                  });
        entry.rows.erase(std::unique(entry.rows.begin(), entry.rows.end(),
                                     [](const info::conditioninf_t* a, const info::conditioninf_t* b) {
                                         return a->data() == b->data();
                                     }),
                         entry.rows.end());
        std::vector<int32_t> current;
        found->second->copy_conditions(current);
        std::sort(current.begin(), current.end());
        on_conditions(defeated, *found->second, entry.rows, entry.result_ids, current);
    }
}

void process_defeat(unit::unit_t* cause, unit::unit_t& defeated, const uint8_t* record, int32_t defeat_kind,
                    const defeat_callbacks_t& callbacks) {
    battle_state_t* state = defeated.state;
    const bool dark = defeated.has_passive(131);
    defeated.refresh_view();
    if (dark)
        callbacks.on_dark_end();
    if (!state)
        return;
    if (defeat_row_byte(defeated, 70) & 0x02) {
        cached_kind_drop(*state, defeated, defeat_kind, callbacks.on_item_drop);
        return;
    }
    const uint8_t enemy = defeated.enemy_flags();
    const uint8_t ally = defeated.ally_flags();
    if ((enemy & 0x02) || ((uint32_t(stage_kind(*state)) >> 16) & 0xFF) == 5) {
        const stratum::grid_point centre = area_center_point(defeated);
        data::set_ivalue(19, centre.x - 2);
        data::set_ivalue(20, centre.y - 2);
        data::set_ivalue(21, defeated.dir);
    }
    if (defeat_kind != 6) {
        if (!(enemy & 0x02)) {
            state->general.defeat = true;
            data::sections().kill.edit().insert(defeated.row_id());
        }
        if (defeat_kind < 3) {
            double e = defeat_exp_value(defeated);
            if (e > 0.0) {
                double factor = 1.0;
                if (std::shared_ptr<unit::player_unit_t> player = state->player())
                    for (double v : player->passive_values(15))
                        factor += v;
                factor += unit::experience_bonus(state->object_registry);
                e *= factor;
            }
            award_experience(*state, cause, defeated, callbacks.on_exp, callbacks.on_level, e);
            if (cause && cause->ally_flags())
                award_youriki(*state, defeated, false, callbacks.on_youriki);
            award_pool(defeated, callbacks.on_pool);
        }
        if ((!record || !(record[82] & 0x01)) && enemy && (!cause || cause->ally_flags()) &&
            !(defeat_row_byte(defeated, 69) & 0x40) && !(defeat_row_byte(defeated, 70) & 0x02)) {
            int32_t kind = 0;
            if ((enemy & 0x04) || (ally & 0x0C))
                kind = 1;
            else if (first_family_defeat(*state, state->lyriki, defeated))
                kind = 2;
            const int32_t amount = scaled_config_amount(*state, 48 + kind);
            if (amount != 0)
                callbacks.on_dp(amount);
        }
        drop_held_items(defeated, callbacks.on_item_drop);
        auto* npc = dynamic_cast<unit::npc_unit_t*>(&defeated);
        const bool no_drop = npc && npc->get_ai()->no_drop();
        if (!no_drop) {
            if ((enemy & 0x05) || (ally & 0x0C)) {
                const bool boss = (enemy & 0x04) || (ally & 0x0C);
                std::shared_ptr<unit::player_unit_t> player = state->player();
                const int32_t cell = defeat_cell_of(area_center_point(player ? *player : defeated));
                data::dung2_t& pending = data::dung2();
                if (const int32_t text = kotodama_drop(*state, defeated.row_id(), boss)) {
                    pending.pairs.emplace_back(text, uint32_t(cell));
                } else if (const int32_t k = youkon_drop(*state, boss, false)) {
                    const int32_t m = drop_level(*state, k);
                    for (int32_t i = 0; i < m; ++i)
                        pending.queue.push_back(cell);
                }
            }
            if (!(defeat_row_byte(defeated, 73) & 0x40)) {
                drop_held_items(defeated, callbacks.on_item_drop);
                if ((enemy & 0x04) && state->difficulty.data()) {
                    // The boss drop chance of the floor's stage kind (4 floats from byte 172).
                    const size_t at = 172 + 4 * size_t(stage_kind_slot(state->floor_row()));
                    if (Xorshift::bernoulli(state->rng_item, double(state->difficulty.f32(at)))) {
                        const int32_t id = data::pick_weighted_entry(true, state->rng_item);
                        if (const std::optional<info::unitinf_t> row = info::unit_row(id))
                            drop_defeat_item(defeated, complete_item(*state, *row), 4,
                                             callbacks.on_item_drop);
                    }
                }
            }
        }
    }
    apply_defeat_conditions(defeated, *state, callbacks.on_conditions);
}

void run_action_rewards(act::action_t& action, unit::unit_t* cause, unit::unit_t& defeated,
                        int32_t defeat_kind, const reward_callbacks_t& callbacks) {
    battle_state_t* state = defeated.state;
    if (!state || (defeat_row_byte(defeated, 70) & 0x02))
        return;
    state->general.defeat = true;
    if (defeat_kind >= 2) {
        const double e = defeat_exp_value(defeated) * btConfig::get_double_or(25, 1.0);
        if (e > 0.0)
            award_experience(*state, cause, defeated, callbacks.on_exp, callbacks.on_level, e);
        if (defeated.enemy_flags() && !data::sections().avalet.get().empty()) {
            const int32_t amount = scaled_config_amount(*state, 51);
            if (amount > 0)
                show_dp_gain(action, amount);
        }
    }
    if (cause && cause->ally_flags()) {
        const uint8_t enemy = defeated.enemy_flags();
        const bool boss = (enemy & 0x04) || (defeated.ally_flags() & 0x0C);
        if (const int32_t k = youkon_drop(*state, boss, true)) {
            const int32_t m = drop_level(*state, k);
            std::shared_ptr<unit::player_unit_t> player = state->player();
            const int32_t cell = defeat_cell_of(area_center_point(player ? *player : defeated));
            for (int32_t i = 0; i < m; ++i)
                data::dung2().queue.push_back(cell);
        }
        award_youriki(*state, defeated, true, callbacks.on_youriki);
        award_pool(defeated, callbacks.on_pool);
    }
    // These settle at once: nothing holds them back.
    for (const data::item_t& item : take_held_items(defeated))
        if (made_lower_t made = place_defeat_item(defeated, item, 5, nullptr); made.object)
            present_sinking(*state, made.command, *made.object, 0.25);
}

} // namespace quillon::battle::logic
