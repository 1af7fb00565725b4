#include "data/GameRecords.h"

namespace quillon::data {

void streak_rng_t::reseed() {
    state.seed_random();
    last = false;
    streak = 0;
}

bool streak_rng_t::adjust(double& q, int32_t streak) {
    if (q <= 0.15) {
        q = q / 0.15 * 0.175;
        return streak >= 1;
    }
    if (q >= 0.85) {
        q = 0.825 + (q - 0.85) / 0.15000000000000002 * 0.17599999999999993;
        return streak >= 1;
    }
    if (q <= 0.3) {
        q = 0.149 + (q - 0.15) / 0.15 * 0.17600000000000002;
        return streak >= 2;
    }
    if (q >= 0.7) {
        q = 0.6749999999999999 + (q - 0.7) / 0.15000000000000002 * 0.17600000000000005;
        return streak >= 2;
    }
    if (q <= 0.45) {
        q = 0.299 + (q - 0.3) / 0.15000000000000002 * 0.17600000000000005;
        return false;
    }
    if (q >= 0.55) {
        q = 0.525 + (q - 0.55) / 0.1499999999999999 * 0.17599999999999993;
        return false;
    }
    return streak >= 3;
}

bool streak_rng_t::roll(double p, bool& last, int32_t& streak, Xorshift::xorshift_t<64>& generator) {
    bool result;
    if (p <= 0) {
        result = false;
    } else if (p >= 1.0) {
        result = true;
    } else {
        double q = p;
        bool reached = adjust(q, streak);
        if (reached && q <= 0.45 && last)
            result = false;
        else if (reached && q >= 0.55 && !last)
            result = true;
        else if (reached && q > 0.45 && q < 0.55)
            result = !last;
        else
            result = q > Xorshift::canonical(generator);
    }
    if (result == last) {
        ++streak;
    } else {
        last = result;
        streak = 1;
    }
    return result;
}

} // namespace quillon::data
