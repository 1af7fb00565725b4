// The demo's skills on the demo's own rows: Mirelle's master teaches a normal attack, a critical-prone and a
// never-kill strike, a healing light and the valet call; her attacks take life from the cave rat, the keen
// edge strikes critically far more often than the plain strike, the mercy blow leaves a beaten rat standing;
// the healing light heals her, the cave's biting and spitting enemies drain TP and poison, the deviltry lulls
// the rat to sleep and the elder draught raises the rat's level; each effect writes its line in the log, as
// does an item the camp sends to storage during the battle.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/interface/gauge_change.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/transfer_log.h"
#include "battle/logic/exec_engine.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/range_table.h"
#include "battle/logic/target_resolution.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "data/GameState.h"
#include "data/MasterQueries.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace DemoSkills_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;
namespace info = quillon::info;
namespace btText = quillon::btText;
using quillon::Xorshift::xorshift_t;

constexpr int32_t mirelle = 10, rat = 0x20001001, lurker = 0x20001002;
constexpr int32_t blade_strike = 0x10000101, keen_edge = 0x10000102, mercy_blow = 0x10000103,
                  mending_light = 0x10000104, call_valet = 0x1000002C, shadow_swap = 0x10000105,
                  lunge = 0x10000106, gale_palm = 0x10000107, rushing_strike = 0x10000108, rally = 0x10000109,
                  lull = 0x12000001, sapping_bite = 0x22000010, venom_spit = 0x22000011,
                  elder_draught = 0x02000005;
constexpr int32_t poison = 0x24000001, sleep = 0x24000002;

class DemoSkills : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UseDemoTables({{u"btUnit", "unit"},
                       {u"btMaster", "master"},
                       {u"btSkill", "skill"},
                       {u"btPassive", "passive"},
                       {u"btGrow", "grow"},
                       {u"btCondition", "condition"},
                       {u"btDeviltry", "deviltry"}});
        files.set(u"btText",
                  testsupport::tagged_from_json(floortest::source_file("demo/tables/btText.json")));
        btText::reset();
        UseDemoRanges();
        btText::install_text_source();
        UsePictureFloor({"########", "#111111#", "#111111#", "#111111#", "########"});
        Seed(0x2468ACEu);
        data::status().get().hp = 30.0;
        data::status().get().tp = 15;
        data::set_ivalue(14, 20);
        SetConfig({{3, "100"}, {4, "100"}});
        record.options = 0x01;
    }
    void TearDown() override {
        rangeinf_t::reset_table();
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }

    void Seed(uint32_t base) {
        for (int k = 1; k <= 17; ++k)
            data::dungeon().edit().seed[k] = xorshift_t<32>(base + uint32_t(k) * 0x9E3779B9u);
    }
    // Every effect row of a skill, made into actions and carried out on the target as a hit.
    struct use_t {
        bool any_applied = false;
        bool critical = false;
    };
    use_t Use(const std::shared_ptr<quillon::battle::unit::unit_t>& user, int32_t skill,
              const std::shared_ptr<quillon::battle::unit::unit_t>& target) {
        use_t out;
        fighter_t actor(user), victim(target);
        fighters_t fighters{&actor, &victim};
        auto [first, last] = find_attack_records(skill);
        EXPECT_NE(first, last) << std::hex << skill;
        const uint8_t* header = nullptr;
        if (first != last && info::skillinf_t(*first).kind() == 1)
            header = info::skillinf_t(*first).data();
        // Every row's action first; the hooks that run once per use before the targets, then each target.
        // The skill's own rows, then its extra rows (the id with bit 23 set).
        std::vector<std::unique_ptr<action_t>> effects;
        auto add_rows = [&](auto from, auto to) {
            for (auto it = from; it != to; ++it) {
                const info::skillinf_t row = *it;
                if (std::unique_ptr<action_t> effect =
                        make_action(&record, &actor, &identified, nullptr, row.data(), header))
                    effects.push_back(std::move(effect));
            }
        };
        add_rows(first, last);
        auto [extra_first, extra_last] = find_attack_records(int32_t(uint32_t(skill) | 0x800000u));
        add_rows(extra_first, extra_last);
        for (const std::unique_ptr<action_t>& effect : effects)
            if (auto* hook = dynamic_cast<has_global_before_compute_t*>(effect.get()))
                out.any_applied = hook->before_compute(fighters) || out.any_applied;
        for (const std::unique_ptr<action_t>& effect : effects) {
            if (auto* hit = dynamic_cast<has_is_hit_t*>(effect.get()); hit && !hit->is_hit(victim))
                continue;
            act::subject_t& subject = effect->subject_of(*target);
            subject.count_a = 2;
            out.any_applied = effect->compute(subject, victim, fighters) || out.any_applied;
            out.critical = out.critical || subject.mark_a;
        }
        return out;
    }
    // One run of a skill's first row through the execution engine; the run's answer.
    int32_t Engine(quillon::battle::unit::unit_t& user, int32_t skill,
                   std::shared_ptr<void>* moved = nullptr) {
        const info::skillinf_t row = *find_attack_records(skill).first;
        exec_request_t request(row.data(), 0, {}, false);
        std::vector<std::shared_ptr<act::order_t>> orders;
        uint8_t flags = run_first | run_last;
        std::shared_ptr<quillon::battle::unit::unit_t> direct;
        std::shared_ptr<quillon::battle::unit::warping_t> warp;
        return execute_action(orders, engine_act, user, false, request, nullptr, 0, 0, nullptr, &flags, moved,
                              &direct, &warp, 0, 0, nullptr);
    }
    // The log lines written so far.
    std::vector<std::u16string> LogLines() {
        std::vector<std::u16string> out;
        for (const auto& order : record.suborders)
            if (auto* line = dynamic_cast<act::show_log_t<4>*>(order.get()))
                out.emplace_back(line->text.c_str());
        return out;
    }
    bool Logged(const std::u16string& part) {
        for (const std::u16string& line : LogLines())
            if (line.find(part) != std::u16string::npos)
                return true;
        return false;
    }

    act::action_t record;
    std::set<int32_t> identified;
    std::shared_ptr<act::action_t> engine_act;
};

