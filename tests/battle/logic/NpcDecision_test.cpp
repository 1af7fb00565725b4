// The non-player decisions in a room of the demo's units: an enemy that closes in on the player and then
// strikes it, a valet that follows the player and strikes an enemy beside it; the action attempt's skill list
// and its streams (untouched by a failed attempt, one step each after an action); the streak bands and the
// streak-limited pick; and the dispatch installed into the non-player phase.
#include "battle/act/action_t.h"
#include "battle/logic/ai_action.h"
#include "battle/logic/ai_selectors.h"
#include "battle/logic/exec_engine.h"
#include "battle/logic/npc_decision.h"
#include "battle/logic/npc_order.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/range_table.h"
#include "battle/logic/targets.h"
#include "battle/logic/turn_hooks.h"
#include "battle/logic/warpable.h"
#include "battle/state/btGlobals.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/controllers.h"
#include "battle/unit/enemy_unit_t.h"
#include "battle/unit/hug_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/valet_unit_t.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/StatusRecords.h"
#include "qlib/qdlDeserialize.h"
#include "qlib/qdlTaggedWriter.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <new>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace NpcDecision_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;
namespace unit = quillon::battle::unit;
namespace Xorshift = quillon::Xorshift;

constexpr int32_t plain_attack = 0x22000001, bite = 0x22000010;

// Hands out memory from one end of a fixed region: from its bottom upward or from its top downward, so that
// two runs of the same scene lay their units out in opposite address orders. Nothing is handed back; every
// region is used once, and the buffer outlives the weak references to what it held.
class address_order_t {
  public:
    address_order_t(std::byte* begin, std::byte* end, bool downward)
        : low_(begin), high_(end), downward_(downward) {}
    void* take(size_t bytes) {
        bytes = (bytes + 63) & ~size_t(63);
        if (size_t(high_ - low_) < bytes)
            throw std::bad_alloc();
        if (downward_)
            return high_ -= bytes;
        std::byte* at = low_;
        low_ += bytes;
        return at;
    }

  private:
    std::byte* low_;
    std::byte* high_;
    bool downward_;
};

template <class T> struct ordered_allocator_t {
    using value_type = T;
    explicit ordered_allocator_t(address_order_t& order) : order(&order) {}
    template <class U> ordered_allocator_t(const ordered_allocator_t<U>& other) : order(other.order) {}
    T* allocate(size_t n) { return static_cast<T*>(order->take(n * sizeof(T))); }
    void deallocate(T*, size_t) {}
    template <class U> bool operator==(const ordered_allocator_t<U>& other) const {
        return order == other.order;
    }
    address_order_t* order;
};

class NpcDecision : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UseDemoTables();
        UseDemoRanges();
        data::status().get().hp = 30.0;
        UsePictureFloor(FloorRows());
        player = AddPlayer(0x20000001, 5, 6);
        player->dir = 0;
    }
    void TearDown() override {
        rangeinf_t::reset_table();
        BattleBench::TearDown();
    }
    // A closed room of 11 x 7 cells.
    virtual std::vector<std::string> FloorRows() const {
        return {"#############", "#11111111111#", "#11111111111#", "#11111111111#", "#11111111111#",
                "#11111111111#", "#11111111111#", "#11111111111#", "#############"};
    }
    int32_t Decide(unit::unit_t& u, int32_t pass, bool may_act = true, bool may_move = true) {
        npc_call_t call{orders, action, u, 0, player.get(), pass, may_act, may_move};
        return dispatch_npc_action(call, false);
    }
    static int32_t Distance(const unit::unit_t& a, const unit::unit_t& b) {
        return std::max(std::abs(a.area.low.x - b.area.low.x), std::abs(a.area.low.y - b.area.low.y));
    }

    act::order_list_t orders;
    std::shared_ptr<act::action_t> action;
    std::shared_ptr<unit::player_unit_t> player;
};

TEST_F(NpcDecision, AnEnemyClosesInOnThePlayerAndThenTakesItsLife) {
    auto enemy = AddEnemy(0x20001001, 5, 1, 2);
    const double life = player->life();
    // Far away the attempt finds nobody; the enemy walks toward the player, one cell per turn.
    int32_t moves = 0, acted = 0;
    for (int32_t turn = 0; turn < 8 && acted == 0; ++turn) {
        const int32_t before = Distance(*enemy, *player);
        const int32_t r = Decide(*enemy, 2);
        if (r < 0) {
            ++moves;
            EXPECT_LT(Distance(*enemy, *player), before) << "turn " << turn;
        } else if (r > 0) {
            ++acted;
            EXPECT_EQ(before, 1) << "it strikes only from beside the player";
        }
    }
    EXPECT_GE(moves, 3);
    ASSERT_EQ(acted, 1);
    // Beside the player it keeps striking (a strike may miss) until one takes life from it.
    for (int32_t turn = 0; turn < 10 && player->life() == life; ++turn)
        EXPECT_GT(Decide(*enemy, 2), 0) << "turn " << turn;
    EXPECT_LT(player->life(), life) << "the enemy's strike takes life from the player";
    ASSERT_FALSE(orders.empty());
    const auto* strike = dynamic_cast<const act::action_t*>(orders.back().get());
    ASSERT_NE(strike, nullptr);
    EXPECT_EQ(strike->user.id, enemy->id);
    ASSERT_FALSE(strike->subjects.empty());
    EXPECT_EQ(strike->subjects[0].id, player->id);
}

