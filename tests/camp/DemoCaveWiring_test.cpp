// The demo's cave built headless with the camp wired in after the battle, as the program installs the two:
// the camp's script functions are there when the cave's first floor is laid out, so its gifts lie in the bag
// and on their shortcut keys.
#include "camp/camp_entries.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "tests/support/battle/BattleSimulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace DemoCaveWiring_test {

namespace {

class DemoCaveWiring : public battletest::BattleSimulation {
  protected:
    bool InBag(int32_t id) {
        const std::vector<quillon::data::item_t>& bag =
            quillon::data::item_section(quillon::data::item_list_id_t::items).get().items;
        return std::any_of(bag.begin(), bag.end(),
                           [id](const quillon::data::item_t& item) { return item.id == id; });
    }
};

constexpr std::array<uint32_t, 4> seed{0x7E57CA5Eu, 0x00C0FFEEu, 0x12345678u, 0x0BADF00Du};
constexpr int32_t blink_scroll = 0x02000008, dusk_scroll = 0x02000006, seekers_lens = 0x02000007,
                  whetstone_scroll = 0x02000051;

} // namespace

TEST_F(DemoCaveWiring, WithTheCampWiredTheFirstFloorHandsOutItsScrolls) {
    more_wiring = &quillon::camp::install;
    BuildDemoBattle("cave", seed);
    for (const int32_t id : {blink_scroll, dusk_scroll, seekers_lens, whetstone_scroll})
        EXPECT_TRUE(InBag(id)) << std::hex << id;
}

} // namespace DemoCaveWiring_test
