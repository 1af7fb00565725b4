// quillon::Xorshift: the program's xorshift engines and the draws over them, output for output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace quillon::Xorshift {

template <int Bits> struct xorshift_t;

// 64-bit xorshift (13, 7, 17); each output is the low 32 bits of the new state. Stored low word first.
template <> struct xorshift_t<64> {
    static constexpr int output_bits = 32;
    static constexpr uint64_t default_seed = 88172645463325252ull; // 0x0139408DCBBF7A44

    uint32_t lo;
    uint32_t hi;

    // The published seed.
    xorshift_t() : xorshift_t(true) {}
    // The published seed when enabled, else 0 (which yields only zeros).
    explicit xorshift_t(bool enabled) { set_state(enabled ? default_seed : 0); }
    static xorshift_t from_state(uint64_t state) {
        xorshift_t e(false);
        e.set_state(state);
        return e;
    }

    uint64_t state() const { return (static_cast<uint64_t>(hi) << 32) | lo; }
    void set_state(uint64_t s) {
        lo = static_cast<uint32_t>(s);
        hi = static_cast<uint32_t>(s >> 32);
    }
    uint32_t next() {
        uint64_t s = state();
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        set_state(s);
        return static_cast<uint32_t>(s);
    }
    uint32_t operator()() { return next(); }
    void discard(uint64_t count) {
        for (uint64_t i = 0; i < count; ++i)
            next();
    }
    // A fresh random identifier: high word = word 0, low word = word 1.
    void seed_random();
};

// 32-bit xorshift (13, 17, 5); each output is the new state shifted right by one (31 bits).
template <> struct xorshift_t<32> {
    static constexpr int output_bits = 31;

    uint32_t x;

    xorshift_t() : x(2463534242u) {}
    explicit xorshift_t(uint32_t state) : x(state) {}

    uint32_t next() {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x >> 1;
    }
    uint32_t operator()() { return next(); }
    void discard(uint64_t count) {
        for (uint64_t i = 0; i < count; ++i)
            next();
    }
    // Seeds from make_random_id32.
    void seed_random();
};

static_assert(sizeof(xorshift_t<64>) == 8 && sizeof(xorshift_t<32>) == 4, "engine states are saved as words");

// A key and its own engine: a non-zero key starts at the published seed, key 0 at state 0.
struct keyed_source_t {
    uint32_t key;
    xorshift_t<64> engine;
    explicit keyed_source_t(uint32_t k) : key(k), engine(k != 0) {}
};

