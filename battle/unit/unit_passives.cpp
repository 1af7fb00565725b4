// The passive and condition queries of battle units, the normal-attack profile and the shared
// field-condition set.
#include "battle/unit/controllers.h"
#include "battle/unit/unit_t.h"
#include "data/MasterTables.h"

#include <algorithm>
#include <stdexcept>

namespace quillon::battle::unit {

namespace {

// The field-condition set every unit without row flag 2 shares while one lives.
std::weak_ptr<const append_conditions_t>& program_append_conditions() {
    static std::weak_ptr<const append_conditions_t> shared;
    return shared;
}

const std::shared_ptr<const append_conditions_t>& empty_append_conditions() {
    static const std::shared_ptr<const append_conditions_t> none = std::make_shared<append_conditions_t>();
    return none;
}

int32_t second_value(const uint8_t* passive_row) {
    return fld_detail::le_i32(passive_row + 20);
}

} // namespace

void reset_append_conditions() {
    program_append_conditions().reset();
}

// ---- queries ----

bool unit_t::has_passive(int32_t kind) const {
    if (has_condition_list()) {
        if (data::contains(skills(), kind))
            return true;
        const data::condition_map_t& list = conditions();
        if (list.find(kind) != list.end())
            return true;
    }
    const data::condition_map_t& extra = append_conditions().rows;
    return extra.find(kind) != extra.end();
}

data::passive_totals_t unit_t::collect_passives(int32_t kind) const {
    return data::passive_totals(kind, skills(), &append_conditions().rows,
                                has_condition_list() ? &conditions() : nullptr);
}

bool unit_t::any_passive_if(int32_t kind, const std::function<bool(const uint8_t* row)>& visit) const {
    return data::any_passive(kind, skills(), &append_conditions().rows,
                             has_condition_list() ? &conditions() : nullptr,
                             [&visit](const info::passiveinf_t& row) { return visit(row.data()); });
}

std::vector<double> unit_t::passive_values(int32_t kind) const {
    std::vector<double> out;
    any_passive_if(kind, [&out](const uint8_t* row) {
        out.push_back(double(info::passiveinf_t(row).add_value()));
        return false;
    });
    return out;
}

double unit_t::passive_total(int32_t kind) const {
    double sum = 0.0;
    any_passive_if(kind, [&](const uint8_t* row) {
        const info::passiveinf_t passive(row);
        const int32_t condition = passive.condition_word();
        if (condition != 0 && has_condition(condition) == passive.condition_negated())
            return false;
        sum += passive.add_value();
        return false;
    });
    return sum;
}

const append_conditions_t& unit_t::append_conditions() const {
    if (append_cache)
        return *append_cache;
    if (row && (row[70] & 0x02)) {
        append_cache = empty_append_conditions();
        return *append_cache;
    }
    std::weak_ptr<const append_conditions_t>& shared = program_append_conditions();
    append_cache = shared.lock();
    if (!append_cache) {
        auto made = std::make_shared<append_conditions_t>();
        if (field_conditions_on(state)) {
            auto [first, last] = info::passive_table().equal_range(0x2400002F);
            for (auto it = first; it != last; ++it) {
                const info::passiveinf_t passive = *it;
                data::condition_entry_t entry;
                entry.first = passive.kind();
                entry.source = passive.source_id();
                entry.passive = passive.passive_id();
                entry.passive_row = passive.data();
                made->rows.emplace(passive.kind(), entry);
            }
        }
        append_cache = made;
        shared = made;
    }
    return *append_cache;
}

stats_t unit_t::passive_stat_bonus(const stats_t& base) const {
    stats_t bonus{};
    if (!has_passive(1))
        return bonus;
    any_passive_if(1, [&](const uint8_t* row) {
        const info::passiveinf_t passive(row);
        const int32_t i = passive.target();
        if (i >= 0 && i <= 3) // rows naming no statistic are skipped
            bonus[size_t(i)] +=
                double(passive.multiply_value()) * base[size_t(i)] + double(passive.add_value());
        return false;
    });
    return bonus;
}

std::pair<float, float> unit_t::passive_119_scale() const {
    if (!has_passive(119))
        return {1.0f, 1.0f};
    std::pair<float, float> scale{0.0f, 0.0f};
    any_passive_if(119, [&](const uint8_t* row) {
        const info::passiveinf_t passive(row);
        scale.first = std::max(scale.first, passive.add_value());
        scale.second = std::max(scale.second, passive.multiply_value());
        return false;
    });
    return scale;
}

std::vector<modifier_t> unit_t::passive_95_modifiers() const {
    std::vector<modifier_t> out;
    if (!has_passive(95))
        return out;
    const std::pair<float, float> scale = passive_119_scale();
    any_passive_if(95, [&](const uint8_t* row) {
        const int32_t value = info::passiveinf_t(row).target();
        if (value != 0)
            out.push_back({value, scale.first, scale.second});
        return false;
    });
    return out;
}

void unit_t::passive_32_values(std::vector<int32_t>& out) const {
    if (!has_passive(32))
        return;
    any_passive_if(32, [&out](const uint8_t* row) {
        if (const int32_t a = info::passiveinf_t(row).target())
            out.push_back(a);
        if (const int32_t b = second_value(row))
            out.push_back(b);
        return false;
    });
}

std::vector<int32_t> unit_t::passive_condition_ids() const {
    std::vector<int32_t> ids;
    passive_32_values(ids);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

data::passive_totals_t unit_t::passive_86_set(const uint8_t* skill_row) const {
    if (skill_row && (skill_row[78] & 0x20))
        return collect_passives(86);
    return {};
}

namespace {

bool any_value_at_most_zero(const data::passive_totals_t& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const auto& e) { return e.first.view().target() <= 0; });
}

} // namespace

