#include "tests/support/battle/EffectRows.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace battletest {

const uint8_t* EffectRows::Row(int32_t kind, std::initializer_list<std::pair<size_t, int32_t>> ints,
                               std::initializer_list<std::pair<size_t, float>> floats, bool unset_40) {
    auto& row = rows_.emplace_back();
    row.fill(0);
    std::memcpy(row.data() + 28, &kind, 4);
    if (unset_40) {
        const int32_t unset = INT32_MIN;
        std::memcpy(row.data() + 40, &unset, 4);
    }
    for (auto [at, v] : ints)
        std::memcpy(row.data() + at, &v, 4);
    for (auto [at, v] : floats)
        std::memcpy(row.data() + at, &v, 4);
    return row.data();
}

bool RunBeforeCompute(quillon::battle::logic::action_t* action, quillon::battle::logic::fighter_t& actor) {
    auto* hook = dynamic_cast<quillon::battle::logic::has_global_before_compute_t*>(action);
    if (!hook) {
        ADD_FAILURE() << "the action has no before-compute hook";
        return false;
    }
    quillon::battle::logic::fighters_t fighters{&actor};
    return hook->before_compute(fighters);
}

std::vector<std::u16string> LogLines(const quillon::battle::act::action_t& record) {
    std::vector<std::u16string> out;
    for (const auto& so : record.suborders)
        if (auto* line = dynamic_cast<quillon::battle::act::show_log_t<0>*>(so.get()))
            out.emplace_back(line->text.c_str());
    return out;
}

} // namespace battletest
