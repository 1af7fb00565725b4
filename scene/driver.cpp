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
        return std::move(node);
    }
    if (auto c = container.lock())
        c->start(node);
    return std::move(node);
}

void node_t::finish() {
    node_ptr keep = weak_from_this().lock();
    complete(false);
}

void node_t::complete(bool drive_now) {
    if (!finished) {
        finished = true;
        if (auto c = container.lock())
            c->release_node(this);
        on_finish();
    }
    if (!successors.empty()) {
        if (auto c = container.lock()) {
            while (!successors.empty()) {
                std::vector<node_ptr> moved = std::move(successors);
                successors.clear();
                for (auto& s : moved) {
                    c->start(s);
                    if (drive_now)
                        if (auto* d = dynamic_cast<has_on_drive_t*>(s.get()))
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
    if (auto* d = dynamic_cast<has_on_drive_t*>(n.get()))
        drivers.weak_list_push_pruned(std::shared_ptr<has_on_drive_t>(n, d));
    nodes.weak_list_push_pruned(n);
    n->on_start();
}

void detail::container_t::release_node(driver::node_t* n) {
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
