// The node list that every per-frame list of the scene shares: a linked list of weak or shared node pointers
// with a walk depth, safe to walk while nodes appear, disappear or walk the same list again, and (for keyed
// families) a lazy stable re-sort signalled by the family's push counter.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <stdexcept>
#include <algorithm>
#include <type_traits>
#include <vector>

namespace quillon {

// The key of an unordered list: no sort, no stamp.
struct none_key {};

namespace ptr_container {

// The largest number of entries a list holds.
constexpr size_t max_entries = 0x0FFFFFFF;

template <class Entry> struct entry_traits;
template <class N> struct entry_traits<std::weak_ptr<N>> {
    static std::shared_ptr<N> lock(const std::weak_ptr<N>& e) { return e.lock(); }
    static bool expired(const std::weak_ptr<N>& e) { return e.expired(); }
};
template <class N> struct entry_traits<std::shared_ptr<N>> {
    static const std::shared_ptr<N>& lock(const std::shared_ptr<N>& e) { return e; }
    static bool expired(const std::shared_ptr<N>& e) { return !e; }
};

// Key is none_key or the derived family container, which then offers `static int32_t push_counter`,
// `static constexpr bool counts_pushes` (whether a push raises the counter) and
// `static bool node_less(const Node&, const Node&)`.
template <class Node, class Key, class Entry> class container_t {
  public:
    using node_type = Node;
    using entry_type = Entry;
    using list_type = std::list<Entry>;
    using traits = entry_traits<Entry>;
    static constexpr bool keyed = !std::is_same_v<Key, none_key>;

    container_t() {
        if constexpr (keyed)
            sorted_stamp = Key::push_counter;
    }
    // Frees every entry without calling a node.
    virtual ~container_t() = default;
    container_t(const container_t&) = delete;
    container_t& operator=(const container_t&) = delete;

    list_type entries;
    int32_t depth = 0;        // walks in progress
    int32_t sorted_stamp = 0; // keyed families: the push counter at the last sort

    size_t size() const { return entries.size(); }
    bool empty() const { return entries.empty(); }

    // Outside a walk, drops expired entries from the back and then from the front; appends a pointer to
    // the node (nothing for null) and raises the family's push counter; returns the argument.
    template <class T> std::shared_ptr<T> weak_list_push_pruned(const std::shared_ptr<T>& node) {
        if (depth == 0)
            prune_ends();
        if (node) {
            if (entries.size() >= max_entries)
                throw std::length_error("list too long");
            entries.push_back(Entry(std::shared_ptr<Node>(node)));
            if constexpr (keyed)
                if (Key::counts_pushes)
                    ++Key::push_counter;
        }
        return node;
    }

    // Takes the node's entries out of the list (inside a walk they stay, emptied, for the walk to erase).
    void remove(const Node* node) {
        for (auto it = entries.begin(); it != entries.end();) {
            if (traits::lock(*it).get() == node) {
                if (depth == 0) {
                    it = entries.erase(it);
                    continue;
                }
                it->reset();
            }
            ++it;
        }
    }

    void prune_ends() {
        while (!entries.empty() && traits::expired(entries.back()))
            entries.pop_back();
        while (!entries.empty() && traits::expired(entries.front()))
            entries.pop_front();
    }

    // Calls f(Node&) for every live node. The outermost walk erases expired entries and takes each
    // successor before the call; a nested walk erases nothing and takes the successor after the call.
    // The outermost walk lets go of a node only after it has locked the next one: releasing a count right
    // after the lock that raised it stalls on the counter's cache line, and a node that ended in its own
    // call still dies inside the walk, one visit later.
    template <class F> void walk(F&& f) {
        struct depth_guard {
            int32_t& d;
            ~depth_guard() { --d; }
        } guard{++depth};
        if (depth == 1) {
            std::shared_ptr<Node> held;
            for (auto it = entries.begin(); it != entries.end();) {
                auto next = std::next(it);
                if (auto node = traits::lock(*it)) {
                    f(*node);
                    held = std::move(node);
                } else
                    entries.erase(it);
                it = next;
            }
        } else {
            for (auto it = entries.begin(); it != entries.end(); ++it) {
                if (auto node = traits::lock(*it))
                    f(*node);
            }
        }
    }

    // Keyed families: stale when the family pushed since the last sort and no walk runs.
    bool stale() const {
        if constexpr (keyed)
            return sorted_stamp != Key::push_counter && depth == 0;
        return false;
    }
    // A stable sort by the family's order; live entries before expired ones.
    void sort_if_stale() {
        if constexpr (keyed) {
            if (!stale())
                return;
            sorted_stamp = Key::push_counter;
            ++depth;
            struct depth_guard {
                int32_t& d;
                ~depth_guard() { --d; }
            } guard{depth};
            // Each entry is locked once (nothing runs during the sort that could end a node); the entries
            // are then spliced into the stable order.
            struct item_t {
                const Node* node; // null: expired
                typename list_type::iterator entry;
            };
            std::vector<item_t> items;
            items.reserve(entries.size());
            for (auto it = entries.begin(); it != entries.end(); ++it)
                items.push_back({traits::lock(*it).get(), it});
            std::stable_sort(items.begin(), items.end(), [](const item_t& a, const item_t& b) {
                if (a.node && b.node)
                    return Key::node_less(*a.node, *b.node);
                return a.node && !b.node;
            });
            for (const item_t& item : items)
                entries.splice(entries.end(), entries, item.entry);
        }
    }

    // Forgets every node: inside a walk the entries stay, emptied, for the walk to erase. Nodes that the
    // release makes or pushes land in the emptied list.
    void release_entries() {
        if (depth > 0) {
            for (auto& e : entries)
                e.reset();
        } else {
            list_type old;
            old.swap(entries);
            old.clear();
        }
    }
};

} // namespace ptr_container
} // namespace quillon