TEST_F(NpcDecision, InTheFirstPassAnEnemyNeverMovesAndWithoutActingDoesNothing) {
    auto enemy = AddEnemy(0x20001001, 5, 1, 2);
    const auto start = enemy->area;
    EXPECT_EQ(Decide(*enemy, 1), 0);
    EXPECT_EQ(enemy->area.low.x, start.low.x);
    EXPECT_EQ(enemy->area.low.y, start.low.y);
    EXPECT_EQ(Decide(*enemy, 2, false, false), 0);
    EXPECT_TRUE(orders.empty());
}

TEST_F(NpcDecision, AValetFollowsThePlayerAndStrikesAnEnemyBesideIt) {
    auto valet = AddValet(0x20000001, 1, 1);
    Battle().register_object(valet);
    // Away from the player the valet closes in.
    const int32_t before = Distance(*valet, *player);
    EXPECT_EQ(Decide(*valet, 2), -1);
    EXPECT_LT(Distance(*valet, *player), before);
    // Beside the player with an enemy next to it, it strikes the enemy.
    valet->area = {{5, 5}, {6, 6}};
    auto enemy = AddEnemy(0x20001001, 5, 4, 2);
    const double life = enemy->life();
    for (int32_t turn = 0; turn < 10 && enemy->life() == life; ++turn)
        EXPECT_GT(Decide(*valet, 2), 0) << "turn " << turn;
    EXPECT_LT(enemy->life(), life);
    EXPECT_EQ(valet->area.low.x, 5) << "it strikes from where it stands";
    EXPECT_EQ(valet->area.low.y, 5);
}

TEST_F(NpcDecision, AWarpedValetActsFromItsExpectedPlaceAndStaysThere) {
    // The valet stands west of one enemy and is expected west of another, both toward its warp direction.
    auto valet = AddValet(0x20000001, 2, 3);
    valet->dir = 2;
    Battle().register_object(valet);
    auto near = AddEnemy(0x20001001, 3, 3, 2), far = AddEnemy(0x20001001, 8, 3, 2);
    data::dung2().flag = true;
    data::dung2().count_a = 4;
    valet->get_ai()->valet_count_a = 1;
    warpable_t warp({2, 3, 2}, {7, 3, 2}, player, valet);
    ai_attempt_t args;
    args.reference = player.get();
    args.warp = &warp;
    ASSERT_GT(try_ai_action(orders, action, *valet, args), 0);
    EXPECT_EQ(valet->area.low.x, 7) << "the use went through: the valet stays where it acted";
    EXPECT_EQ(valet->area.low.y, 3);
    EXPECT_EQ(valet->get_ai()->valet_count_a, 4) << "the command's warp is spent";
    const act::action_t* strike = nullptr;
    for (const auto& o : orders)
        if (const auto* a = dynamic_cast<const act::action_t*>(o.get()))
            strike = a;
    ASSERT_NE(strike, nullptr);
    ASSERT_FALSE(strike->subjects.empty());
    EXPECT_EQ(strike->subjects[0].id, far->id) << "it struck from the expected place";
    (void)near;
}

TEST_F(NpcDecision, TheChoiceDoesNotDependOnWhereTheUnitsLieInMemory) {
    // A valet with enemies west, east and north of it; the same scene twice, its units laid out in opposite
    // address orders.
    alignas(64) static std::byte buffer[2][1 << 19];
    const int32_t counter = *Battle().shared_counter;
    struct outcome_t {
        int32_t facing = -1;
        int32_t struck = 0;
    };
    auto run = [&](bool downward) {
        address_order_t order(std::begin(buffer[downward]), std::end(buffer[downward]), downward);
        *Battle().shared_counter = counter;
        auto valet =
            std::allocate_shared<unit::valet_unit_t>(ordered_allocator_t<unit::valet_unit_t>(order),
                                                     MakeInit(0x20000001, 5, 3, 0x02), unit::valet_saved_t{});
        valet->dir = 4;
        Battle().units[valet->id] = valet;
        std::vector<std::shared_ptr<unit::enemy_unit_t>> enemies;
        for (const auto& [x, y] : {std::pair{4, 3}, std::pair{6, 3}, std::pair{5, 2}}) {
            unit::enemy_init_t init;
            init.level = 2;
            enemies.push_back(std::allocate_shared<unit::enemy_unit_t>(
                ordered_allocator_t<unit::enemy_unit_t>(order), MakeInit(0x20001001, x, y, 0x100), init));
            Battle().units[enemies.back()->id] = enemies.back();
        }
        EXPECT_EQ(enemies[0].get() < enemies[1].get(), !downward) << "the layout under test";
        ai_attempt_t args;
        args.reference = player.get();
        outcome_t out;
        if (try_ai_action(orders, action, *valet, args) > 0) {
            out.facing = valet->dir;
            for (const auto& o : orders)
                if (const auto* a = dynamic_cast<const act::action_t*>(o.get()); a && !a->subjects.empty())
                    out.struck = a->subjects[0].id;
        }
        orders.clear();
        action.reset();
        Battle().units.erase(valet->id);
        for (const auto& e : enemies)
            Battle().units.erase(e->id);
        return out;
    };
    const outcome_t upward = run(false), downward = run(true);
    EXPECT_NE(upward.facing, -1) << "the valet strikes one of them";
    EXPECT_EQ(upward.facing, downward.facing);
    EXPECT_EQ(upward.struck, downward.struck);
}