TEST_F(DemoSkills, MirellesMasterTeachesHerSkillsWithTheirNames) {
    std::vector<int32_t> taught;
    for (const info::skill_ref_t& ref : info::skills_for_level(mirelle, 1, 0))
        taught.push_back(ref.view().skill_id());
    EXPECT_EQ(taught, (std::vector<int32_t>{blade_strike, keen_edge, mercy_blow, mending_light, call_valet,
                                            shadow_swap, lunge, gale_palm, rushing_strike, rally}));
    for (int32_t id :
         {blade_strike, keen_edge, mercy_blow, mending_light, call_valet, shadow_swap, lunge, gale_palm,
          rushing_strike, rally, lull, sapping_bite, venom_spit, elder_draught, poison, sleep})
        EXPECT_FALSE(btText::name(id).empty()) << std::hex << id;
    // The first is her normal attack: the player's profile takes it, and its rows mark it as one.
    auto player = AddPlayer(mirelle, 2, 2);
    EXPECT_EQ(player->normal_attack().attack_id, blade_strike);
    ASSERT_TRUE(info::skill_row(blade_strike));
    EXPECT_NE(info::skill_row(blade_strike)->flag_byte(84) & 0x80, 0);
    // The deviltry set opens the lull.
    bool lull_listed = false;
    for (const info::skill_ref_t& ref : info::deviltry_set_t::build(99).entries)
        lull_listed = lull_listed || ref.view().skill_id() == lull;
    EXPECT_TRUE(lull_listed);
}

// Brannoc's master teaches him the Binding Call at level 3: below it he holds only his attack, from it on the
// binding as well, as his rows of the skill table name it.
TEST_F(DemoSkills, BrannocsMasterTeachesTheBindingCallFromLevelThree) {
    constexpr int32_t brannoc = 0x20000001, brannoc_attack = 0x22000001, binding_call = 0x1000010A;
    const struct {
        int32_t level;
        bool binds;
    } cases[] = {{1, false}, {2, false}, {3, true}, {4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        std::vector<int32_t> taught;
        for (const info::skill_ref_t& ref : info::skills_for_level(brannoc, c.level, 0))
            taught.push_back(ref.view().skill_id());
        const std::vector<int32_t> expected = c.binds ? std::vector<int32_t>{brannoc_attack, binding_call}
                                                      : std::vector<int32_t>{brannoc_attack};
        EXPECT_EQ(taught, expected);
    }
    const auto& name = btText::name(binding_call);
    EXPECT_EQ(std::u16string(name.c_str(), size_t(name.length())), u"Binding Call");
    ASSERT_TRUE(info::skill_row(binding_call));
    EXPECT_EQ(info::skill_row(binding_call)->kind(), 11) << "a capture";
}

TEST_F(DemoSkills, MirellesStrikesTakeLifeFromTheCaveRat) {
    struct case_t {
        int32_t skill;
        double life;
        bool dies;
    } cases[] = {
        {blade_strike, 100.0, false}, {keen_edge, 100.0, false}, {mercy_blow, 100.0, false},
        {blade_strike, 2.0, true},    {mercy_blow, 2.0, false}, // never kills: a beaten rat keeps a sliver of
                                                                // life
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::to_string(c.skill) + " at " + std::to_string(c.life));
        auto player = AddPlayer(mirelle, 2, 2);
        auto target = AddEnemy(rat, 3, 2);
        target->set_life(c.life, false);
        Use(player, c.skill, target);
        EXPECT_LT(target->life(), c.life);
        EXPECT_EQ(target->life() < 1.0, c.dies) << target->life();
        EXPECT_TRUE(Logged(u"Cave Rat"));
        Battle().units.erase(player->id);
        Battle().units.erase(target->id);
        record.subjects.clear();
        record.suborders.clear();
    }
}

