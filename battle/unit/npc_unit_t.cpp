#include "battle/unit/npc_unit_t.h"

#include "battle/logic/controllers.h"

namespace quillon::battle::unit {

std::shared_ptr<logic::ai_t> npc_unit_t::get_ai() {
    if (!ai)
        ai = std::make_shared<logic::ai_t>(*this);
    return ai;
}

logic::log_t& npc_unit_t::get_log() {
    return *get_ai();
}

std::vector<int32_t> npc_unit_t::remembered_cells() const {
    if (!ai)
        return {};
    return std::vector<int32_t>(ai->remembered_cells.begin(), ai->remembered_cells.end());
}

bool npc_unit_t::is_hidden() const {
    return tracked && ai && ai->hidden;
}

} // namespace quillon::battle::unit