TEST_F(NpcDecision, TheSkillListHoldsTheMastersSkillsWithTheirRates) {
    auto enemy = AddEnemy(0x20001001, 5, 1, 2);
    const usable_skills_t usable = usable_skills(*enemy);
    ASSERT_EQ(usable.list.size(), 2u);
    EXPECT_EQ(usable.list[0].slot.skill_id, plain_attack);
    EXPECT_EQ(usable.list[1].slot.skill_id, bite);
    EXPECT_FLOAT_EQ(usable.list[1].slot.rate, 30.0f);
    EXPECT_GE(usable.reach, 3);
    EXPECT_TRUE(is_normal_attack(first_skill_row(plain_attack)));
    EXPECT_FALSE(is_normal_attack(first_skill_row(bite)));
    // The bite asks its usage conditions (a judged kind-65 row) and is followed by the demo's condition
    // skill.
    const std::vector<const uint8_t*> rows = skill_effect_rows(first_skill_row(bite));
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const uint8_t* r) { return judged_record(r); }));
    EXPECT_EQ(next_follow_up(first_skill_row(bite), *enemy), first_skill_row(0x22000011));
    EXPECT_EQ(next_follow_up(first_skill_row(0x22000011), *enemy), nullptr);
}

TEST_F(NpcDecision, AFailedAttemptLeavesTheStreamsAndAnActionAdvancesEachByOne) {
    auto enemy = AddEnemy(0x20001001, 5, 1, 2);
    ai_t& ai = *enemy->get_ai();
    const uint64_t rng2 = ai.streams[2].state(), rng3 = ai.streams[3].state();
    ai_attempt_t args;
    args.reference = player.get();
    EXPECT_EQ(try_ai_action(orders, action, *enemy, args), 0) << "nobody in reach";
    EXPECT_EQ(ai.streams[2].state(), rng2);
    EXPECT_EQ(ai.streams[3].state(), rng3);
    EXPECT_TRUE(orders.empty());

    enemy->area = {{5, 5}, {6, 6}};
    EXPECT_GT(try_ai_action(orders, action, *enemy, args), 0);
    Xorshift::xorshift_t<64> a = Xorshift::xorshift_t<64>::from_state(rng2),
                             b = Xorshift::xorshift_t<64>::from_state(rng3);
    a.discard(1);
    b.discard(1);
    EXPECT_EQ(ai.streams[2].state(), a.state());
    EXPECT_EQ(ai.streams[3].state(), b.state());
}

TEST_F(NpcDecision, AGivenDirectionWithAttackOnlyStrikesThatWayEvenAtNobody) {
    auto enemy = AddEnemy(0x20001001, 5, 3, 2);
    ai_attempt_t args;
    args.reference = player.get();
    args.aim = {3, true, true, true};
    // A forced attack toward direction 3 runs whether or not somebody stands there.
    const int32_t r = try_ai_action(orders, action, *enemy, args);
    EXPECT_GT(r, 0);
    EXPECT_EQ(enemy->dir, 3);
    EXPECT_EQ(enemy->get_ai()->last_skill(), 0u) << "a normal attack is not remembered";
}

TEST_F(NpcDecision, AnEnemyHoldingThePlayerStrikesItAndSkipsAForcedDirection) {
    // The holder stands over the unit it holds.
    auto enemy = AddEnemy(0x20001001, 5, 6, 2);
    enemy->dir = 2;
    quillon::battle::unit::make_hug(*enemy, *player);
    ai_attempt_t args;
    args.reference = player.get();
    args.aim = {3, true, true, true};
    EXPECT_EQ(try_ai_action(orders, action, *enemy, args), 0)
        << "a forced use never strikes the held partner";
    EXPECT_TRUE(orders.empty());

    args.aim = ai_aim_t{};
    ASSERT_GT(try_ai_action(orders, action, *enemy, args), 0);
    EXPECT_EQ(enemy->dir, 2) << "on one area the facing stays";
    const act::action_t* strike = nullptr;
    for (const auto& o : orders)
        if (const auto* a = dynamic_cast<const act::action_t*>(o.get()))
            strike = a;
    ASSERT_NE(strike, nullptr);
    ASSERT_FALSE(strike->subjects.empty());
    EXPECT_EQ(strike->subjects[0].id, player->id);
}

