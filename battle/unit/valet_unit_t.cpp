#include "battle/unit/valet_unit_t.h"

#include "battle/unit/controllers.h"
#include "battle/stratum/grid_distance.h"
#include "battle/state/btGlobals.h"
#include "battle/state/battle_state.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/Valets.h"
#include "qlib/btConfig.h"
#include "qlib/qdlTaggedWriter.h"

#include <algorithm>
#include <cfloat>

namespace quillon::battle::unit {

namespace {

const data::condition_map_t& valet_unit_t_no_conditions() {
    static const data::condition_map_t none;
    return none;
}

// The per-valet state of the status record, or null.
data::valet_state_t* find_state(int32_t valet) {
    data::status_section_t* status = data::status_if_present();
    if (!status)
        return nullptr;
    auto& states = status->get().valet_states;
    auto it = states.find(valet);
    return it == states.end() ? nullptr : &it->second;
}

// The state for a change: created when missing; the status record and the state marked changed.
data::valet_state_value_t& state_for_change(int32_t valet) {
    return data::status().edit().valet_state(valet).edit();
}

} // namespace

valet_unit_t::valet_unit_t(const unit_init_t& init, const valet_saved_t& saved) : npc_unit_t(init) {
    class_ = unit_class_t::valet;
    valet_id = origin_row_id();
    valet_key = saved.valet_key;
    order_key = saved.order_key;
    panel_flag = saved.panel_flag;
    row_flag_73 = origin_row && (origin_row[73] & 0x04);

    ++battle_globals().valet_change_counter;
    data::status_t& status = data::status().edit();
    data::valet_state_value_t* state = nullptr;
    if (auto it = status.valet_states.find(valet_id); it != status.valet_states.end()) {
        state = &it->second.edit();
        state->hp = std::max(1.0, state->hp); // a restored valet never starts down
    } else {
        if (data::valet_t* record = data::find_valet(valet_id))
            record->normalise(0);
        state = &status.valet_state(valet_id).edit();
        state->hp = DBL_MAX;
    }
    state->extra = valet_key;

    first_refresh = true;
    data::avalet_lookup(valet_id, true);

    bind_from_stored_conditions(0x08);
    start_presence();
}

valet_unit_t::~valet_unit_t() {
    settle();
    ++battle_globals().valet_change_counter;
}

void valet_unit_t::settle() {
    // A valet that went down leaves the party; a valet of another game (no state of its own in the one now
    // held) is left alone.
    if (valet_id != 0 && find_state(valet_id) && life() < 1.0)
        data::avalet_lookup(valet_id, false);
}

void valet_unit_t::save(data::tagged_writer_t& writer) const {
    unit_t::save(writer);
    writer.put_string("valet");
    data::tagged_writer_t v = writer.begin_child(data::tagged_writer_t::array);
    v.write_uint(order_key);
    v.write_bool(panel_flag);
    v.write_int(valet_key);
}

void valet_unit_t::refresh_view() {
    if (first_refresh) {
        first_refresh = false;
        was_down = life() < 1.0;
    }
    data::remove_conditions_of_source(conditions_mutable(), 0x24000012);
    if (life() < 1.0 && valet_id != 0)
        data::avalet_lookup(valet_id, false);
    if (data::valet_hp_of(valet_id) < 1.0)
        state_for_change(valet_id).hp = DBL_MAX;
    unit_t::refresh_view();
}

// ---- levels ----

const data::level_t& valet_unit_t::stored_record() const {
    static const data::level_t fallback(1, 1, 0);
    const data::valet_t* record = data::peek_valet(valet_id);
    return record ? record->level : fallback;
}

int32_t valet_unit_t::level() const {
    return stored_record().level;
}

int32_t valet_unit_t::highest_level() const {
    return stored_record().best;
}

int32_t valet_unit_t::level_cap() const {
    return data::max_level();
}

info::level_result_t valet_unit_t::set_level(int32_t n) {
    data::valet_t* record = data::find_valet(valet_id);
    if (!record)
        return {};
    const info::level_result_t result = record->set_level(n, n < record->level.level ? 1 : 0);
    if (result.kind == info::level_result::new_best)
        invalidate_caches();
    return result;
}

info::level_result_t valet_unit_t::add_exp(int32_t delta) {
    if (delta == 0)
        return {};
    data::valet_t* record = data::find_valet(valet_id);
    if (!record)
        return {};
    const info::level_result_t result = record->add_exp(delta);
    if (result.kind == info::level_result::new_best)
        invalidate_caches();
    if (delta > 0)
        data::record_unit_best(*record);
    return result;
}

void valet_unit_t::normalize_exp(bool reset) {
    if (data::valet_t* record = data::find_valet(valet_id))
        record->normalise(reset ? 1 : 0);
}

// ---- life ----

double valet_unit_t::life() const {
    if (was_down)
        return 0.0;
    const data::valet_state_t* state = find_state(valet_id);
    if (!state)
        return 0.0;
    const double hp = const_cast<data::valet_state_t*>(state)->get().hp;
    // The state keeps the largest double as its "full" mark (a new valet, a valet stored full again, the
    // game's own full-life rule), so that the mark follows a later rise of the maximum. Read as a number it
    // is the valet's maximum life: the gauge, the summon's orders and any sum over lives see a real value.
    if (hp >= DBL_MAX)
        return max_life();
    return hp < 0.0 ? 0.0 : hp;
}

bool valet_unit_t::set_life_capped(double value, bool limit, double maximum) {
    (void)limit, (void)maximum;
    set_life(value);
    return false;
}

bool valet_unit_t::set_life(double value, bool limit) {
    (void)limit;
    set_life(value);
    return false;
}

void valet_unit_t::set_life(double value) {
    const bool down_before = life() < 1.0;
    data::valet_state_value_t& kept = state_for_change(valet_id);
    double stored = value == 0.0 ? DBL_MIN : value;
    if (state && state->keeps_life() && !(std::max(stored, 0.0) >= 1.0))
        stored = 1.0;
    kept.hp = stored;
    if ((life() < 1.0) != down_before)
        ++battle_globals().valet_change_counter;
}

bool valet_unit_t::bind_data(const uint8_t* new_row, bool new_inactive, bool extra, int32_t extra2) {
    const bool changed = ((type & 0x08) != 0) != new_inactive;
    if (changed) {
        type = new_inactive ? (type | 0x08) : (type & ~0x08u);
        invalidate_caches();
    }
    const bool based = unit_t::bind_data(new_row, new_inactive, extra, extra2);
    return based || changed;
}

const data::passive_map_t& valet_unit_t::skills() const {
    if (!skill_table_) {
        if (!row) {
            static const data::passive_map_t none;
            return none;
        }
        skill_table_ = data::valet_passives_cached(skill_cache_, info::unitinf_t(row), {}, special_form());
    }
    return *skill_table_;
}

data::condition_map_t& valet_unit_t::conditions_mutable() {
    return state_for_change(valet_id).conditions;
}

const data::condition_map_t& valet_unit_t::conditions() const {
    data::valet_state_t* state = find_state(valet_id);
    return state ? state->get().conditions : valet_unit_t_no_conditions();
}

void valet_unit_t::invalidate_caches() {
    skill_table_.reset();
    skill_cache_.reset();
    speed_cache = 0;
    unit_t::invalidate_caches();
}

int32_t valet_unit_t::valet_rank() const {
    const data::int_map_t& ranks = data::sections().ryriki.get();
    auto it = ranks.find(origin_row_id());
    return it == ranks.end() ? 0 : it->second;
}

// ---- presence ----

int32_t valet_unit_t::presence_decision(bool force) {
    return decide_presence(force, [this] {
        auto near = [this](const unit_t& other) {
            return other.life() >= 1.0 && stratum::rect_distance(area, other.area) - 1 <= 3;
        };
        if (std::shared_ptr<unit_t> last = contact_unit.lock())
            if (near(*last))
                return true;
        if (!state)
            return false;
        for (const auto& [key, other] : state->units) {
            (void)key;
            if (!other || (other->type & 0xFF) != 0 || (other->row && (other->row[70] & 0x02)))
                continue;
            if (near(*other)) {
                contact_unit = other;
                return true;
            }
        }
        return false;
    });
}

double valet_unit_t::passive_91_value() const {
    if (!tracked)
        return 0.0;
    if (state)
        if (std::shared_ptr<player_unit_t> player = state->player())
            if (player->has_passive(29))
                return 0.0;
    float sum = 0.0f;
    any_passive_if(91, [&sum](const uint8_t* row) {
        sum += float(info::passiveinf_t(row).target());
        return false;
    });
    return double(sum);
}

// ---- the chain ----

void valet_unit_t::register_in_chain() {
    if (state)
        state->register_object(shared_object());
}

std::shared_ptr<unit_t> valet_unit_t::chain_owner_of(int32_t key) {
    (void)key;
    return member_after(*this);
}

} // namespace quillon::battle::unit