TEST_F(DemoSkills, TheKeenEdgeStrikesCriticallyFarMoreOftenThanThePlainStrike) {
    int plain = 0, keen = 0;
    for (uint32_t n = 0; n < 200; ++n) {
        for (const int32_t skill : {blade_strike, keen_edge}) {
            Seed(0x1000u + n * 7919u);
            auto player = AddPlayer(mirelle, 2, 2);
            auto target = AddEnemy(rat, 3, 2);
            target->set_life(500.0, false);
            const bool critical = Use(player, skill, target).critical;
            (skill == keen_edge ? keen : plain) += critical ? 1 : 0;
            Battle().units.erase(player->id);
            Battle().units.erase(target->id);
            record.subjects.clear();
            record.suborders.clear();
        }
    }
    // Forty in a hundred against the passive's few.
    EXPECT_GT(keen, 50);
    EXPECT_LT(keen, 120);
    EXPECT_LT(plain, keen / 2);
}

// The healing light reaches Mirelle herself and the allies beside her, not a foe beside her.
TEST_F(DemoSkills, MendingLightReachesHerselfAndTheAlliesBesideHer) {
    auto player = AddPlayer(mirelle, 2, 2);
    auto valet = AddValet(0x20000001, 3, 2);
    auto foe = AddEnemy(rat, 2, 3);
    const std::optional<info::skillinf_t> row = info::skill_row(mending_light);
    ASSERT_TRUE(row);
    std::set<const quillon::battle::unit::unit_t*> reached;
    for (const target_area_t& area : resolve_command_targets(row->data(), *player, player->dir).areas)
        for (const auto& unit : area.units)
            reached.insert(unit.get());
    EXPECT_TRUE(reached.count(player.get())) << "herself";
    EXPECT_TRUE(reached.count(valet.get())) << "the valet beside her";
    EXPECT_FALSE(reached.count(foe.get())) << "not the foe beside her";
}

TEST_F(DemoSkills, HealingDrainingPoisonSleepAndALevel) {
    // The healing light: three tenths of her maximum life.
    auto player = AddPlayer(mirelle, 2, 2);
    player->set_life(10.0, false);
    const double hurt = player->life();
    Use(player, mending_light, player);
    EXPECT_GT(player->life(), hurt);
    EXPECT_TRUE(Logged(u"recovers"));

    // The rat's bite drains five TP; the lurker's spit poisons her (drawn, so tried on fresh streams).
    auto biter = AddEnemy(rat, 3, 2);
    const int32_t tp = data::status().get().tp;
    Use(biter, sapping_bite, player);
    EXPECT_EQ(data::status().get().tp, tp - 5);
    EXPECT_TRUE(Logged(u"loses 5 TP"));
    auto spitter = AddEnemy(lurker, 2, 3);
    for (uint32_t n = 0; n < 20 && !player->has_condition(poison); ++n) {
        Seed(0x3000u + n);
        Use(spitter, venom_spit, player);
    }
    EXPECT_TRUE(player->has_condition(poison));
    EXPECT_TRUE(Logged(u"is poisoned!"));

    // The deviltry's lull is certain.
    Use(player, lull, biter);
    EXPECT_TRUE(biter->has_condition(sleep));
    EXPECT_TRUE(Logged(u"falls asleep."));

    // The elder draught, thrown at a unit other than the player, raises its level by one.
    const int32_t level = biter->level();
    Use(player, elder_draught, biter);
    EXPECT_EQ(biter->level(), level + 1);
}

TEST_F(DemoSkills, AnItemSentToStorageHasItsLine) {
    const std::u16string line = item_transfer_line(u"Copper Ring", 0x02000001, mirelle);
    EXPECT_NE(line.find(u"]Mirelle[]"), std::u16string::npos) << "the player's name, coloured";
    EXPECT_NE(line.find(u"[ffff40]Copper Ring[]"), std::u16string::npos);
    EXPECT_NE(line.find(u"Healing Tonic"), std::u16string::npos) << "what sent it";
    EXPECT_EQ(line.find(u'<'), std::u16string::npos) << "every tag filled";
    log_item_transfer(nullptr, u"Copper Ring", 0x02000001, mirelle); // no presentation: nothing
}