TEST_F(NpcDecision, InThePartnerPassAValetActsOnlyBehindAValetThatActedSinceItsOwnLastAct) {
    auto first = AddValet(0x20000002, 4, 6);
    Battle().register_object(first);
    auto second = AddValet(0x20000003, 4, 5);
    Battle().register_object(second);
    auto enemy = AddEnemy(0x20001001, 4, 4, 2);
    data::dung2_t& record = data::dung2();
    // No entry for the valet ahead: nothing to act with.
    EXPECT_EQ(Decide(*second, 3), 0);
    EXPECT_TRUE(orders.empty());
    // The valet ahead acted (its place when the command began, facing north, is in the table): the second
    // joins it from that place, here its own, strikes the enemy beside it and takes the record's stamps.
    record.set_entry(first->id, uint32_t(quillon::stratum::cell_index({4, 5})), 0);
    second->dir = 0;
    const double life = enemy->life();
    int32_t r = 0;
    for (int32_t tries = 0; tries < 10 && r <= 0; ++tries) {
        second->get_ai()->valet_count_b = record.count_b - 1;
        r = Decide(*second, 3);
    }
    ASSERT_GT(r, 0);
    EXPECT_LE(enemy->life(), life);
    EXPECT_EQ(second->get_ai()->valet_count_a, record.count_a);
    EXPECT_EQ(second->get_ai()->valet_count_b, record.count_b);
    EXPECT_EQ(second->area.low.y, 5) << "a partner pass never moves the valet";
    // Until the stamp moves on the valet waits.
    orders.clear();
    EXPECT_EQ(Decide(*second, 3), 0);
    EXPECT_TRUE(orders.empty());
    // The first valet is not behind a valet: the player leads it.
    EXPECT_EQ(Decide(*first, 3), 0);

    // Away from the enemy the valet still joins in: it looks along its facing from where it stands (here at
    // a second enemy) but strikes from its partner's place, where the use leaves it.
    second->area = {{6, 7}, {7, 8}};
    second->dir = 0;
    auto decoy = AddEnemy(0x20001001, 6, 6, 2);
    const double before = enemy->life(), decoy_life = decoy->life();
    for (int32_t tries = 0; tries < 10 && enemy->life() == before; ++tries) {
        second->get_ai()->valet_count_b = record.count_b - 1;
        EXPECT_GT(Decide(*second, 3), 0) << tries;
    }
    EXPECT_LT(enemy->life(), before) << "struck from the partner's place";
    EXPECT_EQ(decoy->life(), decoy_life) << "not the enemy it looked at";
    EXPECT_EQ(second->area.low.x, 4) << "left where it acted";
    EXPECT_EQ(second->area.low.y, 5);
}

TEST_F(NpcDecision, TwoHundredAttemptsOfTheDemosEnemiesGoAsRecorded) {
    // Each enemy row of the demo in turn, at one of eight places around the player, from its own seeds: what
    // it used, where it turned, whom it struck and its streams afterwards.
    const int32_t rows[] = {0x20001001, 0x20001002, 0x20001003};
    const int32_t places[8][2] = {{5, 5}, {6, 5}, {6, 6}, {4, 6}, {5, 3}, {7, 4}, {3, 7}, {5, 2}};
    std::vector<std::shared_ptr<unit::enemy_unit_t>> enemies;
    for (int32_t k = 0; k < 3; ++k) {
        enemies.push_back(AddEnemy(rows[k], 1 + k, 1, 2));
        enemies.back()->area = {{-10 - k, -10}, {-9 - k, -9}};
    }
    std::ostringstream text;
    for (int32_t i = 0; i < 200; ++i) {
        auto& enemy = *enemies[size_t(i % 3)];
        const auto& at = places[size_t(i / 3 % 8)];
        enemy.area = {{at[0], at[1]}, {at[0] + 1, at[1] + 1}};
        data::status().get().hp = 30.0;
        orders.clear();
        ai_attempt_t args;
        args.reference = player.get();
        args.repeat_floor = i % 2 ? 2 : 3;
        const int32_t r = try_ai_action(orders, action, enemy, args);
        int32_t used = 0, target = 0;
        for (const auto& o : orders)
            if (const auto* a = dynamic_cast<const act::action_t*>(o.get())) {
                std::memcpy(&used, a->skill_row.data(), 4);
                target = a->subjects.empty() ? 0 : a->subjects[0].id;
                break;
            }
        ai_t& ai = *enemy.get_ai();
        text << i << " " << std::hex << enemy.row_id() << " (" << std::dec << at[0] << "," << at[1] << ") r "
             << r << " dir " << enemy.dir << std::hex << " skill " << used << " target " << target << " last "
             << ai.last_skill() << " rng1 " << ai.streams[1].state() << " rng2 " << ai.streams[2].state()
             << " rng3 " << ai.streams[3].state() << std::dec << "\n";
        enemy.area = {{-10, -10}, {-9, -9}};
    }
    floortest::ExpectGoldenText("ai_attempts.txt", text.str());
}

