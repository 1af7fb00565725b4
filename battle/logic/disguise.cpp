#include "battle/logic/disguise.h"

#include "battle/state/btText.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/step_evaluators.h"
#include "data/MasterTables.h"
#include "qlib/Xorshift.h"

namespace quillon::battle::logic {

ai_pair_t* disguise_entry(unit::unit_t& unit) {
    auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit);
    if (!npc)
        return nullptr;
    const std::shared_ptr<ai_t> ai = npc->get_ai();
    if (!ai)
        return nullptr;
    if (!ai->ai_pair) {
        auto [state, id] = collect_passive_84(unit);
        ai->ai_pair = std::make_unique<ai_pair_t>(ai_pair_t{state, id});
    }
    return ai->ai_pair.get();
}

std::optional<disguise_t> disguise_identity(unit::unit_t& enemy) {
    if (!dynamic_cast<unit::enemy_unit_t*>(&enemy))
        return std::nullopt;
    const ai_pair_t* entry = disguise_entry(enemy);
    if (!entry || entry->value == 0)
        return std::nullopt;
    const std::optional<info::unitinf_t> row = info::unit_row(entry->value);
    if (!row)
        return std::nullopt;
    disguise_t d;
    d.text = btText::name(entry->value);
    d.row = row->data();
    return d;
}

bool disguise_chance(ai_pair_t& entry, double p) {
    return Xorshift::bernoulli(entry.generator, p);
}

} // namespace quillon::battle::logic
