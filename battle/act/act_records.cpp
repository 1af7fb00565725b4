#include "battle/act/act_records.h"

#include <cmath>

namespace quillon::battle::act {

void unit_t::note_hp(double change, int32_t value, double first, double second, double third) {
    if (!hp_ex) {
        hp_ex = std::make_shared<hp_ex_t>();
        hp_ex->first = first;
        hp_ex->second = second;
        hp_ex->third = third;
        hp_ex->change = change;
        hp_ex->value = value;
        return;
    }
    if (std::isnan(hp_ex->first))
        hp_ex->first = first;
    hp_ex->second = second;
    hp_ex->third = third;
    hp_ex->change += change;
    hp_ex->value = value;
}

} // namespace quillon::battle::act
