// Detection, jamming, removal and retreat: the bits a detector grants for good or for a while, the names it
// logs (text 297 joining them as data), the hidden traps it reveals and the view range it widens; jamming
// thinning the timed entries; removal by object kind around sanctuaries and of struck enemies; the retreat's
// result and hold token; the non-player rule of the detector.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/floor_detection.h"
#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "scene/core.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>

namespace FloorDetection_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace btText = quillon::btText;
namespace data = quillon::data;

constexpr int32_t hero = 0x20000011, beast = 0x20000012;
// Floor objects by kind (word 3) and trap class (word 5).
constexpr int32_t stone = 0x01000001, snare = 0x01000002, shrine = 0x01000003, lure = 0x01000004,
                  mark = 0x01000005, pillar = 0x01000006, glyph = 0x01000007, herb = 0x02000001;

class FloorDetection : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 16777217, "type": 0}, {"id": 16777218, "type": 4, "equip_class": 1},
            {"id": 16777219, "type": 4, "equip_class": 5}, {"id": 16777220, "type": 5},
            {"id": 16777221, "type": 13}, {"id": 16777222, "type": 3}, {"id": 16777223, "type": 12},
            {"id": 33554433, "type": 6},
            {"id": 536870929, "type": 1, "placement": 1, "stats": [100, 20, 10, 5], "flags70": 32},
            {"id": 536870930, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "flags70": 32}])");
        files.set(u"btText", testsupport::tagged_from_json(R"({
            "0": {"297": "%s, %s", "298": "items", "299": "traps", "300": "hidden traps", "301": "stairs",
                  "302": "enemies", "303": "valets"},
            "2": {"7": "The whole floor lies open.", "288": "You sense <str>.", "40": "The floor is swept."}})"));
        btText::reset();
        btText::install_text_source();
        UsePictureFloor({"#########", "#1111111#", "#1111111#", "#1111111#", "#########"});
        record.state = &Battle();
        moved_units().clear();
    }
    void TearDown() override {
        moved_units().clear();
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    const uint8_t* Row(int32_t kind, std::initializer_list<std::pair<size_t, int32_t>> ints) {
        return rows_.Row(kind, ints, {}, true);
    }
    bool Run(fighter_t& actor, const uint8_t* row) {
        std::unique_ptr<action_t> a = make_action(&record, &actor, &identified, nullptr, row, nullptr);
        return battletest::RunBeforeCompute(a.get(), actor);
    }
    std::vector<std::u16string> Lines() const { return battletest::LogLines(record); }
    template <class T> std::vector<T*> Suborders() const { return battletest::SubordersOf<T>(record); }
    std::vector<int32_t> LyingIds() {
        std::vector<int32_t> ids;
        for (const auto& entry : Battle().lowers.entries)
            ids.push_back(entry.second->id);
        return ids;
    }

    act::action_t record;
    std::set<int32_t> identified;
    battletest::EffectRows rows_;
};

