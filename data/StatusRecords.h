// Records of the sections "status", "dungeon" and "dung2": the player's status with the battle states of the
// valets, the dungeon record built from the dungeon seed, the second dungeon record and its reservations.
#pragma once

#include "data/ConditionMaps.h"
#include "data/SectionHolder.h"
#include "data/SectionPrimitives.h"
#include "qlib/Xorshift.h"

#include <array>
#include <cfloat>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillon::data {

// A valet's battle state kept between battles.
struct valet_state_value_t {
    double hp = DBL_MAX; // the largest double: full
    condition_map_t conditions;
    int32_t extra = 0;
};

// The battle state of one valet: a holder of its own inside the status record.
class valet_state_t : public section_t<valet_state_value_t> {
  public:
    valet_state_t();
    // The hit points (decoding the state on first access).
    double& hp() { return get().hp; }
};

// The player's status.
struct status_t {
    double hp = DBL_MAX; // full
    int32_t mp = 0x7FFFFFFF;
    int32_t tp = 0x7FFFFFFF;
    float carried = 0;
    condition_map_t conditions;
    std::map<int32_t, valet_state_t> valet_states;
    int32_t cache_a = 0;
    int32_t cache_b = -1;
    int32_t cache_c = 0;

    // `tp` clamped to 0 .. max(0, configuration entry 3, default 1).
    int32_t capped_limit() const;
    // Back to the defaults above.
    void reset();
    // The state of a valet, created with the defaults when missing.
    valet_state_t& valet_state(int32_t valet);
};

// ---- the dungeon record ----

// The generator of the dungeon seed (ivalue 8 to 11): one xorshift128-like step per draw.
struct dungeon_seed_t {
    uint32_t s[4];
    uint32_t draw();
    // The seed of the current game variables.
    static dungeon_seed_t current();
};

// Remembered identification of an item id: a state and a flag.
struct identification_t {
    uint8_t state = 0;
    uint8_t flag = 0;
    bool operator==(const identification_t&) const = default;
};
using identified_map_t = std::map<int32_t, identification_t>;

struct dungeon_t {
    static constexpr int seed_count = 29;
    int32_t first = 0; // the dungeon's music kept across a time stop
    // seed[k] for k = 1..29 (seed[0] unused); 32-bit generator states, so adjacent seeds make the pairs that
    // Xorshift::bernoulli32_pair draws from.
    Xorshift::xorshift_t<32> seed[seed_count + 1];
    int32_t counter = 4;
    section_t<identified_map_t> identified{"identified"};
    uint8_t flag_a = 1;
    int32_t after_seed17[4] = {0, 0, 0, 0};
    int32_t cell[2] = {INT32_MIN, INT32_MIN};
    uint8_t flag_b = 1;
    std::map<int32_t, std::pair<uint32_t, int32_t>> marks;
    uint8_t after_marks = 0;
    int32_t after_seed24 = 0; // the passive-14 counter
    int32_t after_seed25 = 0;
    uint8_t byte_b = 0;
    int32_t after_byte_b[2] = {0, 0};
    std::unique_ptr<std::array<int32_t, 8>> block;
    double value8 = 0;
    int32_t after_value8[2] = {0, 0};
    uint8_t byte_c = 0;
    uint8_t byte_flags[4] = {0, 0, 0, 0};
    // The per-turn list with its count and flag, emptied at every player turn start. Not part of the saved
    // record: what the list holds never outlasts the turn it was made in.
    std::deque<int32_t> per_turn;
    int32_t per_turn_count = 0;
    uint8_t per_turn_flag = 0;

    dungeon_t() = default;
    dungeon_t(const dungeon_t&) = delete;
    dungeon_t& operator=(const dungeon_t&) = delete;

    // Rebuilds the record from a dungeon seed: every field to its construction value, seeds 1 to 29 drawn in
    // field order; the identification memory emptied (nothing cached).
    void build(dungeon_seed_t seed);
    // The identification memory (decoded on first access).
    identified_map_t& identified_map() { return identified.get(); }
    // The defaults a new block takes.
    static constexpr std::array<int32_t, 8> block_defaults = {INT32_MIN, INT32_MIN, -1, 1, 1, 0, 0, 0};
};

// ---- reservations ----

template <int N> class reserve_t;

