#include "battle/unit/enemy_unit_t.h"

#include "battle/state/battle_state.h"
#include "battle/stratum/grid_distance.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/saved_values.h"
#include "data/MasterTables.h"
#include "data/UnitStats.h"
#include "qlib/btConfig.h"
#include "qlib/log.h"
#include "qlib/qdlDeserialize.h"
#include "qlib/qdlTaggedWriter.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quillon::battle::unit {

namespace {

using data::tagged_value_t;

bool enemy_unit_t_is_number(const tagged_value_t& v) {
    return saved_is_integer(v) || saved_tag(v) == data::tag_real;
}

// Equipment (kinds 7 to 9) as an unowned piece, anything else as a stack of 1.
data::item_t fresh_item(int32_t id) {
    return data::item_ref_t(data::item_row_of(id), 0);
}

data::level_t level_of(const enemy_state_t& s) {
    return {s.level, s.highest_level, s.exp};
}

void store_level(enemy_state_t& s, const data::level_t& l) {
    s.level = l.level;
    s.highest_level = l.best;
    s.exp = l.experience;
}

bool has_row_flag(const uint8_t* row, size_t byte, uint8_t bit) {
    return row && (row[byte] & bit);
}

} // namespace

// ---- the state record ----

enemy_state_t::enemy_state_t() {
    store_level(*this, data::level_t(1));
}

std::vector<uint8_t> encode_enemy_state(const enemy_state_t& s) {
    data::tagged_writer_t root = data::tagged_writer_t::begin_root(data::tagged_writer_t::array);
    root.write_int(s.level);
    root.write_int(s.highest_level);
    root.write_double(s.life);
    root.write_int(0);
    root.write_int(s.data_id);
    if (s.carried.empty()) {
        root.write_null();
    } else if (s.carried.size() == 1) {
        s.carried.front().write(root);
    } else {
        data::tagged_writer_t list = root.begin_child(data::tagged_writer_t::array);
        for (const data::item_t& item : s.carried)
            item.write(list);
    }
    root.write_int(s.base_level);
    if (s.takeable_set)
        root.write_int(s.takeable);
    else
        root.write_null();
    std::vector<uint8_t> bytes;
    root.finish(bytes);
    return bytes;
}

bool decode_enemy_state(const std::vector<uint8_t>& bytes, enemy_state_t& s) {
    const uint8_t* cursor = bytes.data();
    const data::tagged_document_t doc = data::deserialize(cursor, bytes.data() + bytes.size(), false);
    const tagged_value_t root = doc.root();
    if (!root.is_array())
        return false;
    const uint32_t n = root.size();
    auto at = [&](uint32_t i) { return i < n ? root.at(i) : tagged_value_t(); };
    auto int_at = [&](uint32_t i, int32_t def) { return saved_int_or(at(i), def); };

    s.level = int_at(0, 1);
    s.highest_level = int_at(1, 1);
    bool life_read = false;
    if (enemy_unit_t_is_number(at(2))) {
        const double life = at(2).as_double();
        if (std::isfinite(life)) {
            s.life = life;
            life_read = true;
        }
    }
    s.data_id = int_at(4, 0);
    const tagged_value_t carried = at(5);
    if (saved_tag(carried) == data::tag_null) {
        s.carried.clear();
    } else if (carried.is_array()) {
        s.carried.clear();
        if (carried.size() > 0 && carried.at(0).is_array()) {
            for (const tagged_value_t item : carried)
                if (item.is_array())
                    if (data::item_t read = data::read_item(item); read.id != 0)
                        s.carried.push_back(read);
        } else if (data::item_t read = data::read_item(carried); read.id != 0) {
            s.carried.push_back(read);
        }
    } else {
        // Older documents name one carried item by its id at position 3.
        const int32_t old_item = int_at(3, 0);
        if (old_item != 0 && data::item_row_of(old_item))
            s.carried.push_back(fresh_item(old_item));
    }
    s.base_level = int_at(6, s.level);
    if (saved_is_integer(at(7))) {
        s.takeable = int32_t(at(7).as_int64());
        s.takeable_set = true;
    }
    data::level_t l = level_of(s);
    l.normalize(0);
    store_level(s, l);
    return life_read;
}

int32_t effect_row_amount(const uint8_t* effect_row, int32_t level) {
    if (!effect_row || fld_detail::le_i32(effect_row + 28) != 62)
        return 0;
    data::amount_t amount;
    amount.mode = fld_detail::le_i32(effect_row + 32);
    amount.fixed = fld_detail::le_i32(effect_row + 36);
    amount.rate = info::skillinf_t(effect_row).f32(40);
    return amount.resolve(level);
}

// ---- construction ----