TEST_F(FloorDetection, ADetectorGrantsBitsNamesThemAndRevealsHiddenTraps) {
    auto player = AddPlayer(hero, 1, 1);
    fighter_t actor(player);
    auto hidden_a = AddTrap(snare, 3, 1);
    auto seen = AddTrap(snare, 4, 1);
    auto hidden_b = AddTrap(snare, 5, 1);
    hidden_a->ext = hidden_b->ext = true;
    quillon::battle::condition_record_t& state = Battle().condition_record;

    // 0x08 with 0x10 names only 0x08's text; for good, no timed entry.
    ASSERT_TRUE(Run(actor, Row(16, {{32, 0x08 | 0x10 | 0x02}, {36, 0x7FFFFFFF}})));
    EXPECT_EQ(lasting_detection(state), 0x1A);
    EXPECT_TRUE(state.pairs.empty());
    EXPECT_EQ(state.combined & 0x1A, 0x1Au);
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"You sense items, hidden traps."});
    ASSERT_EQ(Suborders<act::update_marker_t>().size(), 1u);
    EXPECT_EQ(Suborders<act::update_marker_t>()[0]->markers, state.combined);
    const auto ignited = Suborders<act::ignite_actor_t>();
    ASSERT_EQ(ignited.size(), 2u);
    EXPECT_EQ(ignited[0]->unit, hidden_a->id);
    EXPECT_TRUE(ignited[0]->with_sound) << "the first trap revealed";
    EXPECT_EQ(ignited[1]->unit, hidden_b->id);
    EXPECT_FALSE(ignited[1]->with_sound);
    EXPECT_FALSE(hidden_a->ext || hidden_b->ext || seen->ext);

    // Bit 0x01 logs text 7 alone but grants every bit given; five turns make a timed entry.
    record.suborders.clear();
    ASSERT_TRUE(Run(actor, Row(16, {{32, 0x01 | 0x20}, {36, 5}})));
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"The whole floor lies open."});
    ASSERT_EQ(state.pairs.size(), 1u);
    EXPECT_EQ(state.pairs[0], (std::pair<int32_t, uint32_t>{5, 0x21}));
    EXPECT_EQ(state.combined & 0x21, 0x21u);

    // Jamming thins the timed entries and the lasting word, never the floor's own bits.
    state.base[0] = 0x04;
    state.pairs.emplace_back(3, 0x06);
    record.suborders.clear();
    ASSERT_TRUE(Run(actor, Row(67, {{32, 0x21 | 0x02}})));
    ASSERT_EQ(state.pairs.size(), 1u) << "the entry left empty is gone";
    EXPECT_EQ(state.pairs[0], (std::pair<int32_t, uint32_t>{3, 0x04}));
    EXPECT_EQ(lasting_detection(state), 0x18);
    EXPECT_EQ(state.combined, 0x1Cu);
    EXPECT_EQ(Suborders<act::update_marker_t>().size(), 1u);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(FloorDetection, TheViewRangeChangeQueuesTheActorOnlyWhenItChanges) {
    auto player = AddPlayer(hero, 1, 1);
    fighter_t actor(player);
    quillon::battle::condition_record_t& state = Battle().condition_record;
    ASSERT_TRUE(Run(actor, Row(16, {{32, 0x04}, {36, 2}, {40, 3}})));
    EXPECT_EQ(floor_range_value(state), 3);
    EXPECT_EQ(moved_units().size(), 1u);
    moved_units().clear();
    ASSERT_TRUE(Run(actor, Row(16, {{32, 0x04}, {36, 2}, {40, 3}})));
    EXPECT_TRUE(moved_units().empty()) << "an unchanged range queues nothing";
    ASSERT_TRUE(Run(actor, Row(16, {{32, 0x04}, {36, 2}})));
    EXPECT_EQ(floor_range_value(state), 3) << "an unset range leaves it";
    EXPECT_TRUE(moved_units().empty());
}

TEST_F(FloorDetection, TheDetectorsRuleAsksOnlyTheLastingBits) {
    auto foe = AddEnemy(beast, 2, 1);
    quillon::battle::condition_record_t& state = Battle().condition_record;
    const uint8_t* row = Row(16, {{32, 0x04}, {36, 0x7FFFFFFF}});
    state.pairs.emplace_back(4, 0x04);
    state.recompute();
    EXPECT_EQ(test_detector_use(*foe, *foe, row, 0), 0) << "only a timed detection holds it";
    lasting_detection(state) = 0x04;
    EXPECT_EQ(test_detector_use(*foe, *foe, row, 0), 2);
    EXPECT_EQ(usage_rule_of(16), &test_detector_use);
}

