// The act order classes: every order of an order vector, the state-changing orders linked by unit, the
// orders that keep their unit busy, the pieces (suborders) of an action with the anchored ones, and the
// timeline parts of a motion.
#pragma once

#include "battle/act/unit_records.h"
#include "qlib/noncopyable.h"
#include "scene/driver.h"

#include <cstdint>
#include <vector>

namespace quillon::Interface {
class interface_t;
}

namespace quillon::battle::act {

class context_t;
class action_t;
struct motion_t;
struct timing_t;
struct lane_pair_t;

using Interface::interface_t;

// Every order: applied once per play of its order vector.
class order_t {
  public:
    virtual ~order_t() = default;
    virtual void apply(context_t& context) = 0;
};

// The common base of the orders below.
class base_t : public order_t, public noncopyable {};

// A state-changing order. It links after the last command of its unit in this play (`chain`) or waits for
// the unit's running actor commands (`wait_actor`), so that orders on one unit run one after the other
// while orders on different units run side by side.
class toppable_t : public base_t {
  public:
    explicit toppable_t(int32_t container_mode = 0) : container_mode(container_mode) {}
    ~toppable_t() override = default;

    // The shared apply of every state-changing order. A unit given together with a list joins the list.
    void apply(context_t& context) override;
    // False drops the order.
    virtual bool ready() { return true; }
    // Makes the order's commands, links the first after `after` (a node, or a container whose pushes start
    // at once), and answers the last one it made (empty when it made none).
    virtual driver::node_ptr apply_after(interface_t& iface, driver::has_push_t& after) = 0;

    UNIT_ID unit = 0;
    std::vector<UNIT_ID> units;
    bool chain = false;
    bool wait_actor = true;
    int32_t container_mode;       // 2: wait on the main container, anything else: on the second
    context_t* context = nullptr; // set while apply_after runs
    bool fresh = true;
};

// An order that keeps its unit busy (a move, a stand-still, an action); it starts from the play context's
// busy start.
class busiable_t : public base_t {};

// Mix-in of the state-changing orders that change one target unit.
class has_target_t {
  public:
    explicit has_target_t(UNIT_ID target = 0) : target(target) {}
    UNIT_ID target;
};

// A piece of an action, applied while the action's timeline is emitted.
class suborder_t {
  public:
    virtual ~suborder_t() = default;
    virtual void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) = 0;
};

// The time of a timing anchor: 0 start, 1 t0, 2 t5, 3 t1, 4 t6, 5 t2, 6 t3, 7 t8, 8 t8 + 1/30 s; any
// other anchor is the start.
double anchor_time(const timing_t& timing, int32_t anchor);

template <int N> class timing_suborder_t;

// A suborder started at a timing anchor of the action on the side lane. Every anchored family derives from
// this one instance; the number in a family's name is only a label.
template <> class timing_suborder_t<0> : public suborder_t {
  public:
    explicit timing_suborder_t(int32_t anchor = 0) : anchor(anchor) {}
    void apply(interface_t& iface, lane_pair_t& lanes, timing_t& timing) override;
    // Makes the suborder's commands after `node`.
    virtual void apply_at(interface_t& iface, const driver::node_ptr& node) = 0;

    int32_t anchor;
};

// The pair of nodes a part starts after: the main lane's first, the side lane's second.
struct node_pair_t {
    driver::node_ptr main;
    driver::node_ptr side;
};

// A timeline part of a motion: made by the motion table, shared by every action that uses the motion and
// never changed afterwards; what belongs to one action comes in through the arguments.
class part_t : public noncopyable {
  public:
    virtual ~part_t() = default;
    virtual bool is_damage() const { return false; }
    virtual bool is_valets_flash() const { return false; }
    virtual bool holds_timing() const { return false; }
    // May move the action's timing record before anything is emitted.
    virtual void prepare(context_t& context, action_t& action, double t, timing_t& timing) {
        (void)context, (void)action, (void)t, (void)timing;
    }
    // Emits the part's commands at start time `t`; `second_motion` tells that the action shows a second
    // motion.
    virtual void run(const node_pair_t& nodes, context_t& context, action_t& action, double t,
                     timing_t& timing, const motion_t& motion, bool second_motion) = 0;
};

} // namespace quillon::battle::act