enemy_unit_t::enemy_unit_t(const unit_init_t& init, const enemy_init_t& enemy) : npc_unit_t(init) {
    class_ = unit_class_t::enemy;
    if (enemy.restored) {
        raw_state_ = enemy.state;
        raw_valid_ = true;
        state_ = enemy_state_t();
        const bool life_read = decode_enemy_state(raw_state_, state_);
        state_valid_ = true;
        raw_valid_ = false;
        data::level_t l = level_of(state_);
        l.normalize(0);
        store_level(state_, l);
        if (state_.data_id != 0)
            if (std::optional<info::unitinf_t> changed = info::unit_row(state_.data_id))
                bind_data(changed->data(), false, false, 0);
        if (!life_read) {
            // The default life would make the enemy unkillable and its maximum life that value.
            state_.life = computed_max_life();
            log_print("enemy of row 0x%08x restored without a life: it takes its maximum life %g",
                      uint32_t(origin_row_id()), state_.life);
        }
    } else {
        state_valid_ = true;
        stir_seeds();
        state_.base_level = enemy.level;
        data::level_t l = level_of(state_);
        l.set_level(enemy.level, 0x7FFF, 0);
        store_level(state_, l);
        state_.life = unit_t::max_life();
        const uint8_t side = uint8_t(type), hostile = uint8_t(type >> 8);
        if (!(hostile & 0x06) && !(side & 0x0C) && !has_row_flag(origin_row, 70, 0x80) &&
            !has_row_flag(row, 70, 0x02) && state) {
            if (Xorshift::bernoulli(state->rng_item, btConfig::get_double_or(127, 0.0))) {
                const int32_t* picked =
                    Xorshift::weighted_pick(state->rng_item, state->drop_candidates.data(),
                                            state->drop_candidates.size(), state->drop_total);
                if (picked && data::item_row_of(*picked))
                    state_.carried.push_back(fresh_item(*picked));
            }
        }
    }
    start_presence();
}

enemy_unit_t::~enemy_unit_t() = default;

enemy_state_t& enemy_unit_t::enemy_state() const {
    if (!state_valid_) {
        state_ = enemy_state_t();
        if (raw_valid_)
            decode_enemy_state(raw_state_, state_);
        state_valid_ = true;
    }
    return state_;
}

void enemy_unit_t::save(data::tagged_writer_t& writer) const {
    unit_t::save(writer);
    if (!raw_valid_) {
        raw_state_ = encode_enemy_state(enemy_state());
        raw_valid_ = true;
    }
    writer.put_string("npc");
    writer.put_binary(raw_state_.data(), raw_state_.data() + raw_state_.size());
}

// ---- unit operations ----

bool enemy_unit_t::is_present() const {
    if (!(type & 0x01) && area.low.x < 0)
        return false;
    return !is_hidden();
}

int32_t enemy_unit_t::level() const {
    return enemy_state().level;
}

int32_t enemy_unit_t::highest_level() const {
    return enemy_state().highest_level;
}

info::level_result_t enemy_unit_t::set_level(int32_t n) {
    enemy_state_t& s = enemy_state();
    if (n == s.level)
        return {};
    const int32_t old_level = s.level;
    data::level_t l = level_of(s);
    const info::level_result_t result = l.set_level(n, 0x7FFF, n < old_level ? 1 : 0);
    store_level(s, l);
    s.base_level += s.level - old_level;
    changed();
    if (result.kind == info::level_result::new_best)
        invalidate_caches();
    return result;
}

double enemy_unit_t::life() const {
    return enemy_state().life;
}

double enemy_unit_t::max_life() const {
    if (has_row_flag(row, 70, 0x02))
        return has_row_flag(row, 69, 0x40) ? 1.0 : unit_t::max_life();
    return std::max(unit_t::max_life(), enemy_state().life);
}

double enemy_unit_t::computed_max_life() const {
    return has_row_flag(row, 69, 0x40) ? 1.0 : unit_t::max_life();
}

bool enemy_unit_t::set_life_capped(double value, bool limit, double maximum) {
    enemy_state_t& s = enemy_state();
    if (value >= 99999.0)
        value = maximum;
    changed();
    if (limit && value > s.life && !has_row_flag(row, 69, 0x40)) {
        s.life = std::min(maximum, value);
        return false;
    }
    s.life = value;
    return value > maximum;
}

bool enemy_unit_t::set_life(double value, bool limit) {
    return set_life_capped(value, limit, max_life());
}

bool enemy_unit_t::is_in_pinch() const {
    if (type & 0x02)
        return unit_t::is_in_pinch();
    const double l = life();
    if (l < 1.0)
        return true;
    const double m = std::max(1.0, max_life());
    const double ratio = life_up_to(m) / m;
    const double lo = btConfig::get_double_or(28, 0.1), hi = btConfig::get_double_or(29, 0.4);
    double t = lo;
    if (lo != hi)
        t = std::clamp(lo + double(level() - 1) / 99.0 * (hi - lo), std::min(lo, hi), std::max(lo, hi));
    return t >= ratio;
}

bool enemy_unit_t::bind_data(const uint8_t* new_row, bool new_inactive, bool extra, int32_t extra2) {
    const bool based = unit_t::bind_data(new_row, new_inactive, extra, extra2);
    if (((type & 0x04) != 0) != new_inactive) {
        type = new_inactive ? (type | 0x04) : (type & ~0x04u);
        invalidate_caches();
    } else if (!based) {
        return false;
    }
    const int32_t current = row_id();
    enemy_state().data_id = origin_row_id() == current ? 0 : current;
    changed();
    return true;
}