int32_t unit_t::passive_28_27() const {
    if (!has_passive(27))
        return 0;
    if (has_passive(28) && any_value_at_most_zero(collect_passives(28)))
        return 0;
    return any_value_at_most_zero(collect_passives(27)) ? 1 : -1;
}

int32_t unit_t::passive_27_28() const {
    if (!has_passive(28))
        return 0;
    if (has_passive(27) && any_value_at_most_zero(collect_passives(27)))
        return 0;
    return any_value_at_most_zero(collect_passives(28)) ? -1 : 1;
}

bool unit_t::pc_flag_kept() {
    std::shared_ptr<logic::pc_t> record = get_pc();
    if (record->pc_flag && !has_passive(27))
        record->pc_flag = false;
    return record->pc_flag;
}

// ---- attack ----

const normal_attack_t& unit_t::normal_attack() {
    const bool f = has_passive(94);
    if (f != attack_cache_94) {
        attack_cache.reset();
        attack_cache_94 = f;
    }
    if (attack_cache)
        return *attack_cache;
    auto made = std::make_unique<normal_attack_t>();
    if (f) {
        for (const auto& [passive, count] : collect_passives(94)) {
            (void)count;
            if (const int32_t value = passive.view().target()) {
                made->attack_id = value;
                break;
            }
        }
    }
    if (made->attack_id == 0) {
        const int32_t h = highest_level();
        if (std::optional<info::masterinf_t> master = info::master_row(row_id())) {
            for (int k = 0; k < info::masterinf_t::slot_count; ++k) {
                const info::skill_slot_t slot = master->slot(k);
                if (slot.skill_id() != 0 && slot.from_level() <= h && h < slot.to_level()) {
                    made->attack_id = slot.skill_id();
                    break;
                }
            }
        }
    }
    if (std::optional<info::skillinf_t> skill = info::skill_row(made->attack_id)) {
        made->skill_row = skill->data();
        made->skill_id = skill->i32(12);
    }
    attack_cache = std::move(made);
    return *attack_cache;
}

data::passive_totals_t unit_t::profile_passive_86_set(const normal_attack_t& profile) const {
    if (profile.skill_row)
        return passive_86_set(profile.skill_row);
    std::optional<info::skillinf_t> skill = info::skill_row(profile.attack_id);
    return skill ? passive_86_set(skill->data()) : data::passive_totals_t();
}

range_request_t unit_t::range_request() {
    attack_profile_t profile = own_attack_profile();
    return {profile.skill_id, std::move(profile.modifiers), profile.all_offsets};
}