// Marsaglia's xorshift128 over four 32-bit words (shifts 11, 8, 19); each output is the new w. Starts at
// the published state; an aggregate, so a saved state is written back as {x, y, z, w}.
template <> struct xorshift_t<128> {
    static constexpr int output_bits = 32;

    uint32_t x = 123456789u;
    uint32_t y = 362436069u;
    uint32_t z = 521288629u;
    uint32_t w = 88675123u;

    uint32_t next() {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
    uint32_t operator()() { return next(); }
    void discard(uint64_t count) {
        for (uint64_t i = 0; i < count; ++i)
            next();
    }
    // A fresh random identifier copied in unchanged: its four words become x, y, z and w.
    void seed_random();

    friend bool operator==(const xorshift_t&, const xorshift_t&) = default;
};

static_assert(sizeof(xorshift_t<128>) == 16, "the 128-bit state is saved as four words");

// The program-wide 128-bit state, filled once at start-up from a random identifier. Other code may save it
// and store a saved value back to replay a sequence.
using global_state_t = xorshift_t<128>;
extern global_state_t global_state;

// One step of the global state; the output is the new w.
inline uint32_t global_rand() {
    return global_state.next();
}

// The global state seen as an engine for the draws (32 bits per output).
struct global_engine_t {
    static constexpr int output_bits = 32;
    uint32_t next() { return global_rand(); }
};

// ---- draws ----

struct uniform_int_param_t {
    int32_t lo;
    int32_t hi; // inclusive
};

namespace detail {

template <class Engine> uint32_t all_bits(Engine& e) {
    constexpr int B = Engine::output_bits;
    uint32_t r = 0;
    for (int k = 0; k < 32; k += B)
        r = static_cast<uint32_t>((static_cast<uint64_t>(r) << B) | e.next());
    return r;
}

} // namespace detail

// A uniform integer in [lo, hi] by rejection; lo == hi consumes nothing.
template <class Engine> int32_t uniform_int(const uniform_int_param_t& p, Engine& e) {
    constexpr int B = Engine::output_bits;
    constexpr uint32_t M = static_cast<uint32_t>((uint64_t(1) << B) - 1);
    uint32_t d = static_cast<uint32_t>(p.hi) - static_cast<uint32_t>(p.lo);
    if (d == 0xFFFFFFFFu)
        return static_cast<int32_t>(static_cast<uint32_t>(p.lo) + detail::all_bits(e));
    uint32_t n = d + 1;
    for (;;) {
        uint32_t r = 0, m = 0;
        while (m < n - 1) {
            r = static_cast<uint32_t>((static_cast<uint64_t>(r) << B) | e.next());
            m = static_cast<uint32_t>((static_cast<uint64_t>(m) << B) | M);
        }
        if (r / n < m / n || m % n == n - 1)
            return static_cast<int32_t>(static_cast<uint32_t>(p.lo) + r % n);
    }
}
template <class Engine> int32_t uniform_int(Engine& e, int32_t lo, int32_t hi) {
    return uniform_int({lo, hi}, e);
}
// A uniform integer in [lo, hi] from the program-wide engine.
inline int32_t uniform_int128(int32_t lo, int32_t hi) {
    global_engine_t e;
    return uniform_int({lo, hi}, e);
}

// (g1 + g2 * 2^B) / 2^(2B) from two outputs; 1.0 only through rounding.
template <class Engine> double canonical(Engine& e) {
    constexpr double R = static_cast<double>(uint64_t(1) << Engine::output_bits);
    double g1 = e.next();
    double g2 = e.next();
    return (g1 + g2 * R) / (R * R);
}

// p >= 1: true and p <= 0 or NaN: false, both without a draw; else p > canonical (two outputs).
template <class Engine> bool bernoulli(Engine& e, double p) {
    if (p >= 1.0)
        return true;
    if (!(p > 0.0))
        return false;
    return p > canonical(e);
}

// One entry of a weighted list: a weight and an 8-byte value.
template <class T> struct weighted_entry_t {
    double weight;
    T value;
};

// Walks the list with u = canonical * total; the last value when the walk runs past the end; null for an
// empty list.
template <class T, class Engine = xorshift_t<64>>
const T* weighted_pick(Engine& e, const weighted_entry_t<T>* entries, size_t count, double total) {
    if (!entries || count == 0)
        return nullptr;
    double u = canonical(e) * total;
    for (size_t i = 0; i < count; ++i) {
        if (u <= entries[i].weight)
            return &entries[i].value;
        u -= entries[i].weight;
    }
    return &entries[count - 1].value;
}

// Names other parts of the program use for the same draws.
inline int32_t uniform_int32(xorshift_t<32>& e, int32_t lo, int32_t hi) {
    return uniform_int({lo, hi}, e);
}
// [0, n) from the 64-bit engine (n >= 1).
inline uint32_t uniform_below(xorshift_t<64>& e, uint32_t n) {
    return static_cast<uint32_t>(uniform_int({0, static_cast<int32_t>(n - 1)}, e));
}
// [0, n) from the 32-bit engine (n >= 1).
inline int32_t uniform_below32(xorshift_t<32>& e, int32_t n) {
    return uniform_int({0, n - 1}, e);
}
inline double canonical32(xorshift_t<32>& e) {
    return canonical(e);
}
inline double canonical64(xorshift_t<64>& e) {
    return canonical(e);
}
inline bool bernoulli32(xorshift_t<32>& e, double p) {
    return bernoulli(e, p);
}
inline bool bernoulli32b(xorshift_t<32>& e, double p) {
    return bernoulli(e, p);
}
// A chance draw on the second of two adjacent states when `second` is not 0, else on the first.
inline bool bernoulli_pair(xorshift_t<32>* pair, double p, int second) {
    return bernoulli(pair[second != 0 ? 1 : 0], p);
}
inline bool bernoulli32_pair(xorshift_t<32>* pair, double p, int second) {
    return bernoulli_pair(pair, p, second);
}

// In-place shuffle: for i = 1 .. n-1, j = uniform below i + 1; elements i and j swap when j != i.
template <class It> void shuffle(It begin, It end, xorshift_t<64>& e) {
    for (ptrdiff_t i = 1; i < end - begin; ++i) {
        ptrdiff_t j = uniform_below(e, static_cast<uint32_t>(i + 1));
        if (j != i)
            std::swap(begin[i], begin[j]);
    }
}
template <class It> void shuffle31(It begin, It end, xorshift_t<32>& e) {
    for (ptrdiff_t i = 1; i < end - begin; ++i) {
        ptrdiff_t j = uniform_below32(e, static_cast<int32_t>(i + 1));
        if (j != i)
            std::swap(begin[i], begin[j]);
    }
}
// The same shuffle over records of three 32-bit words, and over records of a 64-bit and a 32-bit value.
template <class It> void shuffle31_records(It begin, It end, xorshift_t<32>& e) {
    shuffle31(begin, end, e);
}
template <class It> void shuffle31_wide_records(It begin, It end, xorshift_t<32>& e) {
    shuffle31(begin, end, e);
}

} // namespace quillon::Xorshift
