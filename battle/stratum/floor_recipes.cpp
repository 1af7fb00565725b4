#include "battle/stratum/floor_recipes.h"

#include "data/MasterTables.h"
#include "platform/win32/byteorder.h"
#include "qlib/btConfig.h"
#include "qlib/log.h"

#include <algorithm>
#include <stdexcept>

namespace quillon::stratum {

namespace {

constexpr uint32_t ladder_end = 1000;

[[noreturn]] void fail(const char* step) {
    if (step)
        log_print("CreateRogueMap: %s error.", step);
    throw std::domain_error("rouge map error.");
}

// Hands the generator's final state to the program-wide state on every way out.
struct state_handover_t {
    const Xorshift::xorshift_t<128>& engine;
    ~state_handover_t() { Xorshift::global_state = engine; }
};

int32_t draw_between(Xorshift::xorshift_t<128>& engine, int32_t a, int32_t b) {
    return Xorshift::uniform_int(engine, std::min(a, b), std::max(a, b));
}

} // namespace

Xorshift::xorshift_t<128> seed_engine(const floor_seed_t& seed, bool log_zero) {
    Xorshift::xorshift_t<128> engine;
    if (std::all_of(seed.begin(), seed.end(), [](uint8_t b) { return b == 0; })) {
        if (log_zero)
            log_print("floor seed is all zero: the generator starts from its published state");
        return engine;
    }
    engine.x = le_u32(seed.data());
    engine.y = le_u32(seed.data() + 4);
    engine.z = le_u32(seed.data() + 8);
    engine.w = le_u32(seed.data() + 12);
    return engine;
}

roominf_t default_room_row() {
    static const std::array<uint8_t, roominf_t::size> bytes = [] {
        std::array<uint8_t, roominf_t::size> b{};
        const int32_t fields[17] = {-1, 5, 5, 1, 1, 2, 2, 9, 9, 10, 10, 13, 13, 6, 6, 21, 15};
        for (size_t k = 0; k < 17; ++k)
            put_le_i32(b.data() + 4 * k, fields[k]);
        return b;
    }();
    return roominf_t(bytes.data());
}

std::optional<roominf_t> find_room_params(uint32_t key, Xorshift::xorshift_t<128>& engine) {
    info::room_table_t& table = info::room_table();
    auto first = table.begin(), last = table.end();
    roominf_t::key_less less;
    if (key >= ladder_end) {
        auto it = std::lower_bound(first, last, key, less);
        if (it == last || (*it).key() != key)
            return std::nullopt;
        return *it;
    }
    auto ladder_last = std::lower_bound(first, last, ladder_end, less);
    if (ladder_last == first)
        return std::nullopt;
    auto [lo, hi] = std::equal_range(first, ladder_last, key, less);
    if (hi - lo == 1)
        return *lo;
    if (hi - lo > 1)
        return lo[Xorshift::uniform_int(engine, 0, int32_t(hi - lo - 1))];
    if (hi != ladder_last)
        return *hi;
    return *(ladder_last - 1);
}

void CreateRogueMap::operator()(ROGUE::CRogueMap& map) const {
    Xorshift::xorshift_t<128> lookup = seed_engine(seed);
    std::optional<roominf_t> found = find_room_params(key, lookup);
    const roominf_t row = found ? *found : default_room_row();
    int32_t low = row.rect_count_low(), high = row.rect_count_high();
    if (found && low != high)
        low = high = draw_between(lookup, low, high);

    map.random = seed_engine(seed, true);
    state_handover_t handover{map.random};
    if (!map.SplitRect(low, high, row.block_columns(), row.block_rows(), row.min_rect_width(),
                       row.min_rect_height(), row.max_rect_width(), row.max_rect_height()))
        fail("SplitRect");
    if (!map.SetPass())
        fail("SetPass");
    if (!map.SetTip(row.min_block_width(), row.min_block_height(), row.max_block_width(),
                    row.max_block_height(), row.min_room_width(), row.min_room_height()))
        fail("SetTip");
}

void one_room_recipe_t::operator()(ROGUE::CRogueMap& map) const {
    // Sizes that no grid could hold fail like any other bad row.
    if (width > ROGUE::max_cell_span || height > ROGUE::max_cell_span) {
        log_print("one-room floor of %d x %d cells is too large", width, height);
        fail(nullptr);
    }
    map.nc = 1;
    map.nr = 1;
    map.blocks.assign(1, ROGUE::SBlock(ROGUE::block_room, 1));
    map.rects.assign(1, ROGUE::SRect{0, 0, 1, 1});
    map.W = width + 4;
    map.H = height + 5;
    const ROGUE::SCell wall = ROGUE::wall_cell(), room = ROGUE::room_cell(1, 1);
    std::vector<ROGUE::SCell> cells;
    auto walls = [&](int32_t n) { cells.insert(cells.end(), size_t(std::max(n, 0)), wall); };
    walls(2 * map.W);
    for (int32_t row = 0; row < height; ++row) {
        walls(2);
        cells.insert(cells.end(), size_t(std::max(width, 0)), room);
        walls(2);
    }
    walls(3 * map.W);
    if (map.W < 0 || map.H < 0 || int64_t(cells.size()) != int64_t(map.W) * map.H)
        fail(nullptr);
    map.cells = std::move(cells);
    map.room_rects.assign(1, ROGUE::SRect{0, 0, map.W, map.H});
}

floor_recipe_t floor_recipe(const floor_seed_t& seed, int32_t mode, uint32_t key,
                            horizontal_t<int32_t>* room_size) {
    if (mode == 0) {
        if (room_size)
            *room_size = {0, 0};
        return CreateRogueMap{key, seed};
    }
    int32_t width = 21, height = 15;
    if (mode == 1 || mode == 2) {
        Xorshift::xorshift_t<128> lookup = seed_engine(seed, true);
        std::optional<roominf_t> row = find_room_params(key, lookup);
        if (row && mode == 1) {
            width = row->one_room_width();
            height = row->one_room_height();
        } else if (row) {
            Xorshift::xorshift_t<128> sizes = seed_engine(seed);
            height = draw_between(sizes, btConfig::get_int_or(88, 10), btConfig::get_int_or(90, 20));
            width = draw_between(sizes, btConfig::get_int_or(87, 10), btConfig::get_int_or(89, 20));
        }
    }
    if (room_size)
        *room_size = {width, height};
    return one_room_recipe_t{width, height};
}

} // namespace quillon::stratum
