// The command driver: command nodes pushed into a container start at once, nodes pushed after another node
// start when it finishes; containers are driven by the scene's advance list, and joins make one waiter node
// that completes after every chain end of a group has ended.
#pragma once

#include "qlib/noncopyable.h"
#include "scene/nodes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillon::driver {

class node_t;
class stopper_t;
namespace detail {
class container_t;
}

using node_ptr = std::shared_ptr<node_t>;
using stopper_slot = std::shared_ptr<stopper_t>;
using predicate_t = std::function<bool(const node_t&)>;

// Everything that accepts nodes.
class has_push_t {
  public:
    virtual ~has_push_t() = default;
    // Returns the node actually pushed (a dummy for null).
    virtual node_ptr push(node_ptr&& node) = 0;
    virtual node_ptr push(const node_ptr& node) {
        node_ptr copy = node;
        return push(std::move(copy));
    }
    virtual stopper_slot& join_if_into(stopper_slot& slot, const predicate_t& predicate) = 0;
    virtual node_ptr join_if(const predicate_t& predicate) = 0;
    virtual stopper_slot& join_into(stopper_slot& slot) = 0;
    virtual node_ptr join() = 0;
};

// A command. on_start runs once when it starts; finish is idempotent and starts the successors in push
// order; a node pushed after a finished node starts at once.
class node_t : noncopyable, public has_push_t, public std::enable_shared_from_this<node_t> {
  public:
    node_t() = default;
    // A node destroyed before it finished still starts its successors (when its container lives).
    ~node_t() override;

    using has_push_t::push;
    node_ptr push(node_ptr&& node) override;
    stopper_slot& join_if_into(stopper_slot& slot, const predicate_t& predicate) override;
    node_ptr join_if(const predicate_t& predicate) override;
    stopper_slot& join_into(stopper_slot& slot) override;
    node_ptr join() override;
    virtual void on_start() {}
    virtual void on_finish() {}

    // Declares the node done (keeping it alive for the duration); successors start but are not driven.
    void finish();

    std::weak_ptr<detail::container_t> container;
    std::vector<node_ptr> successors;
    bool started = false;
    bool finished = false;
    // The number of the last walk over the graph (join, join_if) that met the node.
    uint64_t walk_mark = 0;

  protected:
    // Completion; with drive_now the started successors that want driving are driven at once.
    void complete(bool drive_now);

    friend class detail::container_t;
};

// Optional second base of a node that must be called every step while it runs.
class has_on_drive_t {
  public:
    virtual ~has_on_drive_t() = default;
    // The result is not used by the driver.
    virtual bool on_drive() = 0;
};

// Completes at its first drive.
class dummy_t : public node_t, public has_on_drive_t {
  public:
    bool on_drive() override;
};

// Completes once every blocker is gone.
class stopper_t : public node_t, public has_on_drive_t {
  public:
    void on_start() override { check(); }
    bool on_drive() override { return check(); }

    std::vector<std::weak_ptr<node_t>> blockers;

  private:
    bool check();
};

node_ptr make_dummy();
std::shared_ptr<stopper_t> make_stopper();

class container_t;

namespace detail {

class container_t : public std::enable_shared_from_this<container_t>, public advancer::node_t {
  public:
    container_t(int32_t priority, driver::container_t* owner) : advancer::node_t(priority), owner(owner) {}
    ~container_t() = default;

    // Starts the node here (a dummy for null) and returns it.
    node_ptr push(node_ptr node);
    // True when no started node is unfinished.
    bool empty();
    // Drives the nodes that want it; then reports an emptied container to the owner.
    void advance(const inputter::state_t& state) override;

    // Starts n in this container (nothing when it started already).
    void start(const node_ptr& n);
    // A finished node leaves the running lists.
    void release_node(driver::node_t* n);

    driver::container_t* owner;
    ptr_container::container_t<driver::node_t, none_key, node_ptr> nodes;
    ptr_container::container_t<has_on_drive_t, none_key, std::weak_ptr<has_on_drive_t>> drivers;
    bool became_empty = false;
};

} // namespace detail

// A command container, driven by the scene's advance list at its priority (the battle presentation uses
// 0x80000002 and 0x80000003).
class container_t : noncopyable, public has_push_t {
  public:
    container_t(int32_t priority, advancer::container_t& advancers);
    ~container_t() override;

    using has_push_t::push;
    node_ptr push(node_ptr&& node) override;
    stopper_slot& join_if_into(stopper_slot& slot, const predicate_t& predicate) override;
    node_ptr join_if(const predicate_t& predicate) override;
    stopper_slot& join_into(stopper_slot& slot) override;
    node_ptr join() override;
    // One advance outside the normal step, with every flag of the step state on; true when not empty
    // afterwards.
    bool drive(double dt);

    std::function<void()> on_empty;
    std::shared_ptr<detail::container_t> detail;
};

} // namespace quillon::driver
