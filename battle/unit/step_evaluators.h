// The movement rules a decision maker and the effects call on a unit: the side-step and back-step
// evaluators (a passive and a once-per-turn chance roll on the game's keyed stream), the pick of a unit id
// from kind-84 passives, and the temporary relocation of a unit during a warp.
#pragma once

#include "battle/stratum/grid.h"
#include "qlib/Xorshift.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quillon::battle::unit {
class object_t;
class unit_t;
} // namespace quillon::battle::unit

namespace quillon::battle::logic {

// The game's keyed stream for (-1, key), made from game variables 8 to 11 when it does not exist yet.
Xorshift::xorshift_t<64>& step_stream(int32_t key);

class bs_step_t {
  public:
    class data_t {
      public:
        virtual ~data_t() = default;
        virtual bool applies(unit::unit_t& unit, unit::unit_t& candidate) = 0;
        // 1 act on the candidate, 0 give up, -1 not this candidate.
        virtual int32_t evaluate(unit::unit_t& unit, unit::unit_t& candidate) = 0;

        // The once-per-turn roll: with a target chosen it is kept and `rolled` set; a roll that chooses
        // none puts the stream back as it was.
        void roll(int32_t key, unit::unit_t& unit, unit::unit_t& candidate);
        // The record when a roll chose a target (the flag is cleared), else null (the target is dropped).
        data_t* take();

        int32_t last_turn = -1;
        std::weak_ptr<unit::unit_t> target;
        double chance = 0.0;
        bool rolled = false;
    };

    bs_step_t(int32_t key, int32_t kind) : stream_key(key), passive_kind(kind) {}
    virtual ~bs_step_t() = default;
    virtual std::unique_ptr<data_t> make_data(unit::unit_t& unit, int32_t kind) = 0;
    // Clears the flag; a unit with the passive gets a fresh data record.
    void refresh(unit::unit_t& unit);

    bool needs_refresh = true;
    std::unique_ptr<data_t> data;
    int32_t stream_key;
    int32_t passive_kind;
};

class side_step_t : public bs_step_t {
  public:
    class data_t : public bs_step_t::data_t {
      public:
        bool applies(unit::unit_t& unit, unit::unit_t& candidate) override;
        int32_t evaluate(unit::unit_t& unit, unit::unit_t& candidate) override;
    };
    side_step_t() : bs_step_t(1, 157) {}
    std::unique_ptr<bs_step_t::data_t> make_data(unit::unit_t& unit, int32_t kind) override;
};

class back_step_t : public bs_step_t {
  public:
    class data_t : public bs_step_t::data_t {
      public:
        bool applies(unit::unit_t& unit, unit::unit_t& candidate) override;
        int32_t evaluate(unit::unit_t& unit, unit::unit_t& candidate) override;
        std::vector<int32_t> excluded; // condition ids, sorted
        bool first_check = false;
    };
    back_step_t() : bs_step_t(0, 158) {}
    std::unique_ptr<bs_step_t::data_t> make_data(unit::unit_t& unit, int32_t kind) override;
};

// The unit's seed state advanced by one draw and a unit id picked from the ranges of its kind-84 passives;
// the state unchanged and 0 when the ranges name no row.
std::pair<Xorshift::xorshift_t<64>, int32_t> collect_passive_84(const unit::unit_t& unit);

// A place: x, y (either may be unset) and a facing.
struct place_t {
    int32_t x = stratum::unset_coord;
    int32_t y = stratum::unset_coord;
    int32_t dir = 4;
};

// Sets the unit's area at a place (an unset coordinate leaves the area unset) and its facing.
void locate_unit(unit::unit_t& unit, const place_t& place);

// A unit relocated for a warp: it stands at `to` while this lives; at the end it goes back to `from`, to its
// held unit's cell (facing it) or to its hug's place.
class warping_t {
  public:
    warping_t(const place_t& from, const place_t& to, std::weak_ptr<unit::object_t> linked,
              std::weak_ptr<unit::unit_t> unit);
    ~warping_t();
    warping_t(const warping_t&) = delete;
    warping_t& operator=(const warping_t&) = delete;

    void locate(const place_t& place);
    void finish();
    std::shared_ptr<unit::object_t> linked_object() const { return linked.lock(); }

    place_t from;
    place_t to;
    std::weak_ptr<unit::object_t> linked;
    std::weak_ptr<unit::unit_t> unit;
};

} // namespace quillon::battle::logic
