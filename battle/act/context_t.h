// The play context that one play of an order vector shares between its orders (the last node of each unit,
// the busy starts, the group nodes of the last action, the camera regard and the token handed over at the
// end), and the player of order vectors.
#pragma once

#include "battle/act/unit_records.h"
#include "scene/driver.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace quillon::Interface {
class interface_t;
class warp_t;
} // namespace quillon::Interface

namespace quillon::battle::act {

class order_t;
using order_list_t = std::vector<std::shared_ptr<order_t>>;

class context_t {
  public:
    explicit context_t(Interface::interface_t* iface) : iface(iface) {}
    // The end of the play: once everything the play queued has completed, the camera returns to the regard
    // area and the handed-over token is let go.
    ~context_t();
    context_t(const context_t&) = delete;
    context_t& operator=(const context_t&) = delete;

    // The start node of a move or a stand-still of `unit`.
    driver::node_ptr busy_start(UNIT_ID unit);
    // The start node of an action of `unit` on its subjects; `side` asks for a start on the second
    // container.
    driver::node_ptr action_start(UNIT_ID unit, const std::vector<subject_t>& subjects, int32_t target,
                                  bool side);
    // Records a busy order of a kind (1 move, 2 action): the previous busy unit and whether the unit has
    // already moved in this play.
    std::pair<UNIT_ID, bool> enter_busy(int32_t kind, UNIT_ID unit, int32_t target);
    // Wraps the start in the last action's group node (unless reused) and records it as the unit's last node.
    void finish_start(UNIT_ID unit, bool reused, bool side, driver::node_ptr& start);
    // Chains the actor's take-along of the warp record after `node`, holding the pending token.
    void hand_over(const driver::node_ptr& node, UNIT_ID unit, std::shared_ptr<Interface::warp_t> source);
    // Lets go of the pending token after `node`; true when there was one.
    bool flush_hand_over(const driver::node_ptr& node);
    // Ends the regard and sets the camera on the regard area after `node`; true when one was owed.
    bool flush_regard(const driver::node_ptr& node);

    Interface::interface_t* iface = nullptr;
    std::map<UNIT_ID, driver::node_ptr> last_node;
    driver::node_ptr group_a;
    driver::node_ptr group_b;
    bool handed_over = false;
    UNIT_ID busy_unit = 0;
    int32_t busy_kind = 0; // 1 a move, 2 an action, 0 none
    int32_t busy_target = 0;
    std::weak_ptr<driver::node_t> busy_node;
    int32_t detached = 0;
    std::set<UNIT_ID> moved_units;
    int32_t last_start_kind = 0; // 1 after busy_start, 2 after action_start
    stratum::grid_rect regard_area{};
    UNIT_ID regard_unit = 0;
    bool regard_pending = false;
    std::shared_ptr<int> pending_token;
};

// Plays an order vector: applies every order that is not null in vector order against one context.
void play_orders(Interface::interface_t& iface, const order_list_t& orders);

} // namespace quillon::battle::act
