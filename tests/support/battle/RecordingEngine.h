// An execution-engine link that records what the battle controller asks of it (the entry, the unit, a
// direction or context value and the flag; each request's record id and item index) and, unless told not
// to, ends the turn as a whole phase would; a trap's skill answers as told.
#pragma once

#include "battle/control/btEngineLink.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace battletest {

class RecordingEngine : public quillon::battle::engine_link_t {
  public:
    struct call_t {
        std::string entry;
        int32_t unit = 0;
        int32_t direction = -1;
        uint8_t flag = 0;
        bool operator==(const call_t&) const = default;
    };
    void walk(quillon::battle::system_t& b, quillon::battle::act::order_list_t&,
              quillon::battle::unit::unit_t& u, int32_t direction, uint8_t flag) override;
    void stand(quillon::battle::system_t& b, quillon::battle::act::order_list_t&,
               quillon::battle::unit::unit_t& u, int32_t direction, uint8_t still, uint8_t) override;
    void normal_attack(quillon::battle::system_t& b, quillon::battle::act::order_list_t&,
                       quillon::battle::unit::unit_t& u, uint8_t flag, uint8_t) override;
    // The call's direction is the request's context value.
    void request(quillon::battle::system_t& b, quillon::battle::act::order_list_t&,
                 quillon::battle::unit::unit_t& u, uint8_t flag,
                 quillon::battle::logic::exec_request_t& r) override;
    void npc_turn(quillon::battle::system_t& b, quillon::battle::act::order_list_t&,
                  quillon::battle::unit::unit_t& u, uint8_t flag) override;
    // The call's unit is the floor object and its flag the fire flag; one log order comes back and the
    // answer is `floor_answer`.
    int32_t floor_skill(quillon::battle::system_t& b, quillon::battle::act::order_list_t& orders,
                        quillon::battle::unit::unit_t& player, int32_t object_id, const uint8_t* object_row,
                        const uint8_t* skill_row, bool fire) override;
    // Ends the turn as a whole phase does: the step and the turn are counted.
    void finish(quillon::battle::system_t& b);

    std::vector<call_t> calls;
    std::vector<std::pair<int32_t, int32_t>> requests; // (record id, item index)
    bool end_turns = true;
    int32_t floor_answer = 1;
};

} // namespace battletest
