// The decision makers' pieces: the streak threshold and the kind choice (with a golden sequence of 1,000
// choices), the suppression sets of the target passives and what they remove, the candidate filters and
// finders, the target order, the registry passes, and the floor-object tests.
#include "battle/logic/ai_candidates.h"
#include "battle/logic/ai_choice.h"
#include "battle/logic/predicates.h"
#include "battle/logic/range_cells.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace AiPieces_test {

namespace {

using namespace quillon;
using namespace quillon::battle::logic;
namespace unit = quillon::battle::unit;

constexpr int32_t walker = 120;
constexpr int32_t seal_87 = 0x11000001, life_117 = 0x11000002, booked_162 = 0x11000003, cond_165 = 0x11000004,
                  chance_122 = 0x11000005, sure_122 = 0x11000006;
constexpr int32_t skill_a = 0x22000010, skill_b = 0x22000011, skill_c = 0x22000012, skill_d = 0x22000013;
constexpr int32_t sleep = 0x24000009;

constexpr const char* passive_layout = R"({"record_size": 48, "fields": [
    {"name": "source_id", "type": "i32", "offset": 0}, {"name": "kind", "type": "i32", "offset": 12},
    {"name": "subject", "type": "i32", "offset": 16}, {"name": "p1", "type": "i32", "offset": 20},
    {"name": "p2", "type": "i32", "offset": 24}, {"name": "p3", "type": "i32", "offset": 28},
    {"name": "r1", "type": "f32", "offset": 32}, {"name": "r2", "type": "f32", "offset": 36}]})";

// ---- the kind choice ----

TEST(KindChoice, TheStreakThresholdFollowsTheBands) {
    struct Case {
        double p;
        uint32_t n;
        bool reached;
    };
    const Case cases[] = {{0.5, 2, false}, {0.5, 3, true},   {0.4, 0, false}, {0.4, 1000, false},
                          {0.6, 9, false}, {0.15, 0, false}, {0.15, 1, true}, {0.85, 1, true},
                          {0.3, 1, false}, {0.3, 2, true},   {0.7, 1, false}, {0.7, 2, true},
                          {0.0, 1, true},  {1.0, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(streak_reached(c.p, c.n), c.reached) << c.p << " " << c.n;
}

TEST(KindChoice, FewerThanTwoEntriesDrawNothing) {
    auto history = make_choice_history();
    Xorshift::xorshift_t<64> generator;
    const Xorshift::xorshift_t<64> start = generator;
    EXPECT_EQ(choose_kind(*history, generator, {{1.0, 1}, {0.0, 0}}, 0), 1) << "the zero entry goes";
    EXPECT_EQ(generator.state(), start.state());
    EXPECT_EQ(history->last_kind, 1);
    EXPECT_EQ(history->streak, 1u);
    EXPECT_EQ(choose_kind(*history, generator, {{std::nan(""), 1}, {-1.0, 0}}, 7), 7)
        << "none left: the default";
    EXPECT_EQ(history->streak, 1u) << "nothing recorded";
    EXPECT_EQ(generator.state(), start.state());
}

// A generator whose next copy draws a canonical value in [lo, hi).
Xorshift::xorshift_t<64> GeneratorDrawing(double lo, double hi) {
    Xorshift::xorshift_t<64> g;
    for (;;) {
        Xorshift::xorshift_t<64> probe = g;
        const double u = Xorshift::canonical64(probe);
        if (u >= lo && u < hi)
            return g;
        g.next();
    }
}

TEST(KindChoice, ARareKindRepeatedUpToItsBandIsDrawnAgainWithoutIt) {
    struct Case {
        uint32_t streak;
        uint8_t chosen;
    };
    // p = 0.2 for kind 1: the walk meets kind 0 (0.8) first, so a draw of 0.9 picks kind 1.
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 0}, Case{5, 0}}) {
        choice_history_t history;
        history.last_kind = 1;
        history.streak = c.streak;
        Xorshift::xorshift_t<64> generator = GeneratorDrawing(0.9, 0.95);
        Xorshift::xorshift_t<64> once = generator;
        once.next();
        EXPECT_EQ(choose_kind(history, generator, {{0.2, 1}, {0.8, 0}}, 0), c.chosen) << c.streak;
        EXPECT_EQ(generator.state(), once.state()) << "exactly one step, however many draws the copy made";
    }
    // A share of one half or more is kept whatever the history holds.
    choice_history_t history;
    history.last_kind = 0;
    history.streak = 40;
    Xorshift::xorshift_t<64> generator = GeneratorDrawing(0.1, 0.2);
    EXPECT_EQ(choose_kind(history, generator, {{0.2, 1}, {0.8, 0}}, 1), 0);
    EXPECT_EQ(history.streak, 41u);
}