TEST_F(NpcDecision, FollowUpsNamingEachOtherRunOnceEachAndOneNamingItselfNone) {
    // Two bites whose follow-up rows name each other, and a third whose row names itself.
    constexpr int32_t snap = 0x220000A1, snarl = 0x220000A2, gnaw = 0x220000A3;
    auto header = [](int32_t id) {
        return R"({"id": )" + std::to_string(id) +
               R"(, "skill_word": 570425601, "kind": 2, "attack_flags": [1, 0, 0, 0], "rates": [0.8, 0.0, 1.0],)"
               R"( "attribute": -1, "skill_flags": 2, "flag_bytes": [0, 0, 0, 32]})";
    };
    auto follow = [](int32_t id, int32_t next) {
        return R"({"id": )" + std::to_string(id | 0x800000) +
               R"(, "skill_word": 570425601, "record_order": 0, "kind": 50, "parameters": [)" +
               std::to_string(next) + ", 0]}";
    };
    std::string skills = battletest::DemoTableFile("btSkill.json");
    skills.erase(skills.rfind(']'));
    skills += ", " + header(snap) + ", " + follow(snap, snarl) + ", " + header(snarl) + ", " +
              follow(snarl, snap) + ", " + header(gnaw) + ", " + follow(gnaw, gnaw) + "]";
    SetTable(u"btSkill", "skill", skills);
    SetTable(u"btMaster", "master",
             R"([{"unit_id": 536875009, "skill0": 570425505, "from0": 1, "to0": 100, "rest0": "0000c842"},
                 {"unit_id": 536875010, "skill0": 570425507, "from0": 1, "to0": 100, "rest0": "0000c842"}])");

    struct case_t {
        int32_t row;
        std::vector<int32_t> uses;
    } cases[] = {{0x20001001, {snap, snarl}}, {0x20001002, {gnaw}}};
    for (const case_t& c : cases) {
        auto enemy = AddEnemy(c.row, 5, 5, 2);
        orders.clear();
        ai_attempt_t args;
        args.reference = player.get();
        ASSERT_GT(try_ai_action(orders, action, *enemy, args), 0);
        std::vector<int32_t> uses;
        for (const auto& o : orders)
            if (const auto* a = dynamic_cast<const act::action_t*>(o.get())) {
                int32_t used = 0;
                std::memcpy(&used, a->skill_row.data(), 4);
                uses.push_back(used);
            }
        EXPECT_EQ(uses, c.uses) << std::hex << c.row;
        enemy->area = {{-10, -10}, {-9, -9}};
        quillon::battle::system_t& battle = Battle();
        battle.units.erase(enemy->id);
    }
}

// Three demo enemies and the two demo valets around the player, each deciding once a turn.
class NpcTurns : public NpcDecision {
  protected:
    void SetUp() override {
        NpcDecision::SetUp();
        for (int32_t row : {0x20001001, 0x20001002, 0x20001003})
            enemies.push_back(
                AddEnemy(row, 1 + int32_t(enemies.size()) * 4, 1 + int32_t(enemies.size()) % 2, 2));
        for (int32_t row : {0x20000002, 0x20000003}) {
            valets.push_back(AddValet(row, 1 + int32_t(valets.size()) * 9, 7));
            Battle().register_object(valets.back());
        }
    }
    std::vector<unit::npc_unit_t*> Deciders() const {
        std::vector<unit::npc_unit_t*> out;
        for (const auto& e : enemies)
            out.push_back(e.get());
        for (const auto& v : valets)
            out.push_back(v.get());
        return out;
    }
    // One turn: every unit decides in turn; a line per unit with its answer, cell, facing and streams.
    std::string Turn(int32_t turn) {
        std::ostringstream text;
        data::status().get().hp = 30.0;
        for (unit::npc_unit_t* u : Deciders()) {
            orders.clear();
            const int32_t r = u->life() >= 1.0 ? Decide(*u, 2) : 0;
            const ai_t& ai = *u->get_ai();
            text << turn << " " << std::hex << u->row_id() << std::dec << " r " << r << " at ("
                 << u->area.low.x << "," << u->area.low.y << ") dir " << u->dir << std::hex << " rng1 "
                 << ai.streams[1].state() << " rng2 " << ai.streams[2].state() << " rng3 "
                 << ai.streams[3].state() << std::dec << "\n";
        }
        return text.str();
    }
    static std::vector<uint8_t> Saved(const ai_t& ai) {
        data::tagged_writer_t root = data::tagged_writer_t::begin_root(data::tagged_writer_t::object);
        root.put_string("ai");
        write_controller_state(root, ai);
        std::vector<uint8_t> out;
        root.finish(out);
        return out;
    }

