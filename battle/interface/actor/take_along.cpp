#include "battle/interface/actor/take_along.h"

#include "battle/interface/actor/actor_table.h"
#include "battle/interface/puppet/implement_t.h"

namespace quillon::Interface {

namespace {

// Keeps the entries whose token lives, in order, giving each a payload made anew.
template <class Entries, class Make> void remake(Entries& entries, Make&& make) {
    Entries kept;
    for (auto& entry : entries)
        if (!entry.token.expired()) {
            entry.payload = make(entry.payload);
            kept.push_back(std::move(entry));
        }
    entries = std::move(kept);
}

} // namespace

actor_t::stop_passive_t::stop_passive_t(const std::shared_ptr<stop_passive_t>& self, core::core_t* core)
    : take_along_holder_t(self, core) {}

std::shared_ptr<const void> actor_t::stop_passive_t::freeze(puppet::implement_t* puppet) {
    if (!puppet)
        return nullptr;
    const motion_entry_t& entry = motion_table_entry(4);
    return puppet->request_passive(entry.name, 4, false, false, entry.face, entry.face_flag);
}

void actor_t::stop_passive_t::move_to(puppet::implement_t* puppet) {
    remake(entries, [puppet](const std::shared_ptr<const void>&) { return freeze(puppet); });
}

actor_t::invert_color_t::invert_color_t(const std::shared_ptr<invert_color_t>& self, core::core_t* core)
    : take_along_holder_t(self, core) {}

std::shared_ptr<const void> actor_t::invert_color_t::source(puppet::implement_t* puppet, bool flag) {
    if (!puppet)
        return nullptr;
    auto made = std::make_shared<const bool>(flag);
    puppet->push_invert(made);
    return made;
}

void actor_t::invert_color_t::move_to(puppet::implement_t* puppet) {
    remake(entries, [puppet](const std::tuple<std::shared_ptr<const void>, bool>& payload) {
        const bool flag = std::get<1>(payload);
        return std::make_tuple(source(puppet, flag), flag);
    });
}

} // namespace quillon::Interface
