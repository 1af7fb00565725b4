// Fuzzes an enemy's stored state ("npc"): any bytes as the tagged document, read into a record and into a
// restored enemy (decoded lazily on first use), encoded again; what one encoding reads back encodes the same.
#include "battle/unit/enemy_unit_t.h"
#include "fuzz/harness/FuzzHarness.h"

#include <cstdlib>

namespace {

using namespace quillon::battle::unit;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzharness::Quiet();
    const std::vector<uint8_t> bytes(data, data + size);
    enemy_state_t read;
    decode_enemy_state(bytes, read);
    const std::vector<uint8_t> once = encode_enemy_state(read);
    enemy_state_t again;
    decode_enemy_state(once, again);
    if (encode_enemy_state(again) != once)
        std::abort();

    // The unit's own path: restored from the bytes, read on first use, saved again.
    unit_init_t init;
    init.id = 0x20000001;
    enemy_init_t enemy;
    enemy.restored = true;
    enemy.state = bytes;
    auto unit = std::make_shared<enemy_unit_t>(init, enemy);
    unit->enemy_state();
    unit->take_amount(nullptr, 3);
    unit->add_takeable_amount(int32_t(size));
    quillon::data::tagged_writer_t root =
        quillon::data::tagged_writer_t::begin_root(quillon::data::tagged_writer_t::object);
    unit->save(root);
    std::vector<uint8_t> saved;
    root.finish(saved);
    return 0;
}
