// Random identifiers, the global xorshift state and floating-point helpers.
#include "qlib/Random.h"
#include "qlib/Lock.h"

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>

namespace quillon {
namespace {

// Converts as the processor does: NaN and values outside the range give the "integer indefinite" value,
// the most negative one.
int64_t to_int64_indefinite(double v) {
    if (!(v >= -9223372036854775808.0 && v < 9223372036854775808.0))
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

} // namespace

id128_t make_random_id128() {
    static CriticalSection lock;
    CriticalSectionLock guard(lock);
    static std::mt19937 engine = [] {
        unsigned seed = 0;
        if (rand_s(&seed) != 0)
            throw std::runtime_error("invalid random_device value");
        std::mt19937 e(seed);
        e.discard(100);
        return e;
    }();
    id128_t id;
    for (int k = 3; k >= 0; --k)
        id.words[k] = static_cast<uint32_t>(engine());
    for (uint32_t& word : id.words)
        for (int redraw = 0; word == 0 && redraw < 4; ++redraw)
            word = static_cast<uint32_t>(engine());
    return id;
}

uint32_t make_random_id32() {
    return make_random_id128().words[0];
}

bool id128_not_equal(const id128_t& a, const id128_t& b) {
    for (int k = 0; k < 4; ++k)
        if (a.words[k] != b.words[k])
            return true;
    return false;
}

float next_float_up(float x) {
    if (std::isnan(x) || x == std::numeric_limits<float>::infinity())
        return x;
    if (x == 0.0f)
        return std::bit_cast<float>(uint32_t(1));
    uint32_t bits = std::bit_cast<uint32_t>(x);
    return std::bit_cast<float>(x > 0.0f ? bits + 1 : bits - 1);
}

float wrap_period(float x, const float* period_ptr) {
    float period = *period_ptr;
    if (std::isnan(x) || std::isnan(period))
        return std::numeric_limits<float>::quiet_NaN();
    if (period <= 0.0f)
        return 0.0f;
    if (std::isinf(period))
        return std::numeric_limits<float>::quiet_NaN();
    if (x == std::numeric_limits<float>::infinity())
        return period;
    if (x == -std::numeric_limits<float>::infinity())
        return 0.0f;
    if (x < 0.0f) {
        float q = std::floor(-x / period);
        float shifted = q * period + period + x;
        return std::fmod(shifted, period);
    }
    return std::fmod(x, period);
}

namespace Xorshift {

global_state_t global_state = {0, 0, 0, 0};

void seed_global_state() {
    global_state.seed_random();
}

void xorshift_t<128>::seed_random() {
    const id128_t id = make_random_id128();
    *this = {id.words[0], id.words[1], id.words[2], id.words[3]};
}

void xorshift_t<64>::seed_random() {
    id128_t id = make_random_id128();
    hi = id.words[0];
    lo = id.words[1];
}

void xorshift_t<32>::seed_random() {
    x = make_random_id32();
}

namespace {
// The global state is ready before anything in the program's entry draws from it.
const bool global_state_seeded = (seed_global_state(), true);
} // namespace

} // namespace Xorshift
} // namespace quillon

double round_half_even(double x) {
    double h = x >= 0 ? x + 0.5 : x - 0.5;
    double r = h >= 0 ? std::floor(h) : std::ceil(h);
    if (x - std::floor(x) == 0.5 && (quillon::to_int64_indefinite(r) & 1) != 0)
        r = x >= 0 ? r - 1 : r + 1;
    return r;
}

double float_next_below(double x) {
    if (std::isnan(x) || x == -std::numeric_limits<double>::infinity())
        return x;
    if (x == 0.0)
        return std::bit_cast<double>(uint64_t(0x8000000000000001ull));
    uint64_t bits = std::bit_cast<uint64_t>(x);
    return std::bit_cast<double>(x > 0.0 ? bits - 1 : bits + 1);
}