    std::vector<std::shared_ptr<unit::enemy_unit_t>> enemies;
    std::vector<std::shared_ptr<unit::valet_unit_t>> valets;
};

TEST_F(NpcTurns, TenTurnsOfThreeEnemiesAndTwoValetsGoAsRecorded) {
    std::string text;
    for (int32_t turn = 0; turn < 10; ++turn)
        text += Turn(turn);
    floortest::ExpectGoldenText("npc_turns.txt", text);
}

TEST_F(NpcTurns, SavedControllersReadBackToTheSameBytesAndTheSameNextDecisions) {
    for (int32_t turn = 0; turn < 10; ++turn)
        Turn(turn);
    // What the units stand on and hold before the eleventh turn.
    struct held_t {
        quillon::stratum::grid_rect area;
        int32_t dir;
        double life;
        std::shared_ptr<ai_t> read_back;
    };
    std::vector<held_t> held;
    for (unit::npc_unit_t* u : Deciders()) {
        const std::vector<uint8_t> first = Saved(*u->get_ai());
        const uint8_t* cursor = first.data();
        const data::tagged_document_t doc = data::deserialize(cursor, cursor + first.size(), false);
        controllers_t back = read_controllers(doc.root());
        ASSERT_TRUE(back.ai);
        EXPECT_EQ(Saved(*back.ai), first) << std::hex << u->row_id();
        held.push_back({u->area, u->dir, u->life(), std::move(back.ai)});
    }
    const double hp = data::status().get().hp;
    const double player_life = player->life();
    const std::string kept = Turn(10);

    // The same turn again from the read-back controllers.
    data::status().get().hp = hp;
    ASSERT_EQ(player->life(), player_life);
    size_t k = 0;
    for (unit::npc_unit_t* u : Deciders()) {
        held_t& h = held[k++];
        u->area = h.area;
        u->dir = h.dir;
        u->set_life(h.life, false);
        h.read_back->unit = u;
        u->ai = h.read_back;
    }
    EXPECT_EQ(Turn(10), kept);
}

TEST(StreakBands, TheBandsOfTheShareAndTheStreak) {
    struct case_t {
        double x;
        uint32_t a;
        bool block;
    } cases[] = {{0.1, 0, false},  {0.1, 1, true},  {0.15, 1, true}, {0.2, 1, false}, {0.2, 2, true},
                 {0.35, 9, false}, {0.5, 2, false}, {0.5, 3, true},  {0.6, 9, false}, {0.75, 1, false},
                 {0.75, 2, true},  {0.9, 1, true},  {NAN, 9, false}};
    for (const case_t& c : cases)
        EXPECT_EQ(streak_block(c.x, c.a), c.block) << c.x << " " << c.a;
}

TEST(StreakBands, ARareYesRightAfterAYesTurnsIntoNo) {
    // p = 0.1: a yes drawn after a yes is taken back; p = 0.4: two yes in a row stand.
    for (double p : {0.1, 0.4}) {
        int32_t repeated = 0;
        for (uint64_t seed = 1; seed < 400; ++seed) {
            choice_history_t history;
            history.record(1);
            Xorshift::xorshift_t<64> stream = Xorshift::xorshift_t<64>::from_state(seed * 2654435761u);
            if (streak_limited_pick(history, {{p, 1}, {1.0 - p, 0}}, stream, 0) == 1)
                ++repeated;
        }
        if (p < 0.15)
            EXPECT_EQ(repeated, 0);
        else
            EXPECT_GT(repeated, 100);
    }
    choice_history_t history;
    Xorshift::xorshift_t<64> stream;
    const uint64_t start = stream.state();
    EXPECT_EQ(streak_limited_pick(history, {{0.0, 1}, {-1.0, 0}}, stream, 7), 7) << "nothing to pick";
    EXPECT_EQ(streak_limited_pick(history, {{0.0, 1}, {1.0, 0}}, stream, 7), 0) << "one choice, no draw";
    EXPECT_EQ(stream.state(), start);
}

TEST_F(NpcDecision, ThePhasesStepDecidesForTheEnemy) {
    auto enemy = AddEnemy(0x20001001, 5, 1, 2);
    const uint64_t serial = action_serial();
    npc_phase_t phase(Battle(), *player);
    const int32_t r = run_npc_step(phase, *enemy, 0, 2, true, true);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(action_serial(), serial + 1);
    EXPECT_FALSE(phase.orders.empty()) << "the move order";
    EXPECT_TRUE(moved_this_pass(*enemy)) << "the phase marks the move";
    EXPECT_NE(enemy->area.low, (quillon::stratum::grid_point{5, 1})) << "it closed in";
}

