#include "tests/support/battle/RecordingEngine.h"

#include "battle/act/state_orders.h"
#include "battle/logic/exec_request_t.h"
#include "battle/system/btSystem.h"
#include "battle/unit/unit_t.h"

namespace battletest {

using namespace quillon::battle;

void RecordingEngine::walk(system_t& b, act::order_list_t&, unit::unit_t& u, int32_t direction,
                           uint8_t flag) {
    calls.push_back({"walk", u.id, direction, flag});
    finish(b);
}

void RecordingEngine::stand(system_t& b, act::order_list_t&, unit::unit_t& u, int32_t direction,
                            uint8_t still, uint8_t) {
    calls.push_back({"stand", u.id, direction, still});
    finish(b);
}

void RecordingEngine::normal_attack(system_t& b, act::order_list_t&, unit::unit_t& u, uint8_t flag, uint8_t) {
    calls.push_back({"attack", u.id, -1, flag});
    finish(b);
}

void RecordingEngine::request(system_t& b, act::order_list_t&, unit::unit_t& u, uint8_t flag,
                              logic::exec_request_t& r) {
    calls.push_back({"request", u.id, r.context_value, flag});
    requests.push_back({logic::exec_request_t::record_id(r.record), r.item_index});
    finish(b);
}

void RecordingEngine::npc_turn(system_t& b, act::order_list_t&, unit::unit_t& u, uint8_t flag) {
    calls.push_back({"npc", u.id, -1, flag});
    finish(b);
}

int32_t RecordingEngine::floor_skill(system_t&, act::order_list_t& orders, unit::unit_t&, int32_t object_id,
                                     const uint8_t*, const uint8_t*, bool fire) {
    calls.push_back({"floor", object_id, -1, uint8_t(fire)});
    orders.push_back(std::make_shared<act::log_t>());
    return floor_answer;
}

void RecordingEngine::finish(system_t& b) {
    if (!end_turns)
        return;
    auto& e = b.turn.element;
    ++e[5];
    e[6] = e[5];
    ++e[1];
}

} // namespace battletest
