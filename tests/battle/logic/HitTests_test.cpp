// The hit tests of the curse, the appraisal, the capture and unequipping: their refusals, the chance steps on
// the dungeon's streams, the capture count and its certain capture at the limit, the memo that answers a
// second ask without a draw, and the tests installed into the curse's and the attack's seams.
#include "battle/logic/actions/attack_t.h"
#include "battle/logic/actions/standing_actions.h"
#include "battle/logic/fighter_t.h"
#include "battle/logic/hit_tests.h"
#include "battle/state/btGlobals.h"
#include "battle/state/dungeon_roles.h"
#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/StatusRecords.h"
#include "qlib/btConfig.h"
#include "tests/support/battle/ConfigStore.h"
#include "tests/support/battle/FakeUnit.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

namespace HitTests_test {

namespace {

using namespace quillon;
using namespace quillon::battle::logic;
using battletest::FakeUnit;

constexpr int32_t hero_row = 0x20000001;

class HitTests : public ::testing::Test {
  protected:
    void SetUp() override {
        // Entry 26: a unit at a fifth of its life or less is in a pinch.
        files.set(u"btConfig", testsupport::tagged_from_json(battletest::ConfigStoreJson({{26, "0.2"}})));
        btConfig::reset();
        data::install_dungeon(std::make_unique<data::dungeon_section_t>());
        for (int32_t seed : {condition_seed, condition_seed + 1, capture_seed})
            Stream(seed) = Xorshift::xorshift_t<32>(uint32_t(1000 + seed));
        Items().clear();
        data::sections().cvalet.edit().clear();
        info::reset_dungeon_style();
        target->life_value = 10.0;
        target->max_life_value = 10.0;
    }
    void TearDown() override {
        Items().clear();
        data::sections().cvalet.edit().clear();
        info::reset_dungeon_style();
        set_attack_evasion_test_for_testing(nullptr);
        data::install_dungeon(nullptr);
        btConfig::reset();
    }
    static Xorshift::xorshift_t<32>& Stream(int32_t seed) { return data::dungeon().get().seed[seed]; }
    // How many outputs a stream moved since the start state.
    static int Draws(int32_t seed) {
        Xorshift::xorshift_t<32> e(uint32_t(1000 + seed));
        for (int n = 0; n < 64; ++n, e.next())
            if (e.x == Stream(seed).x)
                return n;
        return -1;
    }
    static std::vector<data::item_t>& Items() {
        return data::item_section(data::item_list_id_t::items).edit().items;
    }
    // A piece of equipment of group 0 to 2 (item type 7 to 9) worn by `owner`.
    void Wear(int group, int32_t owner, bool locked) {
        auto& row = item_rows.emplace_back();
        row.fill(0);
        const int32_t type = 7 + group;
        std::memcpy(row.data() + 12, &type, 4);
        data::item_t item;
        item.id = 0x02000001 + group;
        item.info = row.data();
        item.flags = data::item_flag::unique | (locked ? data::item_flag::lock : 0);
        item.owner() = owner;
        Items().push_back(item);
    }
    // A curse or appraisal row: the check word at byte 32, the chance at byte 52.
    const uint8_t* Effect(float chance, int32_t check = 0) {
        effect.fill(0);
        std::memcpy(effect.data() + 32, &check, 4);
        std::memcpy(effect.data() + 52, &chance, 4);
        return effect.data();
    }