// The demo's Pilfer Imp holds back (passive 52 of a non-zero value) only while it carries loot off; one of
// the enemies of special rules is not held by items alone.
TEST_F(NpcDecision, AThiefIsHeldBackOnlyWhileItCarriesItsLoot) {
    constexpr int32_t imp = 0x20001005, tonic = 0x02000001;
    struct case_t {
        const char* name;
        bool item;
        bool amount_set;
        int32_t amount;
        uint32_t type;
        bool held;
    } cases[] = {
        {"empty-handed", false, false, 0, 0x100, false},
        {"with an item", true, false, 0, 0x100, true},
        {"with an item, special rules", true, false, 0, 0x300, false},
        {"with coins", false, true, 30, 0x100, true},
        {"with coins, special rules", false, true, 30, 0x300, true},
        {"with an amount of 0", false, true, 0, 0x100, false},
    };
    for (const case_t& c : cases) {
        auto thief = AddEnemy(imp, 5, 5, 1, c.type);
        if (c.item)
            thief->enemy_state().carried.push_back(data::item_ref_t(data::item_row_of(tonic), 0));
        thief->enemy_state().takeable_set = c.amount_set;
        thief->enemy_state().takeable = c.amount;
        // In the first pass a held enemy neither acts nor moves; a free one beside the player acts.
        int32_t acted = 0;
        orders.clear();
        for (int32_t tries = 0; tries < 10 && acted == 0; ++tries) {
            data::status().get().hp = 30.0;
            const int32_t r = Decide(*thief, 1);
            EXPECT_GE(r, 0) << c.name;
            acted += r > 0;
        }
        EXPECT_EQ(acted == 0, c.held) << c.name;
        if (c.held) {
            EXPECT_TRUE(orders.empty()) << c.name;
        }
        Battle().units.erase(thief->id);
    }
}

// The same room with a door in its east wall: a unit keeping away heads for it.
class NpcEscape : public NpcDecision {
  protected:
    std::vector<std::string> FloorRows() const override {
        return {"###############", "#11111111111###", "#11111111111###", "#11111111111+.#", "#11111111111###",
                "#11111111111###", "#11111111111###", "#11111111111###", "###############"};
    }
};

TEST_F(NpcEscape, AThiefRunsOffWithItsLootForItsEscapeTurns) {
    auto thief = AddEnemy(0x20001005, 5, 5, 1);
    thief->enemy_state().carried.push_back(data::item_ref_t(data::item_row_of(0x02000001), 0));
    ai_t& ai = *thief->get_ai();
    ai.keep_away_turns() = 10;
    EXPECT_EQ(ai.escape_counter, 10) << "the turns a theft gives are the keep-away turns";
    const double life = player->life();
    for (int32_t turn = 0; turn < 3; ++turn) {
        const int32_t before = Distance(*thief, *player);
        EXPECT_EQ(Decide(*thief, 2), -1) << turn;
        EXPECT_GE(Distance(*thief, *player), before) << turn;
    }
    EXPECT_GT(Distance(*thief, *player), 1);
    EXPECT_EQ(ai.keep_away_turns(), 7);
    EXPECT_EQ(player->life(), life) << "it never strikes while it runs";
}

// A hidden enemy is out of a valet's plain attempts; the retry toward where the valet was hit last turn
// holds the broad scope, under which the hidden enemy may be struck.
TEST_F(NpcDecision, AValetsHitMemoryRetryStrikesAHiddenEnemy) {
    auto valet = AddValet(0x20000002, 5, 5);
    Battle().register_object(valet);
    auto enemy = AddEnemy(0x20001001, 6, 4, 2);
    enemy->tracked = true;
    enemy->get_ai()->hidden = true;
    ASSERT_TRUE(enemy->is_hidden());
    const double life = enemy->life();
    const int32_t valet_cell = quillon::stratum::cell_index({5, 5});
    for (int32_t turn = 0; turn < 6; ++turn) {
        valet->area = {{5, 5}, {6, 6}};
        EXPECT_LE(Decide(*valet, 2), 0) << turn;
    }
    EXPECT_EQ(enemy->life(), life) << "nothing admits the hidden enemy";
    EXPECT_EQ(current_meddling()->first, 0) << "the attempts let go of their scopes";

    // Hit last turn from the north-east, where it stands.
    Battle().turn.element[1] = 5;
    int32_t r = 0;
    for (int32_t turn = 0; turn < 10 && enemy->life() == life; ++turn) {
        valet->area = {{5, 5}, {6, 6}};
        valet->get_ai()->hit_memory().set(uint32_t(valet_cell), 1, 4);
        r = Decide(*valet, 2);
    }
    EXPECT_GT(r, 0);
    EXPECT_LT(enemy->life(), life);
    EXPECT_EQ(current_meddling()->first, 0);
}