TEST(KindChoice, AThousandChoicesFromOneSeedGiveTheStoredSequence) {
    auto history = make_choice_history();
    Xorshift::xorshift_t<64> generator;
    std::string text;
    for (int i = 0; i < 1000; ++i) {
        const double p = (i % 7) / 6.0;
        text += char('0' + choose_kind(*history, generator, {{p, 1}, {1.0 - p, 0}}, 0));
        if (i % 50 == 49)
            text += '\n';
    }
    floortest::ExpectGoldenText("ai_kind_choices.txt", text);
}

// ---- units and tables ----

class AiPieces : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        data::status();
        UsePictureFloor({"##########", "#11111111#", "#11111111#", "#11111111#", "#11111111#", "##########"});
        SetTable(u"btUnit", "unit", R"([{"id": 10, "type": 1, "placement": 1, "stats": [50, 1, 1, 1]},
            {"id": 120, "type": 2, "placement": 1, "stats": [10, 1, 1, 1]}])");
        files.set(u"btPassive", testsupport::fld_from_json(passive_layout, R"([
            {"source_id": 285212673, "kind": 87, "subject": 603979785, "p1": 570425360, "p3": 1},
            {"source_id": 285212673, "kind": 87, "subject": 603979785, "p1": 570425361, "p2": 1},
            {"source_id": 285212674, "kind": 117, "subject": 570425362, "r1": 0.5, "r2": 1.0},
            {"source_id": 285212675, "kind": 162, "subject": 570425363, "p1": 77},
            {"source_id": 285212676, "kind": 165, "subject": 570425361, "p1": 603979785, "p2": 1},
            {"source_id": 285212677, "kind": 122, "subject": 570425360, "r1": 0.5},
            {"source_id": 285212678, "kind": 122, "subject": 570425363, "p1": 1, "r1": 1.0},
            {"source_id": 603979785, "kind": 200}])"));
        SetTable(u"btCondition", "condition", R"([{"id": 603979785}])");
        SetTable(u"btSkill", "skill", R"([
            {"id": 570425360, "skill_word": 570425345, "kind": 2, "flag_bytes": [0, 0, 0, 48, 0, 0, 0]},
            {"id": 570425361, "skill_word": 570425346, "kind": 1, "flags78": 1, "flag_bytes": [0, 0, 0, 16, 0, 0, 0]},
            {"id": 570425362, "skill_word": 570425345, "kind": 2, "flag_bytes": [0, 0, 0, 160, 0, 0, 0]},
            {"id": 570425363, "skill_word": 570425345, "kind": 3, "skill_flags": 64}])");
        SetConfig({});
    }
    std::shared_ptr<battletest::BenchUnit> Unit(int32_t x, int32_t y, uint32_t type = 0x100) {
        auto u = AddUnit<battletest::BenchUnit>(walker, x, y, type);
        Battle().register_object(u);
        return u;
    }
    // Candidates naming skills (0: one without a use record), kept alive by the fixture.
    candidate_list_t Candidates(std::initializer_list<int32_t> ids, float weight = 100.0f) {
        candidate_list_t out;
        for (int32_t id : ids) {
            if (id == 0) {
                out.push_back({nullptr, 0, 0});
                continue;
            }
            entries_.push_back({id, 0, 0x7FFF, weight});
            out.push_back({&entries_.back(), 0, 0});
        }
        return out;
    }
    static std::vector<int32_t> Ids(const candidate_list_t& list) {
        std::vector<int32_t> out;
        for (const auto& c : list)
            out.push_back(candidate_skill_id(c));
        return out;
    }
    std::deque<unit::default_attack_t> entries_;
};

TEST_F(AiPieces, SuppressionSetsByPassiveKindAndSide) {
    struct Case {
        const char* name;
        int32_t source;
        uint32_t type;
        std::set<int32_t> first, second;
    };
    const Case cases[] = {
        {"87 without the condition: first or second by parameter 3", seal_87, 0x100, {skill_a}, {}},
        {"87 also counts for a plain enemy", seal_87, 0x000, {skill_a}, {}},
        {"117 needs enemy bit 1", life_117, 0x100, {}, {}},
        {"117: full life is inside (0.5, 1]", life_117, 0x200, {}, {}},
        {"162: no reservation 77", booked_162, 0x200, {}, {}},
        {"165: lacks the condition, parameter 2 set", cond_165, 0x200, {skill_b}, {}},
        {"122 at full chance, parameter 1: first set", sure_122, 0x200, {skill_d}, {}},
        {"122 needs enemy bit 1", sure_122, 0x100, {}, {}},
    };
    for (const Case& c : cases) {
        auto u = Unit(2, 2, c.type);
        u->GrantSource(c.source);
        const suppression_sets_t sets = collect_suppression_sets(*u);
        EXPECT_EQ(sets.first, c.first) << c.name;
        EXPECT_EQ(sets.second, c.second) << c.name;
    }
    auto held = Unit(2, 2, 0x200);
    held->GrantSource(seal_87);
    held->GrantSource(life_117);
    held->GrantSource(booked_162);
    held->GiveCondition(sleep);
    held->life_value = 2.0;
    auto booking = data::make_reserve(2);
    booking->b = 77;
    data::dung2().reservations.emplace(2, std::move(booking));
    const suppression_sets_t sets = collect_suppression_sets(*held);
    EXPECT_EQ(sets.first, (std::set<int32_t>{skill_c, skill_d})) << "117 below half life, 162 booked";
    EXPECT_EQ(sets.second, (std::set<int32_t>{skill_b})) << "87 with the condition and parameter 2";
    data::dung2().reservations.clear();
}