void unit_t::add_default_attack(int32_t skill_id, std::vector<attack_candidate_t>& candidates) {
    default_attack = std::make_unique<default_attack_t>();
    default_attack->skill_id = skill_id;
    candidates.push_back({default_attack.get(), 0, 1});
}

// ---- condition list ----

bool unit_t::has_condition(int32_t condition_id) const {
    for (const auto& [kind, entry] : conditions()) {
        (void)kind;
        if (entry.source == condition_id)
            return true;
    }
    return false;
}

void unit_t::copy_conditions(std::vector<int32_t>& out) const {
    out = data::condition_ids_sorted(conditions());
}

condition_add_t unit_t::add_condition_passives(const uint8_t* condition_row, int32_t strength) {
    if (!condition_row)
        return {};
    auto [first, last] = info::passive_table().equal_range(fld_detail::le_i32(condition_row));
    if (first == last)
        return {};
    data::condition_map_t& list = conditions_mutable();
    condition_add_t result{true, data::condition_ids_sorted(list)};
    for (auto it = first; it != last; ++it) {
        const info::passiveinf_t passive = *it;
        add_condition_entry(list, condition_row, passive.data(), double(strength));
    }
    return result;
}

condition_clear_t unit_t::clear_conditions() {
    data::condition_map_t& list = conditions_mutable();
    if (list.empty())
        return {};
    condition_clear_t result{true, data::condition_ids_sorted(list)};
    list.clear();
    return result;
}

void unit_t::copy_conditions_from(const unit_t& other) {
    const data::condition_map_t& source = other.conditions();
    if (&source == &conditions())
        return;
    const data::condition_map_t copy = source; // the target's list may be made anew by conditions_mutable
    conditions_mutable() = copy;
}

void add_condition_entry(data::condition_map_t& list, const uint8_t* condition_row,
                         const uint8_t* passive_row, double strength) {
    if (list.size() >= 0x6666666)
        throw std::length_error("unordered_map/set too long");
    const info::passiveinf_t passive(passive_row);
    const int32_t kind = passive.kind();
    data::condition_entry_t entry;
    entry.first = kind;
    entry.source = passive.source_id();
    entry.passive = passive.passive_id();
    entry.passive_row = passive_row;
    entry.condition_row = condition_row;
    entry.value = strength;
    list.emplace(kind, entry);
    if (list.count(kind) < 2)
        return;
    auto [first, last] = list.equal_range(kind);
    auto best = last;
    for (auto it = first; it != last; ++it)
        if (it->second.condition_row == condition_row &&
            (best == last || it->second.value > best->second.value))
            best = it;
    for (auto it = list.equal_range(kind).first; it != list.end() && it->first == kind;) {
        if (it != best && it->second.condition_row == condition_row)
            it = list.erase(it);
        else
            ++it;
    }
}

condition_copy_t copy_flagged_conditions(unit_t& target, const unit_t& source, bool take20, bool take40) {
    std::vector<const data::condition_entry_t*> taken;
    for (const auto& [kind, entry] : source.conditions()) {
        (void)kind;
        if (!entry.passive_row || !entry.condition_row)
            continue;
        const uint8_t flags = entry.condition_row[51];
        if ((take20 && (flags & 0x20)) || (take40 && (flags & 0x40)))
            taken.push_back(&entry);
    }
    condition_copy_t result;
    if (taken.empty())
        return result;
    // The entries are copied before the target changes (the source may be the target).
    std::vector<data::condition_entry_t> copies;
    for (const data::condition_entry_t* e : taken)
        copies.push_back(*e);
    data::condition_map_t& list = target.conditions_mutable();
    result.before = data::condition_ids_sorted(list);
    for (const data::condition_entry_t& e : copies) {
        add_condition_entry(list, e.condition_row, e.passive_row, e.value);
        result.copied.push_back(fld_detail::le_i32(e.condition_row));
    }
    std::sort(result.copied.begin(), result.copied.end());
    result.copied.erase(std::unique(result.copied.begin(), result.copied.end()), result.copied.end());
    result.changed = true;
    return result;
}

} // namespace quillon::battle::unit
