// What the presence rule of non-player units hands to the presentation: the hide, show and discard orders of
// an order list, the sub-orders of one act action being built, and the act context an order list is played
// in. The act sequencer fills them with its order classes; the defaults drop everything.
#pragma once

#include <cstdint>
#include <memory>

namespace quillon::battle::unit {

// A hide order: the unit, a weak reference to its presence cell, the hide level, the value 2, the flag, the
// unit whose order chain holds it, and whether its toppable part keeps its second flag byte.
struct hide_order_t {
    int32_t unit_id = 0;
    std::weak_ptr<int32_t> cell;
    double level = 0.0;
    int32_t value = 2;
    bool flag = false;
    int32_t chain_unit_id = 0;
    bool keeps_second_flag = true;
};

// An order list being filled.
class presence_orders_t {
  public:
    virtual ~presence_orders_t() = default;
    // Tells every act action of the list (and each of its parts) not yet told whether its unit is seen.
    virtual void tell_actions(bool hidden) { (void)hidden; }
    virtual void hide(const hide_order_t& order) { (void)order; }
    // Shows the unit while the token is held.
    virtual void show(int32_t unit_id, std::shared_ptr<int32_t> token) { (void)unit_id, (void)token; }
    // Keeps the token for that long after it is played.
    virtual void waited_discard(std::shared_ptr<int32_t> token, double seconds) {
        (void)token, (void)seconds;
    }
    // Releases the cell when played, in the order chain of that unit.
    virtual void discard(std::shared_ptr<int32_t> cell, int32_t chain_unit_id) {
        (void)cell, (void)chain_unit_id;
    }
};

// The act context of an order list: its unit, and whether the presentation reports an active modifier on a
// unit's actor.
class presence_context_t {
  public:
    virtual ~presence_context_t() = default;
    virtual int32_t unit_id() const = 0;
    virtual bool has_active_modifier(int32_t unit_id) const { return (void)unit_id, false; }
};

// One act action being built: the presence rule adds its sub-orders.
class presence_builder_t {
  public:
    virtual ~presence_builder_t() = default;
    // The hide sub-order at timing anchor 7 with one entry.
    virtual void hides(int32_t unit_id, double level, std::weak_ptr<int32_t> cell) {
        (void)unit_id, (void)level, (void)cell;
    }
    // A show sub-order for the unit while the token is held, and the token's timed discard.
    virtual void show(int32_t unit_id, std::shared_ptr<int32_t> token) { (void)unit_id, (void)token; }
    virtual void timed_discard(std::shared_ptr<int32_t> token) { (void)token; }
    // Releases the cell within the action.
    virtual void discard(std::shared_ptr<int32_t> cell) { (void)cell; }
};

} // namespace quillon::battle::unit
