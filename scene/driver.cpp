#include "scene/driver.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace quillon::driver {

namespace {

// Each walk has a number of its own in the program; a node met by the walk carries it (node_t::walk_mark), so
// that telling whether a walk met a node costs one comparison. A walk's predicate never starts another walk.
uint64_t next_walk_mark() {
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Depth-first from each root in order, following successors in order; the first path that reaches a node
// decides. With a predicate, a flag travels down each path (asked only while it is false) and only ends
// reached with the flag set are collected.
std::vector<node_t*> collect_ends(const std::vector<node_t*>& roots, const predicate_t* predicate) {
    std::vector<node_t*> ends;
    const uint64_t mark = next_walk_mark();
    std::vector<std::pair<node_t*, bool>> stack;
    for (node_t* root : roots) {
        stack.emplace_back(root, false);
        while (!stack.empty()) {
            auto [node, flag] = stack.back();
            stack.pop_back();
            if (node->walk_mark == mark)
                continue;
            node->walk_mark = mark;
            if (predicate && !flag)
                flag = (*predicate)(*node);
            if (node->successors.empty()) {
                if (!predicate || flag)
                    ends.push_back(node);
                continue;
            }
            // A successor the walk has met already would be passed over when taken off the stack.
            for (auto it = node->successors.rbegin(); it != node->successors.rend(); ++it)
                if (*it && (*it)->walk_mark != mark)
                    stack.emplace_back(it->get(), flag);
        }
    }
    return ends;
}

// The stopper starts when the first end finishes and completes once every end has expired.
void attach_stopper(const std::shared_ptr<stopper_t>& stopper, std::vector<node_t*> ends) {
    std::sort(ends.begin(), ends.end(), std::less<node_t*>());
    stopper->blockers.reserve(stopper->blockers.size() + ends.size());
    for (node_t* end : ends) {
        end->push(node_ptr(stopper));
        stopper->blockers.push_back(end->shared_from_this());
    }
}

node_ptr make_waiter(std::vector<node_t*> ends, const std::shared_ptr<detail::container_t>& owner) {
    if (ends.empty()) {
        if (owner)
            return owner->push(nullptr);
        return make_dummy();
    }
    auto stopper = make_stopper();
    attach_stopper(stopper, std::move(ends));
    return stopper;
}

stopper_slot& fill_slot(stopper_slot& slot, std::vector<node_t*> ends,
                        const std::shared_ptr<detail::container_t>& owner) {
    node_ptr dummy;
    if (ends.empty()) {
        dummy = make_dummy();
        if (owner)
            owner->push(dummy);
        ends.push_back(dummy.get());
    }
    if (!slot)
        slot = make_stopper();
    attach_stopper(slot, std::move(ends));
    return slot;
}

// ---- the kept walk ----
//
// The kept walk is the tree collect_ends walks: a node's parent is the node the walk first reaches it from
// (none for the node a root's walk starts at), its children in the order the walk reaches them. A node
// is in the tree while its stamp is the index's. A join over keys collects, below each candidate the
// predicate accepts, the ends of the candidate's part of the tree: the ends collect_ends reaches with the
// flag set.

bool in_walk(const node_t& n, const detail::walk_index_t& index) {
    return index.valid && n.walk_place.stamp == index.stamp;
}

void drop_walk(detail::walk_index_t& index) {
    index.valid = false;
    index.stamp = next_walk_mark();
}

// The container whose kept walk the node is in, or null. Nothing the caller does with it runs code that could
// destroy a container.
detail::container_t* walk_owner(const node_t& n) {
    const node_t::walk_place_t& place = n.walk_place;
    if (place.stamp == 0 || place.owner.expired())
        return nullptr;
    detail::container_t* owner = place.owner_at;
    if (!owner->index || !in_walk(n, *owner->index))
        return nullptr;
    return owner;
}

// Makes n, which has no children, the last child of `parent` (a root without one).
void place_last(detail::walk_index_t& index, node_t* n, node_t* parent) {
    node_t::walk_place_t& place = n->walk_place;
    place.parent = parent;
    place.prev_sibling = parent ? parent->walk_place.last_child : nullptr;
    place.next_sibling = nullptr;
    place.order = ++index.next_order;
    place.depth = parent ? parent->walk_place.depth + 1 : 0;
    if (parent) {
        if (place.prev_sibling)
            place.prev_sibling->walk_place.next_sibling = n;
        else
            parent->walk_place.first_child = n;
        parent->walk_place.last_child = n;
    }
}

// Places n in the tree as the last child of `parent` (a root without one) and files it by its keys.
void add_to_walk(detail::container_t& c, node_t* n, node_t* parent) {
    detail::walk_index_t& index = *c.index;
    node_t::walk_place_t& place = n->walk_place;
    // A node the chains of two containers reach has one place: the other container's walk lets it go.
    if (detail::container_t* other = walk_owner(*n); other && other != &c)
        drop_walk(*other->index);
    if (place.owner_at != &c || place.owner.expired()) {
        place.owner = c.weak_from_this();
        place.owner_at = &c;
    }
    place.stamp = index.stamp;
    place.first_child = place.last_child = nullptr;
    place_last(index, n, parent);
    join_keys_t& keys = index.scratch;
    keys.always = false;
    keys.keys.clear();
    index.keys_of(*n, keys);
    if (keys.always)
        index.always.push_back(n);
    for (int32_t key : keys.keys)
        index.by_key[key].push_back(n);
}

// Takes a node without children out of its parent's children.
void unlink_leaf(node_t* n) {
    node_t::walk_place_t& place = n->walk_place;
    node_t::walk_place_t* parent = place.parent ? &place.parent->walk_place : nullptr;
    if (place.prev_sibling)
        place.prev_sibling->walk_place.next_sibling = place.next_sibling;
    else if (parent)
        parent->first_child = place.next_sibling;
    if (place.next_sibling)
        place.next_sibling->walk_place.prev_sibling = place.prev_sibling;
    else if (parent)
        parent->last_child = place.prev_sibling;
}

// Whether the walk reaches z only after everything it reaches from x's place in the tree.
bool after_part_of(const node_t* z, const node_t* x) {
    const node_t* a = z;
    const node_t* b = x;
    while (a->walk_place.depth > b->walk_place.depth)
        a = a->walk_place.parent;
    if (a == b)
        return false; // z lies below x
    while (b->walk_place.depth > a->walk_place.depth)
        b = b->walk_place.parent;
    if (a == b)
        return false; // z lies above x
    while (a->walk_place.parent != b->walk_place.parent) {
        a = a->walk_place.parent;
        b = b->walk_place.parent;
    }
    return a->walk_place.order > b->walk_place.order;
}

// Walks on from `start`, reached from `parent`, as collect_ends would at that point: the nodes not yet in
// the tree join it; a node already in it is passed over. When x is given, the walk reaches `start` through
// an edge newly added as x's last successor, and a node already in the tree that the walk so far reached
// only after x's part would now be reached first from here: the tree no longer holds and is dropped.
void extend_walk(detail::container_t& c, node_t* start, node_t* parent, const node_t* x) {
    detail::walk_index_t& index = *c.index;
    const uint64_t mark = next_walk_mark();
    std::vector<std::pair<node_t*, node_t*>> stack = std::move(index.stack);
    stack.clear();
    stack.emplace_back(start, parent);
    while (!stack.empty()) {
        auto [node, from] = stack.back();
        stack.pop_back();
        if (node->walk_mark == mark)
            continue;
        if (in_walk(*node, index)) {
            if (x && after_part_of(node, x)) {
                drop_walk(index);
                break;
            }
            continue;
        }
        node->walk_mark = mark;
        add_to_walk(c, node, from);
        for (auto it = node->successors.rbegin(); it != node->successors.rend(); ++it)
            if (*it && (*it)->walk_mark != mark)
                stack.emplace_back(it->get(), node);
    }
    index.stack = std::move(stack);
}

// y was pushed after x, which is in the kept walk and unfinished.
void walk_after_push(detail::container_t& c, node_t* x, node_t* y) {
    detail::walk_index_t& index = *c.index;
    if (!in_walk(*y, index)) {
        if (y->successors.empty())
            add_to_walk(c, y, x); // the common case: a new node at the end of a chain
        else
            extend_walk(c, y, x, x);
        return;
    }
    if (!after_part_of(y, x))
        return; // the walk meets y before it reaches the new edge
    if (!y->successors.empty()) {
        drop_walk(index);
        return;
    }
    // A node without successors moves to where the walk now reaches it first.
    unlink_leaf(y);
    place_last(index, y, x);
}

// The roots of a container's join: its running nodes in list order; empty entries are dropped on the way
// when no walk of the list runs.
std::vector<node_t*> container_roots(detail::container_t& c) {
    std::vector<node_t*> roots;
    auto& entries = c.nodes.entries;
    for (auto it = entries.begin(); it != entries.end();) {
        if (*it) {
            roots.push_back(it->get());
            ++it;
        } else if (c.nodes.depth == 0) {
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
    return roots;
}

void rebuild_walk(detail::container_t& c) {
    detail::walk_index_t& index = *c.index;
    index.stamp = next_walk_mark();
    index.valid = true;
    index.always.clear();
    index.by_key.clear();
    for (node_t* root : container_roots(c))
        if (!in_walk(*root, index))
            extend_walk(c, root, nullptr, nullptr);
}

} // namespace

// ---- node_t ----

node_t::~node_t() {
    if (!finished)
        complete(false);
}

node_ptr node_t::push(node_ptr&& node) {
    if (!node)
        node = make_dummy();
    if (!finished) {
        successors.push_back(node);
        if (detail::container_t* owner = walk_owner(*this))
            walk_after_push(*owner, this, node.get());
        return std::move(node);
    }
    if (auto c = container.lock())
        c->start(node);
    return std::move(node);
}

has_on_drive_t* node_t::driven_part() {
    if (!driven_known_) {
        driven_ = dynamic_cast<has_on_drive_t*>(this);
        driven_known_ = true;
    }
    return driven_;
}

void node_t::finish() {
    node_ptr keep = weak_from_this().lock();
    complete(false);
}

void node_t::complete(bool drive_now) {
    // Finishing changes what a predicate answers and which nodes are roots.
    if (detail::container_t* owner = walk_owner(*this))
        drop_walk(*owner->index);
    if (!finished) {
        finished = true;
        if (auto c = container.lock())
            c->release_node(this);
        on_finish();
    }
    if (!successors.empty()) {
        if (auto c = container.lock()) {
            while (!successors.empty()) {
                successor_list_t moved = std::move(successors);
                for (auto& s : moved) {
                    c->start(s);
                    if (drive_now)
                        if (auto* d = s->driven_part())
                            d->on_drive();
                }
            }
        }
    }
    auto c = container.lock();
    if (successors.empty() && c && c->empty())
        c->became_empty = true;
}

stopper_slot& node_t::join_if_into(stopper_slot& slot, const predicate_t& predicate) {
    return fill_slot(slot, collect_ends({this}, &predicate), container.lock());
}

node_ptr node_t::join_if(const predicate_t& predicate) {
    return make_waiter(collect_ends({this}, &predicate), container.lock());
}

stopper_slot& node_t::join_into(stopper_slot& slot) {
    return fill_slot(slot, collect_ends({this}, nullptr), container.lock());
}

node_ptr node_t::join() {
    return make_waiter(collect_ends({this}, nullptr), container.lock());
}

// ---- dummy and stopper ----

bool dummy_t::on_drive() {
    node_ptr keep = weak_from_this().lock();
    complete(true);
    return true;
}

bool stopper_t::check() {
    while (!blockers.empty()) {
        node_ptr blocker = blockers.back().lock();
        if (blocker && blocker.get() != this)
            break;
        blockers.pop_back();
    }
    if (!blockers.empty())
        return false;
    node_ptr keep = weak_from_this().lock();
    complete(true);
    return true;
}

node_ptr make_dummy() {
    return std::make_shared<dummy_t>();
}

std::shared_ptr<stopper_t> make_stopper() {
    return std::make_shared<stopper_t>();
}

// ---- detail::container_t ----

node_ptr detail::container_t::push(node_ptr node) {
    if (!node)
        node = make_dummy();
    start(node);
    return node;
}

void detail::container_t::start(const node_ptr& n) {
    if (n->started)
        return;
    n->started = true;
    n->container = shared_from_this();
    if (auto* d = n->driven_part())
        drivers.weak_list_push_pruned(std::shared_ptr<has_on_drive_t>(n, d));
    nodes.weak_list_push_pruned(n);
    if (index && index->valid && !in_walk(*n, *index))
        extend_walk(*this, n.get(), nullptr, nullptr);
    n->on_start();
}

void detail::container_t::release_node(driver::node_t* n) {
    // A node finishing in its destructor is no has_on_drive_t any more: the cast, unlike driven_part, says
    // so.
    if (auto* d = dynamic_cast<has_on_drive_t*>(n)) {
        auto& entries = drivers.entries;
        for (auto it = entries.end(); it != entries.begin();) {
            --it;
            if (it->lock().get() == d) {
                if (drivers.depth == 0)
                    entries.erase(it);
                else
                    it->reset();
                break;
            }
        }
    }
    auto& entries = nodes.entries;
    for (auto it = entries.end(); it != entries.begin();) {
        --it;
        if (it->get() == n) {
            // The finishing node keeps itself alive; resetting the entry cannot destroy it here.
            it->reset();
            break;
        }
    }
}

bool detail::container_t::empty() {
    auto& entries = nodes.entries;
    if (entries.empty())
        return true;
    if (nodes.depth > 0)
        return std::none_of(entries.begin(), entries.end(), [](const node_ptr& e) { return e != nullptr; });
    while (!entries.empty() && !entries.front())
        entries.pop_front();
    return entries.empty();
}

void detail::container_t::advance(const inputter::state_t&) {
    drivers.walk([](has_on_drive_t& d) { d.on_drive(); });
    if (became_empty) {
        became_empty = false;
        if (owner && owner->on_empty && empty())
            owner->on_empty();
    }
}

// ---- container_t ----

container_t::container_t(int32_t priority, advancer::container_t& advancers)
    : detail(std::make_shared<detail::container_t>(priority, this)) {
    advancers.weak_list_push_pruned(detail);
}

container_t::~container_t() {
    detail->owner = nullptr;
}

node_ptr container_t::push(node_ptr&& node) {
    return detail->push(std::move(node));
}

stopper_slot& container_t::join_if_into(stopper_slot& slot, const predicate_t& predicate) {
    return fill_slot(slot, collect_ends(container_roots(*detail), &predicate), detail);
}

node_ptr container_t::join_if(const predicate_t& predicate) {
    return make_waiter(collect_ends(container_roots(*detail), &predicate), detail);
}

stopper_slot& container_t::join_into(stopper_slot& slot) {
    return fill_slot(slot, collect_ends(container_roots(*detail), nullptr), detail);
}

node_ptr container_t::join() {
    return make_waiter(collect_ends(container_roots(*detail), nullptr), detail);
}

void container_t::index_joins(key_function_t keys_of) {
    detail->index = std::make_unique<detail::walk_index_t>(std::move(keys_of));
}

node_ptr container_t::join_if(const predicate_t& predicate, const std::vector<int32_t>& keys) {
    if (!detail->index)
        return join_if(predicate);
    detail::walk_index_t& index = *detail->index;
    if (!index.valid)
        rebuild_walk(*detail);
    std::vector<node_t*> ends;
    const uint64_t mark = next_walk_mark();
    std::vector<std::pair<node_t*, node_t*>> stack = std::move(index.stack);
    stack.clear();
    auto take = [&](node_t* candidate) {
        if (candidate->walk_mark == mark || !in_walk(*candidate, index) || !predicate(*candidate))
            return;
        // The part of the tree below an accepted candidate; a part met already was taken whole.
        stack.emplace_back(candidate, nullptr);
        while (!stack.empty()) {
            node_t* node = stack.back().first;
            stack.pop_back();
            node->walk_mark = mark;
            if (node->successors.empty())
                ends.push_back(node);
            for (node_t* child = node->walk_place.first_child; child; child = child->walk_place.next_sibling)
                if (child->walk_mark != mark)
                    stack.emplace_back(child, nullptr);
        }
    };
    for (node_t* candidate : index.always)
        take(candidate);
    for (int32_t key : keys) {
        auto found = index.by_key.find(key);
        if (found != index.by_key.end())
            for (node_t* candidate : found->second)
                take(candidate);
    }
    index.stack = std::move(stack);
    return make_waiter(std::move(ends), detail);
}

bool container_t::drive(double dt) {
    std::shared_ptr<detail::container_t> keep = detail;
    inputter::state_t state;
    state.dt = dt;
    state.running_dt = dt;
    state.window_active = state.on_top = state.running = state.accepts_input = true;
    keep->advance(state);
    return !keep->empty();
}

} // namespace quillon::driver
