// The demo's item and trap rows on the demo's own tables and texts: the Whetstone Scroll hones the worn
// weapon, the Glass Tonic is a fragile stack, the Fog Rune makes the player forget the floor, and the Snare
// Toss lays the configured trap kinds around its user with its line and its usage set.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/floor_detection.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/MasterTables.h"
#include "data/ParamSets.h"
#include "qlib/btConfig.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"
#include "tests/support/battle/TraceRecorder.h"

#include <gtest/gtest.h>

namespace DemoItemActions_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace unit = quillon::battle::unit;
namespace data = quillon::data;
namespace info = quillon::info;
namespace btText = quillon::btText;

constexpr int32_t mirelle = 10, boss = 0x20001000, blade = 0x02000011;
constexpr int32_t whetstone = 0x02000051, glass_tonic = 0x02000052, fog_rune = 0x01000021,
                  snare_toss = 0x22000121;

class DemoItemActions : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UseDemoTables();
        files.set(u"btText",
                  testsupport::tagged_from_json(floortest::source_file("demo/tables/btText.json")));
        files.set(u"btConfig",
                  testsupport::tagged_from_json(floortest::source_file("demo/tables/btConfig.json")));
        files.set(u"btParam",
                  testsupport::tagged_from_json(floortest::source_file("demo/tables/btParam.json")));
        quillon::btConfig::reset();
        data::drop_btparam_store();
        btText::reset();
        btText::install_text_source();
        UsePictureFloor(
            {"#########", "#1111111#", "#1111111#", "#1111111#", "#1111111#", "#1111111#", "#########"});
        record.state = &Battle();
        Bag().clear();
    }
    void TearDown() override {
        Bag().clear();
        data::drop_btparam_store();
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    static std::vector<data::item_t>& Bag() {
        return data::item_section(data::item_list_id_t::items).get_for_change().items;
    }
    // The first use record of an id, run as the engine runs its hook before the targets.
    bool Use(unit::unit_t& user, int32_t id) {
        const std::optional<info::skillinf_t> row = info::skill_row(id);
        if (!row) {
            ADD_FAILURE() << std::hex << id << " has no use record";
            return false;
        }
        fighter_t actor(std::static_pointer_cast<unit::unit_t>(user.shared_object()));
        std::unique_ptr<action_t> a =
            make_action(&record, &actor, &identified, nullptr, row->data(), nullptr);
        auto* hook = dynamic_cast<has_global_before_compute_t*>(a.get());
        EXPECT_NE(hook, nullptr) << std::hex << id;
        fighters_t fighters{&actor};
        return hook && hook->before_compute(fighters);
    }

    act::action_t record;
    std::set<int32_t> identified;
};

TEST_F(DemoItemActions, TheDemoItemsHaveRowsAndNames) {
    for (int32_t id : {whetstone, glass_tonic, fog_rune}) {
        EXPECT_TRUE(info::unit_row(id)) << std::hex << id;
        EXPECT_FALSE(btText::name(id).empty()) << std::hex << id;
    }
    const info::unitinf_t tonic = *info::unit_row(glass_tonic);
    EXPECT_TRUE(tonic.type() >= 6 && tonic.type() <= 10 && tonic.group() == 0x21000061) << "fragile";
    EXPECT_GT(tonic.i32(28), 1) << "found as a stack";
}

// The log names an item by the class its id carries, so every item row of the demo needs an item id: its
// name then fills the item tag of the use line in the item colour.
TEST_F(DemoItemActions, EveryDemoItemIsNamedByItsIdInTheUseLine) {
    int items = 0;
    for (const info::unitinf_t row : info::unit_table()) {
        if (row.type() < 6 || row.type() > 11)
            continue;
        ++items;
        const uint32_t kind = uint32_t(row.id()) >> 24;
        EXPECT_TRUE(kind >= 0x02 && kind <= 0x08) << std::hex << row.id();
        const quillon::basic_string_t<char16_t>& text = btText::name(row.id());
        const std::u16string name(text.c_str(), size_t(text.size()));
        EXPECT_FALSE(name.empty()) << std::hex << row.id();
        btText::message_t line = btText::expand(0x77); // "<unit> uses <item>."
        btText::coloured_text_id_name(line, row.id());
        EXPECT_NE(line.text.find(u"uses [ffff40]" + name + u"[]."), std::u16string::npos)
            << std::hex << row.id();
    }
    EXPECT_GT(items, 10);
}

TEST_F(DemoItemActions, TheWhetstoneScrollHonesTheWornWeapon) {
    auto player = AddPlayer(mirelle, 1, 1);
    data::item_t sword = data::item_ref_t(data::item_row_of(blade), 2);
    sword.owner() = player->row_id();
    Bag() = {sword};
    ASSERT_TRUE(Use(*player, whetstone));
    EXPECT_EQ(Bag()[0].level(), 1);
    EXPECT_FALSE(battletest::LogLines(record).empty());
}

TEST_F(DemoItemActions, TheFogRuneMakesThePlayerForgetTheFloor) {
    auto player = AddPlayer(mirelle, 1, 1);
    lasting_detection(Battle().condition_record) = 0x0C;
    Battle().condition_record.recompute();
    EXPECT_TRUE(Use(*player, fog_rune));
    EXPECT_EQ(Battle().condition_record.combined, 0u);
    EXPECT_FALSE(battletest::LogLines(record).empty());
}

TEST_F(DemoItemActions, TheSnareTossLaysTheConfiguredKindsAroundItsUser) {
    auto enemy = AddEnemy(boss, 4, 3);
    battletest::TraceRecorder made;
    ASSERT_TRUE(Use(*enemy, snare_toss));
    size_t traps = 0;
    for (const auto& entry : Battle().lowers.entries)
        if (auto* trap = dynamic_cast<unit::ltrap_t*>(entry.second.get())) {
            ++traps;
            const int32_t id = info::unitinf_t(trap->row).id();
            EXPECT_TRUE(id == 0x01000001 || id == fog_rune) << std::hex << id;
            size_t hides = 0;
            for (const battletest::TraceRecorder::entry_t* hide : made.Named("hide"))
                hides += hide->arguments == std::to_string(trap->id) + ", token, true, false, -1, 0";
            EXPECT_EQ(hides, 1u) << "hidden while the use's count lives\n" << made.Text();
        }
    EXPECT_EQ(traps, 3u);
    EXPECT_EQ(battletest::SubordersOf<act::discard_object_t<4>>(record).size(), 1u)
        << "the act record keeps it";
    EXPECT_EQ(battletest::LogLines(record).size(), 1u);
    EXPECT_GT(data::param_number(data::btparam_entry(snare_toss), "trap", 0.0), 0.0) << "its usage set";
}

} // namespace

} // namespace DemoItemActions_test
