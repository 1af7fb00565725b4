// The demo's floor-wide items on the demo's own rows and texts: the Dusk Scroll darkens the floor and the
// Seeker's Lens lets the player sense the floor's items and traps for good, naming them in the log; the Alarm
// Plate's trap skill raises the alert and the Homeward Bell ends the battle as a retreat.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/floor_detection.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <map>

namespace DemoFloorItems_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;
namespace info = quillon::info;
namespace btText = quillon::btText;

constexpr int32_t mirelle = 10, dusk_scroll = 0x02000006, seekers_lens = 0x02000007, alarm_plate = 0x01000002,
                  homeward_bell = 0x02000009;

class DemoFloorItems : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UseDemoTables();
        files.set(u"btText",
                  testsupport::tagged_from_json(floortest::source_file("demo/tables/btText.json")));
        btText::reset();
        btText::install_text_source();
        UsePictureFloor({"######", "#1111#", "#1111#", "######"});
        record.state = &Battle();
    }
    void TearDown() override {
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    // The item's use record, run as the engine runs its hook before the targets.
    bool Use(fighter_t& actor, int32_t item) {
        const std::optional<info::unitinf_t> row = info::unit_row(item);
        if (!row) {
            ADD_FAILURE() << std::hex << item << " has no row";
            return false;
        }
        // Read from the belongings, an item runs the skill rows of its own id.
        const std::optional<info::skillinf_t> record_row = info::skill_row(item);
        if (!record_row) {
            ADD_FAILURE() << std::hex << item << " has no use record";
            return false;
        }
        const uint8_t* use = record_row->data();
        std::unique_ptr<action_t> a = make_action(&record, &actor, &identified, nullptr, use, nullptr);
        auto* hook = dynamic_cast<has_global_before_compute_t*>(a.get());
        EXPECT_NE(hook, nullptr) << std::hex << item;
        fighters_t fighters{&actor};
        return hook && hook->before_compute(fighters);
    }

    act::action_t record;
    std::set<int32_t> identified;
};

TEST_F(DemoFloorItems, TheAlarmPlateRaisesTheAlertAndTheHomewardBellEndsTheBattle) {
    auto player = AddPlayer(mirelle, 1, 1);
    fighter_t actor(player);
    EXPECT_FALSE(btText::name(alarm_plate).empty());
    EXPECT_FALSE(btText::name(homeward_bell).empty());
    // The trap's skill rows carry the trap's own id.
    ASSERT_TRUE(Use(actor, alarm_plate));
    ASSERT_TRUE(Battle().condition_record.alert);
    EXPECT_EQ(Battle().condition_record.alert->a, 6);
    record.suborders.clear();
    const int32_t before = data::last_result().code;
    ASSERT_TRUE(Use(actor, homeward_bell));
    EXPECT_EQ(data::last_result().code, before == -1 ? 1 : before);
    EXPECT_FALSE(record.suborders.empty()) << "the battle is held until the action has played";
    if (before == -1)
        data::sections().result.edit().code = -1;
}

TEST_F(DemoFloorItems, TheCavesFirstFloorDrawsItsTrapsAmongTheSnareAndTheAlarmPlate) {
    UseDemoTables({{u"btDropped", "dropped"}, {u"btDroppednormal", "dropped"}});
    constexpr int32_t spike_snare = 0x01000001;
    for (const int floor : {1, 2, 3}) {
        std::map<int32_t, double> weights;
        for (const info::drop_candidate_t& c : info::floor_drop_candidates(floor, 0).entries)
            weights[c.id] = c.weight;
        EXPECT_GT(weights[spike_snare], 0.0) << "floor " << floor;
        EXPECT_DOUBLE_EQ(weights[alarm_plate], 0.2) << "floor " << floor;
    }
}

TEST_F(DemoFloorItems, TheDuskScrollDarkensAndTheLensRevealsItemsAndTraps) {
    auto player = AddPlayer(mirelle, 1, 1);
    fighter_t actor(player);
    EXPECT_FALSE(btText::name(dusk_scroll).empty());
    EXPECT_FALSE(btText::name(seekers_lens).empty());

    ASSERT_TRUE(Use(actor, dusk_scroll));
    ASSERT_TRUE(Battle().condition_record.dkfh);
    EXPECT_FLOAT_EQ(*Battle().condition_record.dkfh, 0.6f);
    ASSERT_FALSE(record.suborders.empty());
    EXPECT_NE(dynamic_cast<act::show_dark_so*>(record.suborders.back().get()), nullptr);

    record.suborders.clear();
    ASSERT_TRUE(Use(actor, seekers_lens));
    EXPECT_EQ(lasting_detection(Battle().condition_record), 0x0E);
    std::u16string line;
    for (const auto& so : record.suborders)
        if (auto* log = dynamic_cast<act::show_log_t<4>*>(so.get()))
            line = log->text.c_str();
    EXPECT_EQ(line, u"You sense items, traps, hidden traps.");
}

} // namespace

} // namespace DemoFloorItems_test