bool enemy_unit_t::row_flag_2() const {
    return unit_t::row_flag_2() || has_condition(0x24000019);
}

bool enemy_unit_t::row_flag_2_unless_40() const {
    return unit_t::row_flag_2_unless_40() || has_condition(0x24000019);
}

const data::passive_map_t& enemy_unit_t::skills() const {
    if (!skill_table_) {
        if (!row) {
            static const data::passive_map_t none;
            return none;
        }
        const uint8_t side = uint8_t(type), hostile = uint8_t(type >> 8);
        data::passive_map_ptr cache;
        skill_table_ =
            data::unit_passives_cached(cache, info::unitinf_t(row), {}, (hostile & 0x04) || (side & 0x0C));
    }
    return *skill_table_;
}

data::condition_map_t& enemy_unit_t::conditions_mutable() {
    changed();
    return enemy_state().conditions;
}

const data::condition_map_t& enemy_unit_t::conditions() const {
    return enemy_state().conditions;
}

void enemy_unit_t::invalidate_caches() {
    skill_table_.reset();
    speed_cache = 0;
    unit_t::invalidate_caches();
}

int32_t enemy_unit_t::presence_decision(bool force) {
    return decide_presence(force, [this] {
        if (!state)
            return false;
        std::shared_ptr<player_unit_t> player = state->player();
        if (!player || player->life() < 1.0)
            return false;
        const int32_t d = stratum::rect_distance(area, player->area) - 1;
        return d <= 5 && d <= btConfig::get_int_or(83, 3);
    });
}

void enemy_unit_t::stir_seeds() {
    if (!((type >> 8) & 0x02))
        return;
    stir_engine(seeds, state);
    std::shared_ptr<logic::ai_t> record = get_ai();
    for (Xorshift::xorshift_t<64>& stream : record->streams)
        stir_engine(stream, state);
    if (record->own_generator)
        stir_engine(*record->own_generator, state);
}

// ---- carried items and the takeable amount ----

void enemy_unit_t::push_carried_item(const data::item_t& item) {
    if (item.id == 0)
        return;
    data::item_t copy = item;
    if (copy.is_unique())
        copy.owner() = 0;
    enemy_state().carried.push_front(copy);
    changed();
}

bool enemy_unit_t::any_carried_item(const std::function<bool(const data::item_t&)>& predicate) const {
    const std::deque<data::item_t>& carried = enemy_state().carried;
    return std::any_of(carried.begin(), carried.end(), predicate);
}

bool enemy_unit_t::any_carried_item_mut(const std::function<bool(data::item_t&)>& predicate) {
    changed();
    std::deque<data::item_t>& carried = enemy_state().carried;
    return std::any_of(carried.begin(), carried.end(), predicate);
}

data::item_t enemy_unit_t::take_carried_item_if(const std::function<bool(const data::item_t&)>& predicate) {
    std::deque<data::item_t>& carried = enemy_state().carried;
    auto it = std::find_if(carried.begin(), carried.end(), predicate);
    if (it == carried.end())
        return {};
    data::item_t taken = *it;
    carried.erase(it);
    changed();
    return taken;
}

std::deque<data::item_t> enemy_unit_t::take_carried_items() {
    std::deque<data::item_t> taken;
    taken.swap(enemy_state().carried);
    changed();
    return taken;
}

int32_t enemy_unit_t::takeable_amount(const uint8_t* effect_row) const {
    const enemy_state_t& s = enemy_state();
    if (s.takeable_set)
        return std::max(0, s.takeable);
    return effect_row_amount(effect_row, s.level);
}

int32_t enemy_unit_t::add_takeable_amount(int32_t n) {
    enemy_state_t& s = enemy_state();
    const int64_t before = s.takeable_set ? s.takeable : 0;
    const int64_t after = std::min<int64_t>(before + std::max(n, 0), INT32_MAX);
    if (after <= before)
        return 0;
    s.takeable = int32_t(after);
    s.takeable_set = true;
    changed();
    return int32_t(after - before);
}

int32_t enemy_unit_t::take_amount(const uint8_t* effect_row, int32_t n) {
    if (!effect_row || fld_detail::le_i32(effect_row + 28) != 62)
        return 0;
    const int32_t b = effect_row_amount(effect_row, level());
    const int32_t c = takeable_amount(effect_row);
    const int32_t left = std::max(0, c - std::min(std::max(n, 0), b));
    if (left >= c)
        return 0;
    enemy_state_t& s = enemy_state();
    s.takeable = left;
    s.takeable_set = true;
    changed();
    return c - left;
}

int32_t enemy_unit_t::take_whole_amount() {
    enemy_state_t& s = enemy_state();
    if (!s.takeable_set || s.takeable <= 0)
        return 0;
    const int32_t taken = s.takeable;
    s.takeable = 0;
    changed();
    return taken;
}

} // namespace quillon::battle::unit
