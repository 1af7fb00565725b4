// Recording fakes of what the presence rule hands to the presentation: an order list and an act-action
// builder that write one line per order, in sequence, and an act context with a settable unit and modifier.
#pragma once

#include "battle/unit/presence.h"

#include <memory>
#include <string>
#include <vector>

namespace battletest {

// Lines: "tell hidden" / "tell seen", "hide <unit> level <l> chain <unit> flag <0|1> keep <0|1>",
// "show <unit>", "wait <seconds>", "discard chain <unit>" (ids in hexadecimal).
class RecordingOrders : public quillon::battle::unit::presence_orders_t {
  public:
    void tell_actions(bool hidden) override;
    void hide(const quillon::battle::unit::hide_order_t& order) override;
    void show(int32_t unit_id, std::shared_ptr<int32_t> token) override;
    void waited_discard(std::shared_ptr<int32_t> token, double seconds) override;
    void discard(std::shared_ptr<int32_t> cell, int32_t chain_unit_id) override;

    std::vector<std::string> lines;
    std::vector<std::weak_ptr<int32_t>> cells;    // of hides and discards, in order
    std::vector<std::shared_ptr<int32_t>> tokens; // of shows and waits, in order
};

// Lines: "hides <unit> level <l>", "show <unit>", "timed discard", "discard".
class RecordingBuilder : public quillon::battle::unit::presence_builder_t {
  public:
    void hides(int32_t unit_id, double level, std::weak_ptr<int32_t> cell) override;
    void show(int32_t unit_id, std::shared_ptr<int32_t> token) override;
    void timed_discard(std::shared_ptr<int32_t> token) override;
    void discard(std::shared_ptr<int32_t> cell) override;

    std::vector<std::string> lines;
};

class FakeContext : public quillon::battle::unit::presence_context_t {
  public:
    explicit FakeContext(int32_t unit, bool modifier = false) : unit(unit), modifier(modifier) {}
    int32_t unit_id() const override { return unit; }
    bool has_active_modifier(int32_t) const override { return modifier; }
    int32_t unit;
    bool modifier;
};

} // namespace battletest
