#include "battle/logic/fighter_values.h"

#include "battle/act/unit_records.h"
#include "battle/interface/gauge_change.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/battle_state.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/MasterRows.h"
#include "qlib/IntegerConversion.h"

namespace quillon::battle::logic {

namespace {

std::shared_ptr<unit::player_unit_t> battle_player(const fighter_t& fighter) {
    return fighter.unit_ptr && fighter.unit_ptr->state ? fighter.unit_ptr->state->player() : nullptr;
}

double own_value(const fighter_t& self, int32_t code, double def) {
    const unit::unit_t* u = self.unit_ptr;
    switch (code) {
    case 1:
    case 2:
    case 3:
    case 4:
        return effective_stat(self, size_t(code - 1));
    case 5:
        return u ? u->computed_max_life() : def;
    case 6:
        return self.max_life;
    case 10:
        return self.clamp_life();
    case 28:
        return u ? double(u->level()) : def;
    default:
        break;
    }
    const std::shared_ptr<unit::player_unit_t> player = battle_player(self);
    if (!player)
        return 0.0;
    switch (code) {
    case 7:
        return double(player->mp_max());
    case 8:
        return double(player->tp_limit());
    case 9:
        return double(player->dp_max());
    case 11:
        return double(player->mp());
    case 12:
        return double(player->tp());
    case 13:
        return double(player->stored_dp());
    default:
        return def;
    }
}

} // namespace

double fighter_value(const fighter_t& self, const fighter_t* other, int32_t code, double def) {
    if (code < 1 || code > 28 || code == 27)
        return def;
    if (code >= 14 && code <= 26)
        return other ? own_value(*other, code - 13, def) : def;
    return own_value(self, code, def);
}

bool set_gauge(fighter_t& fighter, int32_t code, double value) {
    unit::unit_t* u = fighter.unit_ptr;
    if (!u)
        return false;
    auto* player = dynamic_cast<unit::player_unit_t*>(u);
    switch (code) {
    case gauge_life:
        if (u->set_life_capped(value, false, fighter.max_life))
            fighter.max_life = u->max_life();
        return true;
    case gauge_mp:
        if (player)
            player->set_mp(truncate_to_int32(value));
        return false;
    case gauge_tp:
        if (player) {
            player->set_tp(truncate_to_int32(value));
        } else if (u->ally_flags() & 0x02) {
            if (const std::shared_ptr<unit::player_unit_t> owner = battle_player(fighter))
                owner->set_tp(truncate_to_int32(value));
        }
        return false;
    case gauge_dp:
        if (player)
            player->set_dp(float(value));
        return false;
    default:
        return false;
    }
}

double gauge_maximum(const fighter_t& self, const fighter_t& other, int32_t code, int32_t selector,
                     double def) {
    if (code != 27)
        return fighter_value(self, &other, code, def);
    if (selector == gauge_life)
        return other.max_life;
    const auto* player = dynamic_cast<const unit::player_unit_t*>(other.unit_ptr);
    if (!player)
        return def;
    switch (selector) {
    case gauge_mp:
        return double(player->mp_max());
    case gauge_tp:
        return double(player->tp_limit());
    case gauge_dp:
        return double(player->dp_max());
    default:
        return def;
    }
}

void record_gauge_change(act::unit_t& record, const fighter_t& fighter, int32_t code, double new_value,
                         double change, bool spared, double old_value) {
    if (code == gauge_life) {
        if (!record.hp_change) {
            record.hp_change = std::make_shared<Interface::gauge_change_t>();
            record.hp_change->from = old_value;
        }
        Interface::gauge_change_t& life = *record.hp_change;
        life.to = new_value;
        life.delta += change;
        life.max = fighter.max_life;
        life.pinch = fighter.unit_ptr && fighter.unit_ptr->is_in_pinch();
        if (new_value < 1.0)
            record.fate = 1;
        if (spared)
            life.spared = true;
        return;
    }
    if (code < gauge_mp || code > gauge_dp || !dynamic_cast<act::subject_t*>(&record))
        return;
    if (!record.gauges)
        record.gauges = std::make_shared<act::gauge_record_t>();
    act::gauge_record_t::group_t& group = record.gauges->groups[size_t(code - gauge_mp)];
    if (group.first_old == INT32_MIN)
        group.first_old = truncate_to_int32(old_value);
    group.newest = truncate_to_int32(new_value);
    const std::shared_ptr<unit::player_unit_t> player = battle_player(fighter);
    group.maximum = !player            ? 0
                    : code == gauge_mp ? player->mp_max()
                    : code == gauge_tp ? player->tp_limit()
                                       : truncate_to_int32(double(player->dp_max()));
    group.change = int32_t(uint32_t(group.change) + uint32_t(truncate_to_int32(change)));
}

bool passive_source_t::has(int32_t kind) const {
    if (map_)
        return data::contains(*map_, kind);
    return unit_ && unit_->has_passive(kind);
}

data::passive_totals_t passive_source_t::totals(int32_t kind) const {
    if (map_)
        return data::totals_of(*map_, kind);
    return unit_ ? unit_->collect_passives(kind) : data::passive_totals_t{};
}

bool passive_source_t::any(int32_t kind, const data::passive_predicate_t& accept) const {
    if (map_)
        return data::any_if(*map_, kind, accept);
    return unit_ &&
           unit_->any_passive_if(kind, [&](const uint8_t* row) { return accept(info::passiveinf_t(row)); });
}

} // namespace quillon::battle::logic
