// The command driver: command nodes pushed into a container start at once, nodes pushed after another node
// start when it finishes; containers are driven by the scene's advance list, and joins make one waiter node
// that completes after every chain end of a group has ended. A container can keep the walk over its chains
// between joins, so that a join over keys visits only the chains below the nodes that carry them.
#pragma once

#include "qlib/noncopyable.h"
#include "scene/nodes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillon::driver {

class node_t;
class stopper_t;
class has_on_drive_t;
namespace detail {
class container_t;
}

using node_ptr = std::shared_ptr<node_t>;
using stopper_slot = std::shared_ptr<stopper_t>;
using predicate_t = std::function<bool(const node_t&)>;

// What a join over keys may select a node by: a node marked `always` is a candidate of every such join,
// another one of the joins naming one of its keys.
struct join_keys_t {
    bool always = false;
    std::vector<int32_t> keys;
};
// Fills in a node's keys (both members start empty); a node's keys never change.
using key_function_t = std::function<void(const node_t&, join_keys_t&)>;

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

// A node's successors in push order. The first lives in the list itself, since most nodes get exactly one and
// a phase of the battle makes thousands of nodes at once; the others go to the heap.
class successor_list_t {
  public:
    template <class List, class Value> class basic_iterator {
      public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = node_ptr;
        using difference_type = std::ptrdiff_t;
        using pointer = Value*;
        using reference = Value&;

        basic_iterator() = default;
        basic_iterator(List* list, size_t index) : list_(list), index_(index) {}
        reference operator*() const { return (*list_)[index_]; }
        pointer operator->() const { return &(*list_)[index_]; }
        basic_iterator& operator++() {
            ++index_;
            return *this;
        }
        basic_iterator operator++(int) {
            basic_iterator before = *this;
            ++index_;
            return before;
        }
        basic_iterator& operator--() {
            --index_;
            return *this;
        }
        basic_iterator operator--(int) {
            basic_iterator before = *this;
            --index_;
            return before;
        }
        bool operator==(const basic_iterator& other) const { return index_ == other.index_; }

      private:
        List* list_ = nullptr;
        size_t index_ = 0;
    };
    using iterator = basic_iterator<successor_list_t, node_ptr>;
    using const_iterator = basic_iterator<const successor_list_t, const node_ptr>;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    successor_list_t() = default;
    successor_list_t(successor_list_t&& other) noexcept
        : first_(std::move(other.first_)), rest_(std::move(other.rest_)), size_(other.size_) {
        other.rest_.clear();
        other.size_ = 0;
    }
    successor_list_t& operator=(successor_list_t&& other) noexcept {
        if (this != &other) {
            first_ = std::move(other.first_);
            rest_ = std::move(other.rest_);
            size_ = other.size_;
            other.rest_.clear();
            other.size_ = 0;
        }
        return *this;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    node_ptr& operator[](size_t i) { return i == 0 ? first_ : rest_[i - 1]; }
    const node_ptr& operator[](size_t i) const { return i == 0 ? first_ : rest_[i - 1]; }
    const node_ptr& at(size_t i) const {
        if (i >= size_)
            throw std::out_of_range("successor_list_t::at");
        return (*this)[i];
    }
    const node_ptr& back() const { return (*this)[size_ - 1]; }
    void push_back(node_ptr node) {
        if (size_ == 0) {
            first_ = std::move(node);
        } else {
            if (rest_.capacity() == 0)
                rest_.reserve(3);
            rest_.push_back(std::move(node));
        }
        ++size_;
    }
    void clear() {
        first_.reset();
        rest_.clear();
        size_ = 0;
    }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size_}; }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  private:
    node_ptr first_;
    std::vector<node_ptr> rest_;
    size_t size_ = 0;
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
    // The node's has_on_drive_t part, or null; looked up once, since every start asks. Only for a node whose
    // construction has ended and whose destruction has not begun.
    has_on_drive_t* driven_part();

    std::weak_ptr<detail::container_t> container;
    successor_list_t successors;
    bool started = false;
    bool finished = false;
    // The number of the last walk over the graph (join, join_if) that met the node.
    uint64_t walk_mark = 0;

    // The node's place in the kept walk of the container whose chains reach it (see
    // container_t::index_joins): the path that first reaches it and the nodes it reaches first, in walk
    // order. It holds only while `stamp` is the stamp of that container's walk.
    struct walk_place_t {
        std::weak_ptr<detail::container_t> owner;
        // The owner's address, good while `owner` has not expired: asking whether a node is in a walk, which
        // every push does, then takes no reference count.
        detail::container_t* owner_at = nullptr;
        uint64_t stamp = 0;
        node_t* parent = nullptr;
        node_t* first_child = nullptr;
        node_t* last_child = nullptr;
        node_t* prev_sibling = nullptr;
        node_t* next_sibling = nullptr;
        uint64_t order = 0; // grows along the walk among the node's siblings (the roots are siblings too)
        uint32_t depth = 0;
    } walk_place;

  protected:
    // Completion; with drive_now the started successors that want driving are driven at once.
    void complete(bool drive_now);

    friend class detail::container_t;

  private:
    has_on_drive_t* driven_ = nullptr;
    bool driven_known_ = false;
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

// The walk over a container's chains as a join makes it, kept between joins: a tree of the path that first
// reaches each node, and the nodes by key. Pushes and starts extend it in place where the walk's order
// allows; a finish, or a push that would reorder what is walked, drops it until the next join over keys.
// It relies on a node's successors and a container's nodes changing only through the driver.
struct walk_index_t {
    explicit walk_index_t(key_function_t keys_of) : keys_of(std::move(keys_of)) {}
    key_function_t keys_of;
    bool valid = false;
    uint64_t stamp = 0;
    uint64_t next_order = 0;
    std::vector<driver::node_t*> always;
    std::unordered_map<int32_t, std::vector<driver::node_t*>> by_key;
    join_keys_t scratch;
    std::vector<std::pair<driver::node_t*, driver::node_t*>> stack; // kept for the next walk
};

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
    std::unique_ptr<walk_index_t> index;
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
    // From now on keeps the walk over this container's chains between joins, with every node's keys.
    void index_joins(key_function_t keys_of);
    // The waiter join_if(predicate) makes, for a predicate that accepts only nodes the key function marks
    // `always` or gives one of `keys`, and whose answer for a node changes only when the node finishes; the
    // predicate is asked only of those nodes. Without an index it is join_if(predicate).
    node_ptr join_if(const predicate_t& predicate, const std::vector<int32_t>& keys);
    // One advance outside the normal step, with every flag of the step state on; true when not empty
    // afterwards.
    bool drive(double dt);

    std::function<void()> on_empty;
    std::shared_ptr<detail::container_t> detail;
};

} // namespace quillon::driver
