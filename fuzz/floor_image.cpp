// Fuzzes the saved floor image: any bytes restored into a held floor of a fixed seed, then the floor's
// picture, its image written again and a route over the restored cells.
#include "battle/stratum/floor_t.h"
#include "fuzz/harness/FuzzHarness.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quillon::stratum;
    fuzzharness::Quiet();
    if (!held_floor()) {
        floor_seed_t seed{};
        for (size_t i = 0; i < seed.size(); ++i)
            seed[i] = uint8_t(i * 37 + 11);
        make_floor(seed, nullptr, nullptr, 0, 0);
    }
    floor_t& floor = *held_floor();
    floor.restore(std::vector<uint8_t>(data, data + size));
    std::vector<uint8_t> image;
    floor.map.WriteImage(image);
    size_t sum = image.size() + floor.dump_lines().size();
    if (floor.room_count > 1)
        sum += floor.find_route(cell_index(floor.room_bounds(0).low), cell_index(floor.room_bounds(1).low))
                   .size();
    sum += size_t(cell_link_at({1, 1}) + room_of_cell(int32_t(size)));
    (void)sum;
    return 0;
}