    testsupport::FakeDataFiles files;
    std::shared_ptr<FakeUnit> target = battletest::MakeUnit(7, 0x21000010);
    std::array<uint8_t, 88> effect{};
    std::deque<std::array<uint8_t, 76>> item_rows;
    hit_memo_t memo;
};

TEST_F(HitTests, CurseRefusalsAndChanceSteps) {
    // A NaN chance lands although nobody wears a cursed item.
    EXPECT_EQ(curse_hit(memo, *target, Effect(NAN), false), 0);
    EXPECT_EQ(memo.at(7), 0);
    memo.clear();
    // A chance needs a worn locked item; unlocked or unworn items do not count.
    Wear(0, hero_row, false);
    EXPECT_EQ(curse_hit(memo, *target, Effect(0.5f), false), 1);
    EXPECT_TRUE(memo.empty()) << "a refusal is not remembered";
    Wear(1, hero_row, true);
    struct Case {
        const char* what;
        float chance;
        int32_t check;
        double life;
        bool protected_row, passive_107;
        int32_t code;
        bool remembered;
    };
    const Case cases[] = {
        {"dead", 1.0f, 0, 0.5, false, false, 1, false},
        {"protected by its row", 1.0f, 0, 10, true, false, 1, false},
        {"a checked curse on passive 107", 1.0f, 5, 10, false, true, 1, false},
        {"passive 107 without the check word", 1.0f, 0, 10, false, true, 0, true},
        {"certain", 1.0f, 0, 10, false, false, 0, true},
        {"never", 0.0f, 0, 10, false, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memo.clear();
        target->life_value = c.life;
        target->row_bytes[70] = c.protected_row ? 0x02 : 0x00;
        target->passives.clear();
        if (c.passive_107)
            target->passives.insert(107);
        EXPECT_EQ(curse_hit(memo, *target, Effect(c.chance, c.check), false), c.code);
        EXPECT_EQ(memo.count(7), c.remembered ? 1u : 0u);
    }
    EXPECT_EQ(Draws(condition_seed), 0) << "no case between 0 and 1 draws";
}

TEST_F(HitTests, TheMemoAnswersASecondAskWithoutADraw) {
    Wear(0, hero_row, true);
    const int32_t first = curse_hit(memo, *target, Effect(0.5f), true);
    EXPECT_EQ(Draws(condition_seed + 1), 2) << "one canonical real from the second stream";
    EXPECT_EQ(Draws(condition_seed), 0);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(curse_hit(memo, *target, Effect(0.5f), true), first);
    EXPECT_EQ(Draws(condition_seed + 1), 2);
    // The remembered code stands even against a certain chance.
    memo[7] = 1;
    EXPECT_EQ(curse_hit(memo, *target, Effect(1.0f), false), 1);
}

TEST_F(HitTests, AppraisalNeedsAnItemToIdentify) {
    EXPECT_EQ(appraise_hit(memo, *target, Effect(1.0f), false), 1) << "nothing to identify";
    EXPECT_EQ(appraise_hit(memo, *target, Effect(NAN), false), 0) << "NaN lands regardless";
    memo.clear();
    data::item_t known;
    known.id = 0x02000001;
    known.flags = data::item_flag::identified;
    Items().push_back(known);
    EXPECT_EQ(appraise_hit(memo, *target, Effect(1.0f), false), 1);
    data::item_t unknown = known;
    unknown.flags = data::item_flag::unidentified;
    Items().push_back(unknown);
    EXPECT_EQ(appraise_hit(memo, *target, Effect(1.0f), false), 0);
    // Even a checked appraisal ignores passive 107.
    memo.clear();
    target->passives.insert(107);
    EXPECT_EQ(appraise_hit(memo, *target, Effect(1.0f, 5), false), 0);
}

TEST_F(HitTests, CaptureRefusals) {
    auto actor = battletest::MakeUnit(8, hero_row);
    capture_record_t record{0x21000010, 3, {}};
    struct Case {
        const char* what;
        uint32_t type;
        bool self, mode;
        int32_t key, limit;
        int32_t code;
    };
    const Case cases[] = {
        {"the player", 0x01, false, true, 1, 3, capture_code::refused},
        {"the acting unit", 0x100, true, true, 1, 3, capture_code::refused},
        {"no battle mode", 0x100, false, false, 1, 3, capture_code::no_mode},
        {"a special enemy", 0x200, false, true, 1, 3, capture_code::refused},
        {"a strong enemy", 0x400, false, true, 1, 3, capture_code::refused},
        {"no kind", 0x100, false, true, 0, 3, capture_code::refused},
        {"no limit", 0x100, false, true, 1, 0, capture_code::refused},
        {"a valet lands without counting", 0x02, true, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memo.clear();
        target->type = c.type;
        info::dungeon_style().style_set = c.mode;
        record.key = c.key;
        record.limit = c.limit;
        EXPECT_EQ(capture_hit(memo, *target, c.self ? target.get() : actor.get(), record), c.code);
    }
    EXPECT_TRUE(data::sections().cvalet.get().empty());
    EXPECT_EQ(Draws(capture_seed), 0);
}

TEST_F(HitTests, CaptureCountsAttemptsAndIsCertainAtTheLimit) {
    target->type = 0x100;
    capture_record_t record{0x21000010, 2, {}};
    record.params.first = record.params.last = 0.0f; // never by chance
    // Chance 0: a target in a pinch answers 1, a healthy one -2; no draw either way.
    target->life_value = 1.0;
    EXPECT_EQ(capture_hit(memo, *target, nullptr, record), 1);
    EXPECT_EQ(data::sections().cvalet.get().at(record.key), 1);
    memo.clear();
    data::sections().cvalet.edit()[record.key] = 0;
    target->life_value = 10.0;
    EXPECT_EQ(capture_hit(memo, *target, nullptr, record), capture_code::resisted);
    EXPECT_EQ(Draws(capture_seed), 0);
    // Asked again in the same action: the memo answers and nothing is counted.
    EXPECT_EQ(capture_hit(memo, *target, nullptr, record), capture_code::resisted);
    EXPECT_EQ(data::sections().cvalet.get().at(record.key), 1);
    // The next action's attempt reaches the limit: certain, without a draw.
    memo.clear();
    EXPECT_EQ(capture_hit(memo, *target, nullptr, record), 0);
    EXPECT_EQ(data::sections().cvalet.get().at(record.key), 2);
    EXPECT_EQ(Draws(capture_seed), 0);
    // A chance between 0 and 1 draws one canonical real from the capture stream.
    memo.clear();
    record.limit = 10;
    record.params.first = record.params.last = 0.5f;
    capture_hit(memo, *target, nullptr, record);
    EXPECT_EQ(Draws(capture_seed), 2);
}

TEST_F(HitTests, UnequipFallsThroughALockedWeaponByTheMask) {
    target->type = 0x01;
    const int32_t owner = target->row_id();
    Wear(0, owner, true);
    Wear(1, owner, false);
    struct Case {
        const char* what;
        uint32_t mask;
        int32_t code;
    };
    const Case cases[] = {
        {"only the locked weapon", 0b001, 1},
        {"the armour behind it", 0b011, 0},
        {"the third group, worn by nobody", 0b100, 1},
        {"nothing asked", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memo.clear();
        EXPECT_EQ(unequip_hit(memo, *target, c.mask, 1.0f, false), c.code);
    }
    target->type = 0x02;
    memo.clear();
    EXPECT_EQ(unequip_hit(memo, *target, 0b011, 1.0f, false), 1) << "only the player";
    EXPECT_EQ(Draws(condition_seed), 0);
}

TEST_F(HitTests, TheCurseAndTheAttackAskTheirHitTests) {
    auto actor_unit = battletest::MakeUnit(8, hero_row);
    fighter_t actor(actor_unit), victim(target);
    curse_t curse(nullptr, &actor, nullptr, nullptr, Effect(1.0f), nullptr);
    EXPECT_FALSE(curse.is_hit(victim)) << "no cursed item worn";
    Wear(0, hero_row, true);
    EXPECT_TRUE(curse.is_hit(victim));
    EXPECT_EQ(curse.hit_cache.at(7), 0);

    // The attack asks the miss check: a dead target is missed and remembered by unit id.
    std::array<uint8_t, 88> row{};
    attack_t attack(nullptr, &actor, nullptr, nullptr, row.data(), nullptr);
    EXPECT_TRUE(attack.is_hit(victim));
    target->life_value = 0.5;
    EXPECT_TRUE(attack.is_hit(victim)) << "the first answer stands for the action";
    fighter_t other(actor_unit);
    actor_unit->life_value = 0.5;
    EXPECT_FALSE(attack.is_hit(other));
    EXPECT_EQ(attack.hit_cache.at(8), 1);
}

} // namespace

} // namespace HitTests_test
