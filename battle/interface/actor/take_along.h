// The actor's take-along holders: while any of their tokens lives, one keeps the actor's puppet drawn with
// inverted colours (or, for a newer token asking so, normally), the other keeps it frozen in "FREEZE". A time
// stop hands every field-time actor one token for both.
#pragma once

#include "battle/interface/actor/actor_t.h"
#include "scene/take_along_holder.h"

#include <memory>
#include <tuple>

namespace quillon::puppet {
class implement_t;
}

namespace quillon::Interface {

template <class T>
class actor_t::take_along_holder_t : public core::TAKE_ALONG_HOLDER::take_along_holder_t<T> {
  public:
    using core::TAKE_ALONG_HOLDER::take_along_holder_t<T>::take_along_holder_t;
};

// Entries: {token, the "FREEZE" request}.
class actor_t::stop_passive_t : public actor_t::take_along_holder_t<std::shared_ptr<const void>>,
                                public pre_shared::enable_pre_shared_from_this<stop_passive_t> {
  public:
    stop_passive_t(const std::shared_ptr<stop_passive_t>& self, core::core_t* core);
    // The freeze request on a puppet (none without one).
    static std::shared_ptr<const void> freeze(puppet::implement_t* puppet);
    // Drops the entries whose token expired and makes the others' requests anew on `puppet`.
    void move_to(puppet::implement_t* puppet);
};

// Entries: {token, {the invert source (a shared bool), the invert flag}}.
class actor_t::invert_color_t
    : public actor_t::take_along_holder_t<std::tuple<std::shared_ptr<const void>, bool>>,
      public pre_shared::enable_pre_shared_from_this<invert_color_t> {
  public:
    invert_color_t(const std::shared_ptr<invert_color_t>& self, core::core_t* core);
    // An invert source holding `flag`, pushed onto the puppet (none without one).
    static std::shared_ptr<const void> source(puppet::implement_t* puppet, bool flag);
    void move_to(puppet::implement_t* puppet);
};

} // namespace quillon::Interface