TEST_F(AiPieces, TheKind122OutcomeIsDrawnOnceAndRemembered) {
    auto u = Unit(2, 2, 0x200);
    u->GrantSource(chance_122);
    auto ai = u->get_ai();
    const auto first = collect_suppression_sets(*u);
    const Xorshift::xorshift_t<64> after = ai->streams[0];
    ASSERT_EQ(ai->unsaved_map.count(skill_a), 1u);
    for (int i = 0; i < 5; ++i) {
        const auto again = collect_suppression_sets(*u);
        EXPECT_EQ(again.second, first.second) << "the cached outcome";
    }
    EXPECT_EQ(ai->streams[0].state(), after.state()) << "no further draw";
    ai->unsaved_map[skill_a] = 1;
    EXPECT_EQ(collect_suppression_sets(*u).second, (std::set<int32_t>{skill_a}));
    const auto at_once = collect_suppression_sets(*u, {0, 0});
    EXPECT_EQ(at_once.second, (std::set<int32_t>{skill_a})) << "the override applies it at once";
}

TEST_F(AiPieces, CandidatesLoseWhatTheSetsSuppress) {
    auto player = AddPlayer(10, 1, 1);
    player->get_pc();
    // A non-player unit's second set removes only what its decision maker's set holds.
    auto npc = Unit(2, 2, 0x200);
    npc->GrantSource(seal_87);
    npc->GiveCondition(sleep);
    auto ai = npc->get_ai();
    candidate_list_t list = Candidates({skill_a, skill_b, 0, skill_c});
    restrict_candidates(*npc, list);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{skill_a, skill_b, 0, skill_c}))
        << "not in the decision maker's set";
    EXPECT_TRUE(ai->set_used);
    ai->ai_set.insert(uint32_t(skill_b));
    restrict_candidates(*npc, list);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{skill_a, 0, skill_c}));

    // Without the condition the first set removes skill_a.
    auto plain = Unit(3, 2, 0x100);
    plain->GrantSource(seal_87);
    list = Candidates({skill_a, skill_b});
    restrict_candidates(*plain, list);
    EXPECT_EQ(Ids(list), (std::vector<int32_t>{skill_b}));

    auto fresh = Unit(4, 2, 0x100);
    candidate_list_t empty;
    restrict_candidates(*fresh, empty);
    EXPECT_TRUE(fresh->get_ai()->set_used) << "an empty list only sets the mark";

    // Passive rows: a non-player unit's second set joins its decision maker's set.
    ai->ai_set.clear();
    std::vector<const uint8_t*> rows;
    collect_skill_restrictions(*npc, rows);
    EXPECT_EQ(ai->ai_set.count(uint32_t(skill_b)), 1u);
}

TEST_F(AiPieces, TheSkillCheckByMode) {
    auto npc = Unit(2, 2);
    auto ai = npc->get_ai();
    ai->ai_set.insert(uint32_t(skill_a));
    auto player = AddPlayer(10, 1, 1);
    struct Case {
        unit::unit_t* u;
        int32_t id;
        int32_t mode;
        bool allowed;
    };
    const Case cases[] = {{npc.get(), skill_b, 0, true},  {npc.get(), skill_a, 1, true},
                          {npc.get(), skill_b, 1, false}, {npc.get(), skill_a, -1, false},
                          {npc.get(), skill_b, -1, true}, {player.get(), skill_a, -1, true}};
    for (const Case& c : cases)
        EXPECT_EQ(npc_skill_allowed(c.id, *c.u, c.mode), c.allowed) << c.id << " " << c.mode;
}