TEST_F(FloorDetection, TheJoinTreatsText297AsDataOfTwoStrings) {
    struct case_t {
        const char16_t* format;
        const char16_t* joined;
    };
    for (const case_t c :
         {case_t{u"%s, %s", u"items, traps"}, case_t{u"%s%n%s", u"items%ntraps"},
          case_t{u"%d and %d", u"items and traps"}, case_t{u"%s", u"items"},
          case_t{u"%s %% %s", u"items % traps"}, case_t{u"%s %s %s %s", u"items traps %s %s"}})
        EXPECT_EQ(join_detection_name(c.format, u"items", u"traps"), c.joined)
            << std::string(c.format, c.format + std::char_traits<char16_t>::length(c.format));
    // Without text 297 two names join to nothing and nothing is logged.
    files.set(u"btText", testsupport::tagged_from_json(R"({"0": {"298": "items", "299": "traps"},
        "2": {"288": "You sense <str>."}})"));
    btText::reset();
    EXPECT_EQ(detection_names(0x02), u"items");
    EXPECT_EQ(detection_names(0x06), u"");
    auto player = AddPlayer(hero, 1, 1);
    fighter_t actor(player);
    ASSERT_TRUE(Run(actor, Row(16, {{32, 0x06}, {36, 3}})));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(FloorDetection, RemovalClearsObjectsByKindAndSparesSanctuaries) {
    auto player = AddPlayer(hero, 1, 1);
    fighter_t actor(player);
    auto a_stone = AddLower(stone, 2, 1), a_mark = AddLower(mark, 3, 1), a_pillar = AddLower(pillar, 4, 1),
         a_glyph = AddLower(glyph, 5, 1);
    auto a_snare = AddTrap(snare, 2, 2);
    auto a_lure = AddLower(lure, 3, 2);
    auto a_herb = AddItem(herb, 4, 2);
    auto a_shrine = AddTrap(shrine, 6, 3);
    auto sheltered = AddItem(herb, 6, 3);
    // Selection 0: kinds 0 to 2 and 13 and up only.
    ASSERT_TRUE(Run(actor, Row(19, {{32, 0}, {36, 40}})));
    EXPECT_EQ(LyingIds(), (std::vector<int32_t>{a_pillar->id, a_glyph->id, a_snare->id, a_lure->id,
                                                a_herb->id, a_shrine->id, sheltered->id}));
    ASSERT_EQ(Suborders<act::erase_actors_t>().size(), 1u);
    EXPECT_EQ(Suborders<act::erase_actors_t>()[0]->units, (std::vector<int32_t>{a_stone->id, a_mark->id}));
    EXPECT_EQ(Lines(), std::vector<std::u16string>{u"The floor is swept."});
    // Traps, kind 5 and items: all but what lies on the sanctuary, and the sanctuary itself.
    record.suborders.clear();
    const uint32_t revision = Battle().lowers.revision;
    ASSERT_TRUE(Run(actor, Row(19, {{32, 0x08 | 0x10 | 0x20}})));
    EXPECT_EQ(LyingIds(), (std::vector<int32_t>{a_pillar->id, a_glyph->id, a_shrine->id, sheltered->id}));
    EXPECT_NE(Battle().lowers.revision, revision);
    EXPECT_TRUE(Lines().empty());
    // Nothing to remove: no erase, the revision stays.
    record.suborders.clear();
    const uint32_t unchanged = Battle().lowers.revision;
    ASSERT_TRUE(Run(actor, Row(19, {{32, 0x20}})));
    EXPECT_TRUE(Suborders<act::erase_actors_t>().empty());
    EXPECT_EQ(Battle().lowers.revision, unchanged);
}

TEST_F(FloorDetection, AnActorOnASanctuaryRemovesOnlyWhatLiesUnderIt) {
    auto player = AddPlayer(hero, 6, 3);
    auto shrine_trap = AddTrap(shrine, 6, 3);
    auto under = AddItem(herb, 6, 3);
    auto elsewhere = AddItem(herb, 2, 1);
    fighter_t actor(player);
    ASSERT_TRUE(Run(actor, Row(19, {{32, 0x20}})));
    EXPECT_THAT(LyingIds(), testing::UnorderedElementsAre(shrine_trap->id, elsewhere->id));
    (void)under;
}

TEST_F(FloorDetection, RemovalTakesOnlyStruckLivingPlainEnemiesOffTheStage) {
    auto player = AddPlayer(hero, 1, 1);
    auto valet = AddValet(beast, 2, 1);
    auto foe = AddEnemy(beast, 3, 1);
    auto roamer = AddEnemy(beast, 4, 1, 1, 0x200);
    auto fallen = AddEnemy(beast, 5, 1);
    fallen->set_life(0.0, false);
    fighter_t actor(player);
    auto a = make_action(&record, &actor, &identified, nullptr, Row(19, {{32, 0x02}}), nullptr);
    struct case_t {
        std::shared_ptr<quillon::battle::unit::unit_t> unit;
        int32_t hit;
        bool removed;
    };
    const case_t cases[] = {{foe, 1, false},    {valet, 2, false},  {player, 2, false},
                            {roamer, 2, false}, {fallen, 2, false}, {foe, 2, true}};
    for (const case_t& c : cases) {
        record.suborders.clear();
        fighter_t target(c.unit);
        act::subject_t& s = a->subject_of(*c.unit);
        s.count_a = c.hit;
        s.fate = 0;
        EXPECT_EQ(a->apply(s, target), c.removed) << c.unit->id << " hit " << c.hit;
        EXPECT_EQ(s.fate, c.removed ? INT32_MIN : 0);
        EXPECT_EQ(Suborders<act::hide_actor_t>().size(), c.removed ? 1u : 0u);
    }
    // Without bit 0x02 nobody leaves.
    auto plain = make_action(&record, &actor, &identified, nullptr, Row(19, {{32, 0x20}}), nullptr);
    fighter_t target(foe);
    act::subject_t& s = plain->subject_of(*foe);
    s.count_a = 2;
    EXPECT_FALSE(plain->apply(s, target));
}

TEST_F(FloorDetection, TheRetreatKeepsADecidedResultAndHoldsTheBattleUntilShown) {
    auto player = AddPlayer(hero, 1, 1);
    fighter_t actor(player);
    auto shared = quillon::core::core_t::state_maker_t::get_or_create();
    for (int32_t before : {-1, 4}) {
        data::sections().result.edit().code = before;
        record.suborders.clear();
        ASSERT_TRUE(Run(actor, Row(17, {})));
        EXPECT_EQ(data::last_result().code, before == -1 ? 1 : 4);
        ASSERT_EQ(Suborders<act::discard_object_t<7>>().size(), 1u);
        EXPECT_TRUE(shared->boost_held()) << "the token holds while the action keeps it";
        record.suborders.clear();
        EXPECT_FALSE(shared->boost_held());
    }
}

} // namespace

} // namespace FloorDetection_test
