#include "camp/item_order.h"

#include "data/MasterTables.h"
#include "data/UnitStats.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillon::camp {

namespace {

constexpr int32_t kMissing = 0x7FFFFFFF;

bool known(const data::item_t& item) {
    return item.id != 0 && item.is_identified();
}

int32_t equipper_key(const data::item_t& item, int32_t owner) {
    if (item.is_unique() && item.owner() != 0)
        return item.owner() == owner ? item.owner() : item.owner() + 0x7FFF;
    return 0x7FFFFFFD;
}

int32_t filled_slots(const data::item_t& item) {
    if (!item.is_unique())
        return 0;
    int32_t n = item.append(0) > 0 ? 1 : 0;
    if (item.info && info::unitinf_t(item.info).two_append_slots() && item.append(1) > 0)
        ++n;
    if (item.flags & data::item_flag::extra_append)
        ++n;
    return n;
}

int32_t order_value(const data::item_t& item) {
    return item.info ? info::unitinf_t(item.info).record_order() : kMissing;
}

int32_t kind(const data::item_t& item) {
    return item.info ? info::unitinf_t(item.info).type() : kMissing;
}

// The effect block of a skill as the comparison reads it: word 32 the flags (damage) or word 36 the target
// kind and word 40 the stat selector (healing); reals at 52, 56 and 60.
std::optional<double> effect_value(const info::skillinf_t& skill, const data::stats_t& s) {
    const float r0 = skill.f32(52), r1 = skill.f32(56), r2 = skill.f32(60);
    if (skill.kind() == 2) {
        const int32_t flags = skill.i32(32);
        double v;
        if (flags & 0x10)
            v = r0;
        else if (flags & 0x04)
            v = r0 + s[0];
        else if (flags & 0x08)
            v = r0 + 0.5 * s[0];
        else if (flags & 0x02)
            v = r0 + s[3];
        else
            v = r0 + s[1];
        return std::max(1.0, std::max(1.0, v) * double(r1));
    }
    const int32_t selector = skill.i32(40);
    const double base = selector >= 1 && selector <= 4 ? s[size_t(selector - 1)] : 0.0;
    return std::max(1.0, (double(r0) * base + double(r1)) * double(r2));
}

int32_t type_rule(const data::item_t& a, const data::item_t& b) {
    const bool weapon_a = kind(a) == 7, weapon_b = kind(b) == 7;
    if (weapon_a != weapon_b)
        return weapon_a ? 1 : -1;
    const bool six_a = kind(a) == 6, six_b = kind(b) == 6;
    if (six_a != six_b)
        return six_a ? 1 : -1;
    if (a.is_unique() != b.is_unique())
        return a.is_unique() ? 1 : -1;
    return 0;
}

} // namespace

int32_t item_order_t::compare_equipment(const data::item_t& a, const data::item_t& b) const {
    if (!known(a) || !known(b))
        return 0;
    static const data::stats_t zero{0, 0, 0, 0};
    const data::stats_t& s = owner_stats ? *owner_stats : zero;
    if ((a.is_unique() && b.is_unique()) || (kind(a) == 6 && kind(b) == 6)) {
        auto sum = [&](const data::item_t& item) {
            const data::stats_t v = data::item_stats(item, s);
            return int64_t(v[0] + v[1] + v[2] + v[3]);
        };
        const int64_t sa = sum(a), sb = sum(b);
        if (sa != sb)
            return sa < sb ? -1 : 1;
        return type_rule(a, b);
    }
    if (!a.is_unique() && !b.is_unique()) {
        std::optional<info::skillinf_t> ka = info::skill_row(a.id), kb = info::skill_row(b.id);
        if (ka && kb && ka->kind() == kb->kind() &&
            (ka->kind() == 2 || (ka->kind() == 3 && ka->i32(36) == kb->i32(36)))) {
            const double va = *effect_value(*ka, s), vb = *effect_value(*kb, s);
            if (va != vb)
                return va < vb ? -1 : 1;
        }
    }
    return type_rule(a, b);
}

bool item_order_t::operator()(const data::item_t& a, const data::item_t& b) const {
    const int32_t ea = equipper_key(a, owner), eb = equipper_key(b, owner);
    if (ea != eb)
        return ea < eb;
    const bool ka = known(a), kb = known(b);
    bool as_known = ka && kb;
    if (!as_known && a.info && b.info && info::unitinf_t(a.info).group() != info::unitinf_t(b.info).group())
        as_known = true; // unknown items of different groups still sort by their rows
    if (!as_known) {
        if (ka != kb)
            return ka;
        return false;
    }
    if (order_value(a) != order_value(b))
        return order_value(a) < order_value(b);
    if (kind(a) != kind(b))
        return kind(a) < kind(b);
    if (kind(a) == 7 && kind(b) == 7) {
        const uint32_t wa = uint32_t(info::unitinf_t(a.info).weapon_class());
        const uint32_t wb = uint32_t(info::unitinf_t(b.info).weapon_class());
        if (wa != wb)
            return wa < wb;
    }
    if (!ka)
        return false;
    if (!kb)
        return true;
    if (a.is_unique() && b.is_unique() && filled_slots(a) != filled_slots(b))
        return filled_slots(a) > filled_slots(b);
    const int32_t equipment = compare_equipment(a, b);
    if (equipment != 0)
        return equipment < 0;
    if (!a.is_unique() && !b.is_unique() && a.count() != b.count())
        return a.count() > b.count();
    return false;
}

void organize_items(data::item_list_t& list, int32_t owner, const data::stats_t& owner_stats) {
    list.compact_stacks();
    std::stable_sort(list.items.begin(), list.items.end(), item_order_t(owner, &owner_stats));
    list.mark_changed();
}

} // namespace quillon::camp
