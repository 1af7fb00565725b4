#include "battle/act/unit_records.h"

#include "battle/interface/actor/steps.h"

#include <limits>

namespace quillon::battle::act {

pre_unit_t::pre_unit_t(const pre_unit_t& other)
    : detail::pre_unit_t(other), area(other.area), area_now(other.area_now), values(other.values),
      riders(other.riders), values2(other.values2), centre(other.centre), centre_valid(other.centre_valid) {}

pre_unit_t& pre_unit_t::operator=(const pre_unit_t& other) {
    if (this != &other) {
        detail::pre_unit_t::operator=(other);
        area = other.area;
        area_now = other.area_now;
        values = other.values;
        riders = other.riders;
        values2 = other.values2;
        centre = other.centre;
        centre_valid = other.centre_valid;
    }
    return *this;
}

pre_unit_t::pre_unit_t(pre_unit_t&& other) noexcept
    : detail::pre_unit_t(other), area(other.area), area_now(other.area_now), values(std::move(other.values)),
      riders(std::move(other.riders)), values2(std::move(other.values2)), centre(other.centre),
      centre_valid(other.centre_valid) {}

pre_unit_t& pre_unit_t::operator=(pre_unit_t&& other) noexcept {
    if (this != &other) {
        detail::pre_unit_t::operator=(other);
        area = other.area;
        area_now = other.area_now;
        values = std::move(other.values);
        riders = std::move(other.riders);
        values2 = std::move(other.values2);
        centre = other.centre;
        centre_valid = other.centre_valid;
    }
    return *this;
}

pre_unit_t::~pre_unit_t() = default;

unit_t::unit_t() : hold_time(std::numeric_limits<double>::quiet_NaN()) {}

unit_t::~unit_t() = default;

pre_subject_t::pre_subject_t(const pre_subject_t& other)
    : facing(other.facing), linked(other.linked ? std::make_unique<linked_t>(*other.linked) : nullptr),
      next(other.next), touched(other.touched) {}

pre_subject_t& pre_subject_t::operator=(const pre_subject_t& other) {
    if (this != &other) {
        facing = other.facing;
        linked = other.linked ? std::make_unique<linked_t>(*other.linked) : nullptr;
        next = other.next;
        touched = other.touched;
    }
    return *this;
}

pre_subject_t::~pre_subject_t() = default;

subject_t::subject_t() {
    self = this;
}

subject_t::subject_t(const subject_t& other)
    : unit_t(other), pre_subject_t(other), mark_a(other.mark_a), mark_b(other.mark_b), mark_c(other.mark_c),
      count_a(other.count_a), count_b(other.count_b), count_c(other.count_c) {
    self = this;
}

subject_t& subject_t::operator=(const subject_t& other) {
    if (this != &other) {
        unit_t::operator=(other);
        pre_subject_t::operator=(other);
        mark_a = other.mark_a;
        mark_b = other.mark_b;
        mark_c = other.mark_c;
        count_a = other.count_a;
        count_b = other.count_b;
        count_c = other.count_c;
    }
    self = this;
    return *this;
}

subject_t::subject_t(subject_t&& other) noexcept
    : unit_t(std::move(other)), pre_subject_t(std::move(other)), block(std::move(other.block)),
      mark_a(other.mark_a), mark_b(other.mark_b), mark_c(other.mark_c), count_a(other.count_a),
      count_b(other.count_b), count_c(other.count_c) {
    self = this;
}

subject_t& subject_t::operator=(subject_t&& other) noexcept {
    if (this != &other) {
        unit_t::operator=(std::move(other));
        pre_subject_t::operator=(std::move(other));
        block = std::move(other.block);
        mark_a = other.mark_a;
        mark_b = other.mark_b;
        mark_c = other.mark_c;
        count_a = other.count_a;
        count_b = other.count_b;
        count_c = other.count_c;
    }
    self = this;
    return *this;
}

subject_t::~subject_t() = default;

user_t::~user_t() = default;

pileup_t::~pileup_t() = default;

} // namespace quillon::battle::act