TEST_F(DemoSkills, TheShadowSwapChangesPlacesAndTheLungeWalksInToStrike) {
    auto player = AddPlayer(mirelle, 2, 2);
    player->dir = 2;
    auto target = AddEnemy(rat, 3, 2);
    Use(player, shadow_swap, target);
    EXPECT_EQ(player->area.low.x, 3);
    EXPECT_EQ(target->area.low.x, 2);
    EXPECT_EQ(target->dir, 6) << "turned to face her";
    Battle().units.erase(target->id);
    record.subjects.clear();

    // Two cells forward, then the blow on the rat now in front.
    auto far = AddEnemy(rat, 6, 2);
    far->set_life(100.0, false);
    Use(player, lunge, far);
    EXPECT_EQ(player->area.low.x, 5);
    EXPECT_LT(far->life(), 100.0);
}

// Through the execution engine the lunge reaches the rat down its line, walks two cells in and strikes it,
// the use's record of its acting unit holds the cell it ended on, and the walk's move record reaches the
// caller's slot (replacing what was there).
TEST_F(DemoSkills, TheLungeThroughTheEngineHandsItsMoveRecordToTheCaller) {
    auto player = AddPlayer(mirelle, 1, 2);
    player->dir = 2;
    auto far = AddEnemy(rat, 5, 2);
    far->set_life(100.0, false);
    std::shared_ptr<void> moved = std::make_shared<int>(7);
    const std::weak_ptr<void> earlier = moved;
    EXPECT_EQ(Engine(*player, lunge, &moved), 1);
    EXPECT_EQ(player->area.low.x, 3);
    ASSERT_TRUE(engine_act);
    EXPECT_EQ(engine_act->user.area_now.low, (quillon::stratum::grid_point{3, 2}))
        << "the use's record of its acting unit holds where the walk ended, for the presentation";
    EXPECT_LT(far->life(), 100.0);
    ASSERT_TRUE(earlier.expired()) << "the earlier record is released";
    const auto record = std::static_pointer_cast<move_record_t>(moved);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->steps, 2);
    EXPECT_EQ(record->start, (quillon::stratum::grid_point{1, 2}));
}

// The gale palm strikes the rat and throws it against the wall; the rushing strike dashes down the line to
// the rat and strikes it; the rally lines the two valets up behind Mirelle.
TEST_F(DemoSkills, TheGalePalmTheRushingStrikeAndTheRallyMoveUnits) {
    auto player = AddPlayer(mirelle, 3, 2);
    player->dir = 2;
    auto rat_unit = AddEnemy(rat, 4, 2);
    rat_unit->set_life(100.0, false);
    EXPECT_EQ(Engine(*player, gale_palm), 1);
    EXPECT_EQ(rat_unit->area.low.x, 6) << "two cells, then the wall";
    ASSERT_EQ(engine_act->subjects.size(), 1u);
    ASSERT_TRUE(engine_act->subjects[0].linked);
    EXPECT_TRUE(engine_act->subjects[0].linked->immovable);
    EXPECT_EQ(engine_act->subjects[0].linked->cell, (quillon::stratum::grid_point{7, 2}));
    const double after_palm = rat_unit->life();
    EXPECT_LT(after_palm, 100.0);

    player->area = {{1, 2}, {2, 3}};
    rat_unit->area = {{5, 2}, {6, 3}};
    EXPECT_EQ(Engine(*player, rushing_strike), 1);
    EXPECT_EQ(player->area.low.x, 4) << "stopped before the rat";
    EXPECT_LT(rat_unit->life(), after_palm);
    Battle().units.erase(rat_unit->id);

    player->area = {{3, 2}, {4, 3}};
    player->dir = 0;
    auto first = AddValet(0x20000002, 1, 1), second = AddValet(0x20000003, 6, 1);
    for (const auto& v : {first, second}) {
        v->set_life(50.0, false);
        Battle().register_object(v);
    }
    EXPECT_EQ(Engine(*player, rally), 1);
    EXPECT_EQ(first->area.low, (quillon::stratum::grid_point{3, 3})) << "straight behind her";
    EXPECT_EQ(second->area.low, (quillon::stratum::grid_point{2, 3}));
    EXPECT_EQ(first->dir, 0);
}

} // namespace

} // namespace DemoSkills_test