// A reservation left by a battle effect for later: kind 1, 2 or 3 and its values (b is the lookup id).
template <> class reserve_t<0> {
  public:
    virtual ~reserve_t() = default;
    int32_t kind = 0;
    int32_t a = 0, b = 0, c = 0;

    // Replaces `a` by its mapped value when the map holds it.
    virtual void remap(const std::map<int32_t, int32_t>& ids) {
        auto it = ids.find(a);
        if (it != ids.end())
            a = it->second;
    }
    // Writes a, b, c (and the kind's further values) into an open array.
    virtual void write(tagged_writer_t& out) const {
        out.write_int(a);
        out.write_int(b);
        out.write_int(c);
    }
    // Reads a, b, c (and the kind's further values) from the next elements; missing or unconvertible: 0.
    virtual void read(element_cursor_t& cursor) {
        a = next_int(cursor, 0);
        b = next_int(cursor, 0);
        c = next_int(cursor, 0);
    }

  protected:
    static int32_t next_int(element_cursor_t& cursor, int32_t def) {
        return cursor.at_end() ? def : cursor.next().as_int_or(def);
    }
};

template <> class reserve_t<1> : public reserve_t<0> {
  public:
    reserve_t() { kind = 1; }
};

template <> class reserve_t<2> : public reserve_t<0> {
  public:
    reserve_t() { kind = 2; }
    int32_t d = 0;
    void write(tagged_writer_t& out) const override {
        reserve_t<0>::write(out);
        out.write_int(d);
    }
    void read(element_cursor_t& cursor) override {
        reserve_t<0>::read(cursor);
        d = next_int(cursor, 0);
    }
};

template <> class reserve_t<3> : public reserve_t<0> {
  public:
    reserve_t() { kind = 3; }
    int32_t d = -1;
    int32_t e = -1;
    void write(tagged_writer_t& out) const override {
        reserve_t<0>::write(out);
        out.write_int(d);
        out.write_int(e);
    }
    void read(element_cursor_t& cursor) override {
        reserve_t<0>::read(cursor);
        d = next_int(cursor, -1);
        e = next_int(cursor, -1);
    }
};

// A new record of kind 1, 2 or 3; null for another kind.
std::unique_ptr<reserve_t<0>> make_reserve(int32_t kind);

// ---- the second dungeon record ----

struct dung2_t {
    int32_t bound = 0x7FFFFFFF;
    int32_t id = -1;
    int32_t id2 = -1;
    bool flag = false;
    int32_t count_a = 0;
    int32_t count_b = 0;
    std::map<int32_t, std::pair<uint32_t, int32_t>> entries;
    std::vector<std::pair<int32_t, uint32_t>> pairs;
    std::deque<int32_t> queue;
    std::vector<int32_t> unsaved;
    // Units captured on this floor: (unit id, cell index), in order; the battle hands them to the scripts.
    std::vector<std::pair<int32_t, int32_t>> captures;
    std::multimap<int32_t, std::unique_ptr<reserve_t<0>>> reservations;

    void note_pair(int32_t first, int32_t second) {
        id = first;
        id2 = second;
        flag = true;
        ++count_a;
    }
    void set_entry(int32_t key, uint32_t first, int32_t second) { entries[key] = {first, second}; }
    std::optional<std::pair<uint32_t, int32_t>> find_entry(int32_t key) const {
        auto it = entries.find(key);
        if (it == entries.end())
            return std::nullopt;
        return it->second;
    }
};

// ---- holders and singletons ----

class status_section_t : public section_t<status_t> {
  public:
    status_section_t();
};
class dungeon_section_t : public section_t<dungeon_t> {
  public:
    dungeon_section_t();
};

// The singletons, created with their defaults on first use.
status_section_t& status();
dungeon_section_t& dungeon();
dung2_t& dung2();
// The installed singletons, or null (nothing is created).
status_section_t* status_if_present();
dungeon_section_t* dungeon_if_present();
dung2_t* dung2_if_present();
// Installs a singleton (null: none), destroying the one it replaces.
void install_status(std::unique_ptr<status_section_t> holder);
void install_dungeon(std::unique_ptr<dungeon_section_t> holder);
void install_dung2(std::unique_ptr<dung2_t> record);

} // namespace quillon::data