TEST_F(AiPieces, FiltersAndFindersOverTheSkillRows) {
    auto npc = Unit(2, 2);
    const candidate_list_t all = Candidates({0, skill_a, skill_b, skill_c, skill_d, 0x22000099});
    auto run = [&](auto filter) {
        candidate_list_t list = all;
        filter(list);
        return Ids(list);
    };
    EXPECT_EQ(run(keep_flagged_skills), (std::vector<int32_t>{skill_c, skill_d}));
    EXPECT_EQ(run(drop_attack_skills), (std::vector<int32_t>{skill_b, skill_d, 0x22000099}));
    EXPECT_EQ(run(keep_known_skills), (std::vector<int32_t>{skill_a, skill_b, skill_c, skill_d}));
    EXPECT_EQ(run([](candidate_list_t& l) { drop_skill_id(l, skill_b); }),
              (std::vector<int32_t>{0, skill_a, skill_c, skill_d, 0x22000099}));

    auto id_of = [](const unit::attack_candidate_t* c) { return c ? candidate_skill_id(*c) : -1; };
    EXPECT_EQ(id_of(find_special_skill(all, *npc)), skill_b);
    EXPECT_EQ(id_of(find_skill_b78(all)), skill_b);
    EXPECT_EQ(id_of(find_use_by_id(all, skill_c)), skill_c);
    EXPECT_EQ(id_of(find_use_by_id(all, 0)), -1) << "an entry without a use record never matches";
    EXPECT_EQ(id_of(find_skill_b84_5_attack(all)), skill_a);
    EXPECT_EQ(id_of(find_skill_b84_4(all)), skill_a);
    EXPECT_EQ(id_of(find_skill_b84_5(all)), skill_a);
    EXPECT_EQ(id_of(find_skill_b84_5_marked(all)), skill_c);

    candidate_list_t strong = Candidates({skill_c, skill_b, skill_a});
    strong.push_back(Candidates({skill_d}, 50.0f)[0]);
    auto split = front_strong_skills(strong);
    EXPECT_EQ(split - strong.begin(), 2);
    std::vector<uint32_t> values{4, 7, 4, 9};
    EXPECT_EQ(front_value(values, 4) - values.begin(), 2);
    EXPECT_EQ(values[0], 4u);
    EXPECT_EQ(values[1], 4u);
}

TEST_F(AiPieces, TheBetterTargetPassesThenFacesThenIsNearer) {
    auto a = Unit(2, 2);
    auto b = Unit(4, 2);
    auto c = Unit(6, 2);
    target_context_t context;
    context.point = {2.0f, 2.0f};
    context.direction = 2; // toward +x
    context.area = {{7, 2}, {8, 3}};
    EXPECT_EQ(better_target({}, context), nullptr);
    EXPECT_EQ(better_target({b.get(), c.get()}, context), c.get()) << "both face it: the nearer";
    EXPECT_EQ(better_target({a.get(), b.get()}, context), b.get()) << "a stands on the point: no facing";
    context.test = [&](const unit::unit_t& u) { return &u == a.get(); };
    EXPECT_EQ(better_target({b.get(), c.get(), a.get()}, context), a.get()) << "passing the test first";
    context.test = nullptr;
    context.area = {{4, 0}, {5, 1}};
    EXPECT_EQ(better_target({b.get(), c.get()}, context), b.get());
}

TEST_F(AiPieces, RegistryPasses) {
    auto npc = Unit(2, 2);
    auto near = Unit(3, 3);
    auto far = Unit(7, 4);
    std::vector<stratum::float_point> centres;
    unit_centres(Battle(), centres);
    EXPECT_EQ(centres.size(), 3u);
    EXPECT_TRUE(anyone_near(Battle(), *far, 0)) << "it meets itself";
    near->flag_byte |= 0x01;
    npc->flag_byte |= 0x01;
    EXPECT_FALSE(anyone_near(Battle(), *npc, 1)) << "the skipped ones do not count";
    EXPECT_TRUE(anyone_near(Battle(), *npc, 5));
}

TEST_F(AiPieces, FloorObjectTests) {
    auto item = AddItem(0x06000001, 3, 3);
    struct Case {
        stratum::grid_point cell;
        bool near;
    };
    for (const Case c : {Case{{4, 4}, true}, Case{{3, 3}, true}, Case{{5, 3}, false}, Case{{1, 1}, false}})
        EXPECT_EQ(valet_near_object(*item, c.cell), c.near) << c.cell.x << "," << c.cell.y;
    EXPECT_EQ(distance_to_player(Battle(), {{5, 1}, {6, 2}}), 0u) << "no player";
    AddPlayer(10, 1, 1);
    EXPECT_EQ(distance_to_player(Battle(), {{5, 1}, {6, 2}}), 4u);
    EXPECT_EQ(count_kind4_traps(Battle()), 0u);
}

} // namespace

} // namespace AiPieces_test