// Beside the player a valet steps onto a cell from which it can strike, unless the player stands still or
// its controller is busy.
TEST_F(NpcDecision, AValetGuardsACellBesideThePlayerUnlessThePlayerStandsOrIsBusy) {
    struct case_t {
        const char* name;
        uint32_t action;
        uint32_t skill;
        int32_t busy;
        bool guards;
    } cases[] = {
        {"a move", 0x10000081, 0, 0, true},
        {"a use after standing", wait_action_id, 0x22000001, 0, true},
        {"standing", wait_action_id, 0, 0, false},
        {"busy", 0x10000081, 0, 1, false},
    };
    for (const case_t& c : cases) {
        auto valet = AddValet(0x20000002, 4, 6);
        Battle().register_object(valet);
        auto enemy = AddEnemy(0x20001001, 6, 4, 2);
        pc_t& pc = *player->get_pc();
        pc.pc_id = c.action;
        pc.pc_word_c = c.skill;
        pc.pending_code.value = c.busy;
        const int32_t r = Decide(*valet, 2);
        const bool guarded = valet->area.low.x == 5 && valet->area.low.y == 5;
        EXPECT_EQ(guarded, c.guards) << c.name;
        EXPECT_EQ(r, c.guards ? -1 : 0) << c.name;
        Battle().units.erase(valet->id);
        Battle().units.erase(enemy->id);
        valet->area = enemy->area = {{-10, -10}, {-9, -9}};
    }
}

// The third of three valets in a line follows the footprints of the units up its leader's chain: here the
// first valet's, since the one ahead left its trail out of reach.
TEST_F(NpcDecision, AValetFollowsTheTrailsUpItsLeadersChain) {
    player->area = {{8, 6}, {9, 7}};
    auto first = AddValet(0x20000002, 7, 6);
    auto second = AddValet(0x20000003, 6, 6);
    auto third = AddValet(0x20000002, 5, 6);
    for (const auto& v : {first, second, third})
        Battle().register_object(v);
    second->get_ai()->recent = {quillon::stratum::cell_index({1, 1})};
    first->get_ai()->recent = {quillon::stratum::cell_index({6, 5})};
    EXPECT_EQ(Decide(*third, 2), -1);
    EXPECT_EQ(third->area.low.x, 6);
    EXPECT_EQ(third->area.low.y, 5) << "onto the first valet's footprint";
}

// A valet standing on the player's cell makes room along the player's trail, and the valet behind it keeps
// up: it steps back beside the one ahead of it.
TEST_F(NpcDecision, AValetMakingRoomBringsTheValetBehindItAlong) {
    // The player came from the west.
    player->get_log().recent = {quillon::stratum::cell_index({5, 6}), quillon::stratum::cell_index({4, 6})};
    auto ahead = AddValet(0x20000002, 5, 6);
    auto behind = AddValet(0x20000003, 6, 6);
    Battle().register_object(ahead);
    Battle().register_object(behind);
    EXPECT_EQ(Decide(*ahead, 2), -1);
    EXPECT_EQ(ahead->area.low.x, 4) << "onto the player's last footprint";
    EXPECT_EQ(ahead->area.low.y, 6);
    EXPECT_LE(Distance(*behind, *ahead), 1) << "the one behind moved along";
    EXPECT_NE(behind->area.low.x, 6);
}

// A valet on the player's cell with no trail to take steps aside toward its chain owner, the valet behind
// it in the line, so that the line keeps together.
TEST_F(NpcDecision, AValetSteppingAsideStaysBesideTheValetBehindIt) {
    for (const int32_t behind_x : {7, 3}) {
        auto stacked = AddValet(0x20000002, 5, 6);
        auto behind = AddValet(0x20000003, behind_x, 6);
        Battle().register_object(stacked);
        Battle().register_object(behind);
        ASSERT_EQ(stacked->chain_owner(0), behind);
        EXPECT_EQ(Decide(*stacked, 2), -1) << behind_x;
        EXPECT_LE(Distance(*stacked, *behind), 1) << behind_x;
        EXPECT_EQ(Distance(*stacked, *player), 1) << behind_x;
        Battle().units.erase(stacked->id);
        Battle().units.erase(behind->id);
    }
}

// Within one sort the orders' answers are worked out once per unit: a memo keeps them while the units move.
TEST_F(NpcDecision, TheOrdersMemoKeepsEachUnitsAnswersForTheSort) {
    auto near = AddEnemy(0x20001001, 5, 5, 2);
    auto valet = AddValet(0x20000002, 5, 6); // on the player's cell
    Battle().register_object(valet);
    order_memo_t memo;
    EXPECT_EQ(threat_of(*near, &memo), 1);
    EXPECT_TRUE(is_stacked_valet(*valet, &memo));
    near->area = {{1, 1}, {2, 2}};
    valet->area = {{9, 2}, {10, 3}};
    EXPECT_EQ(threat_of(*near, &memo), 1) << "the stored answer holds for the sort";
    EXPECT_TRUE(is_stacked_valet(*valet, &memo));
    order_memo_t fresh;
    EXPECT_EQ(threat_of(*near, &fresh), 0);
    EXPECT_FALSE(is_stacked_valet(*valet, &fresh));
    EXPECT_EQ(threat_of(*near), 0) << "without a memo every answer is new";
}

} // namespace

} // namespace NpcDecision_test
