// Commands that act on units' actors: the bases that name a command's unit or units, the one-shot command on
// one actor and the callback that runs a function on it, and the predicates behind the waiters that wait for
// the unfinished commands of given units in a container.
#pragma once

#include "battle/interface/commands.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillon::Interface {

class actor_t;

// A command that acts on the actor of one unit.
class has_actor_t {
  public:
    explicit has_actor_t(int32_t unit) : unit(unit) {}
    virtual ~has_actor_t() = default;
    int32_t unit;
};

// A command that acts on the actors of several units (kept in ascending order).
class has_actors_t {
  public:
    explicit has_actors_t(std::vector<int32_t> units);
    virtual ~has_actors_t() = default;
    std::vector<int32_t> units;
};

// A one-shot command on one unit's actor: it runs `perform_on` with the actor when the unit has one and
// finishes either way.
class moment_actor_command_t : public moment_command_t, public has_actor_t {
  public:
    moment_actor_command_t(implement_t* implement, int32_t unit)
        : moment_command_t(implement), has_actor_t(unit) {}
    void perform() override;
    virtual void perform_on(actor_t&) {}
};

// Calls a function with the unit's actor (nothing when the function is empty).
class actor_callback_t : public moment_actor_command_t {
  public:
    actor_callback_t(implement_t* implement, int32_t unit, std::function<void(actor_t&)> actor_action)
        : moment_actor_command_t(implement, unit), actor_action(std::move(actor_action)) {}
    void perform_on(actor_t& actor) override;
    std::function<void(actor_t&)> actor_action;
};

// The waiter's selection of one unit: unfinished nodes acting on it, and every unfinished odd wait.
struct is_actor_t {
    int32_t unit;
    bool operator()(const driver::node_t& node) const;
};

// The same for a set of units (sorted when the predicate is made).
struct is_actors_t {
    explicit is_actors_t(std::vector<int32_t> units);
    bool operator()(const driver::node_t& node) const;
    std::vector<int32_t> units;
};

// A callback that hands `object` (when not empty) to the unit's actor, which keeps it as long as it lives.
driver::node_ptr make_actor_callback(implement_t* implement, int32_t unit, std::shared_ptr<void> object);

} // namespace quillon::Interface
