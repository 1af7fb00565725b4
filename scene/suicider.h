// Nodes that an owner list keeps alive and that can leave it themselves (with an optional hook), and the
// owner list.
#pragma once

#include "qlib/noncopyable.h"

#include <memory>
#include <vector>

namespace quillon::suicider {

class owner_list_t;

class node_t : noncopyable {
  public:
    node_t() = default;
    virtual ~node_t() = default;

    // Takes the node out of its owner list and returns the list's reference. A node that is missing from
    // its owner's list (a broken invariant) is logged, loses its owner and gives null.
    std::shared_ptr<node_t> detach();
    // Leaves the owner list, tells has_on_suicide (false) and drops the list's reference, which may destroy
    // the node. False when the node had no owner.
    bool suicide();

    owner_list_t* owner = nullptr;
};

// Optional second base of a node: told when it left its owner list, by itself (false) or because the owner
// released everything (true).
class has_on_suicide {
  public:
    virtual void on_suicide(bool released_by_owner) = 0;

  protected:
    ~has_on_suicide() = default;
};

class owner_list_t : public std::vector<std::shared_ptr<node_t>> {
  public:
    owner_list_t() = default;
    owner_list_t(const owner_list_t&) = delete;
    owner_list_t& operator=(const owner_list_t&) = delete;
    // Releases everything first, so every node still held is told.
    ~owner_list_t();

    // Makes this list the node's owner (detaching it from another list first) and returns the argument.
    template <class T> const std::shared_ptr<T>& adopt(const std::shared_ptr<T>& node) {
        adopt_node(std::shared_ptr<node_t>(node));
        return node;
    }
    // Empties the list from the last adopted node to the first, telling each; nodes adopted meanwhile are
    // released by the same call.
    void release_all();

  private:
    void adopt_node(std::shared_ptr<node_t> node);
};

} // namespace quillon::suicider
