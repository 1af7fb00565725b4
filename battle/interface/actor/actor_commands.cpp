#include "battle/interface/actor/actor_commands.h"

#include "battle/interface/actor/actor_t.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/step.h"
#include "scene/core.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <typeinfo>
#include <vector>

namespace quillon::Interface {

has_actors_t::has_actors_t(std::vector<int32_t> units) : units(std::move(units)) {
    std::sort(this->units.begin(), this->units.end());
}

void moment_actor_command_t::perform() {
    if (!implement)
        return;
    if (std::shared_ptr<actor_t> actor = implement->find_actor(unit))
        perform_on(*actor);
}

void actor_callback_t::perform_on(actor_t& actor) {
    if (actor_action)
        actor_action(actor);
}

// ---- lasting commands on an actor ----

void sustained_actor_command_t::on_start() {
    std::shared_ptr<actor_t> found = implement ? implement->find_actor(unit) : nullptr;
    if (!found) {
        actor.reset();
        finish();
        return;
    }
    puppet::holder_t* holder = found->puppet ? found->puppet->impl->holder.get() : nullptr;
    if (by_actor && holder) {
        if (!holder->children)
            holder->children = std::make_unique<puppet::attached_nodes_t>(
                implement->core ? implement->core->advancers.get() : nullptr);
        const std::shared_ptr<sustained_actor_command_t> self =
            std::static_pointer_cast<sustained_actor_command_t>(shared_from_this());
        holder->children->nodes.push_back(std::shared_ptr<advancer::node_t>(self));
    } else {
        sustained_command_t::on_start();
    }
    actor = found;
    on_actor_start(*found);
}

void sustained_actor_command_t::on_finish() {
    // A finished command left in a puppet's list is passed over until its last holder lets it go.
    sustained_command_t::on_finish();
    std::shared_ptr<actor_t> a = current_actor();
    on_actor_finish(a.get());
}

std::shared_ptr<actor_t> sustained_actor_command_t::current_actor() const {
    if (started)
        return actor.lock();
    return implement ? implement->find_actor(unit) : nullptr;
}

std::shared_ptr<actor_t> sustained_actor_command_t::begin_step(const inputter::state_t& step) {
    if (finished || !live(step))
        return nullptr;
    std::shared_ptr<actor_t> a = current_actor();
    if (!a)
        finish();
    return a;
}

void unit_wait_t::advance(const inputter::state_t&) {
    if (!finished && watched.expired())
        finish();
}

namespace {

// What a node is to the predicates: an odd wait, a node of one unit or of several (with where that part
// lies in the node), or none of these. The predicates run over every node of a container each time an order
// waits on units, and a cross-cast searches the node's bases each time; the answer depends only on the
// node's type, so it is found once per type.
struct node_kind_t {
    enum kind_t { none, odd, single, several };
    const std::type_info* type;
    kind_t kind;
    std::ptrdiff_t offset; // of the has_actor_t or has_actors_t part from the node's start
};

// The node's kind from the list of every type met so far (worked out and added when its type is new), kept in
// `slot` too.
[[gnu::noinline]] const node_kind_t& remember_kind(const driver::node_t& node, node_kind_t& slot) {
    // Few node types exist; a type's description is one object in the program, so its address names it
    // (a second description of the same type would only add an entry).
    thread_local std::vector<node_kind_t> known;
    const std::type_info& type = typeid(node);
    for (const node_kind_t& k : known)
        if (k.type == &type)
            return slot = k;
    node_kind_t k{&type, node_kind_t::none, 0};
    const char* start = reinterpret_cast<const char*>(&node);
    if (dynamic_cast<const odd_t*>(&node)) {
        k.kind = node_kind_t::odd;
    } else if (const auto* single = dynamic_cast<const has_actor_t*>(&node)) {
        k.kind = node_kind_t::single;
        k.offset = reinterpret_cast<const char*>(single) - start;
    } else if (const auto* several = dynamic_cast<const has_actors_t*>(&node)) {
        k.kind = node_kind_t::several;
        k.offset = reinterpret_cast<const char*>(several) - start;
    }
    known.push_back(k);
    return slot = k;
}

// A small table by the type description's address answers first (it needs no set-up, so a thread reads it
// without a check); the list of every type met behind it.
constexpr size_t kRecentKinds = 64;
thread_local node_kind_t recent_kinds[kRecentKinds];

inline const node_kind_t& actor_commands_kind_of(const driver::node_t& node) {
    const std::type_info& type = typeid(node);
    node_kind_t& slot = recent_kinds[(reinterpret_cast<uintptr_t>(&type) >> 3) % kRecentKinds];
    if (slot.type == &type) [[likely]]
        return slot;
    return remember_kind(node, slot);
}

// The rules both predicates share: finished nodes never, odd waits always, else the node's units.
template <class One, class Many> bool select(const driver::node_t& node, One&& one, Many&& many) {
    if (node.finished)
        return false;
    const node_kind_t& k = actor_commands_kind_of(node);
    const char* part = reinterpret_cast<const char*>(&node) + k.offset;
    switch (k.kind) {
    case node_kind_t::odd:
        return true;
    case node_kind_t::single:
        return one(reinterpret_cast<const has_actor_t*>(part)->unit);
    case node_kind_t::several:
        return many(reinterpret_cast<const has_actors_t*>(part)->units);
    case node_kind_t::none:
        break;
    }
    return false;
}

} // namespace

bool is_actor_t::operator()(const driver::node_t& node) const {
    return select(
        node, [this](int32_t u) { return u == unit; },
        [this](const std::vector<int32_t>& units) {
            return std::binary_search(units.begin(), units.end(), unit);
        });
}

is_actors_t::is_actors_t(std::vector<int32_t> units) : units(std::move(units)) {
    std::sort(this->units.begin(), this->units.end());
}

namespace {

// Whether a unit of `theirs` is among `ours` (sorted); out of line, so that the common answers stay short.
[[gnu::noinline]] bool any_of_units(const std::vector<int32_t>& ours, const std::vector<int32_t>& theirs) {
    return std::any_of(theirs.begin(), theirs.end(),
                       [&ours](int32_t u) { return std::binary_search(ours.begin(), ours.end(), u); });
}

} // namespace

bool is_actors_t::operator()(const driver::node_t& node) const {
    return select(
        node, [this](int32_t u) { return std::binary_search(units.begin(), units.end(), u); },
        [this](const std::vector<int32_t>& theirs) { return any_of_units(units, theirs); });
}

void actor_join_keys(const driver::node_t& node, driver::join_keys_t& keys) {
    const node_kind_t& k = actor_commands_kind_of(node);
    const char* part = reinterpret_cast<const char*>(&node) + k.offset;
    switch (k.kind) {
    case node_kind_t::odd:
        keys.always = true;
        break;
    case node_kind_t::single:
        keys.keys.push_back(reinterpret_cast<const has_actor_t*>(part)->unit);
        break;
    case node_kind_t::several:
        keys.keys = reinterpret_cast<const has_actors_t*>(part)->units;
        break;
    case node_kind_t::none:
        break;
    }
}

driver::node_ptr make_actor_callback(implement_t* implement, int32_t unit, std::shared_ptr<void> object) {
    return std::make_shared<actor_callback_t>(implement, unit, [held = std::move(object)](actor_t& actor) {
        if (held)
            actor.held_objects.push_back(held);
    });
}

} // namespace quillon::Interface
