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

// A lasting command on one unit's actor. It finds its actor when it starts (without one it finishes at once)
// and advances either with the scene (`by_actor` false) or in the substeps of the actor's puppet, stopping
// while the puppet is not advanced.
class sustained_actor_command_t : public sustained_command_t, public has_actor_t {
  public:
    sustained_actor_command_t(implement_t* implement, int32_t unit, bool by_actor)
        : sustained_command_t(implement), has_actor_t(unit), by_actor(by_actor) {}
    void on_start() override;
    void on_finish() override;
    virtual void on_actor_start(actor_t&) {}
    virtual void on_actor_finish(actor_t*) {}

    // The actor the command started on (else the unit's actor now), or null.
    std::shared_ptr<actor_t> current_actor() const;
    // The common beginning of a step: null on a step that does not tick or after the command finished; the
    // actor, or null and finished without one.
    std::shared_ptr<actor_t> begin_step(const inputter::state_t& step);

    std::weak_ptr<actor_t> actor;
    bool by_actor;
};

// Holds its unit's commands up while the watched object lives.
class unit_wait_t : public sustained_actor_command_t {
  public:
    unit_wait_t(implement_t* implement, int32_t unit, std::weak_ptr<const void> watched)
        : sustained_actor_command_t(implement, unit, false), watched(std::move(watched)) {}
    void advance(const inputter::state_t& step) override;
    std::weak_ptr<const void> watched;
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

// The keys the predicates above select a node by, for a container's kept walk: an odd wait is a candidate of
// every join, a node of units one of the joins naming one of them.
void actor_join_keys(const driver::node_t& node, driver::join_keys_t& keys);

// A callback that hands `object` (when not empty) to the unit's actor, which keeps it as long as it lives.
driver::node_ptr make_actor_callback(implement_t* implement, int32_t unit, std::shared_ptr<void> object);

} // namespace quillon::Interface
