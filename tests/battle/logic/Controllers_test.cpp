// The per-unit controllers: the most-recent-first queue, the saved arrays of the player's and the decision
// maker's records (positions, dropped versions, broken streams, byte-exact round trips), the new record's
// streams, remembered cells and the floor-wide alert.
#include "battle/system/btSystem.h"
#include "battle/unit/controllers.h"
#include "data/StatusRecords.h"
#include "qlib/qdlDeserialize.h"
#include "qlib/qdlTaggedWriter.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

namespace Controllers_test {

namespace {

using namespace quillon;
using namespace quillon::battle::logic;
using battletest::BenchUnit;
using data::tagged_writer_t;

// A saved unit object holding "pc" and "ai" arrays given in JSON.
data::tagged_document_t SavedObject(const std::string& json, std::string& bytes) {
    bytes = testsupport::tagged_from_json(json);
    const uint8_t* cursor = reinterpret_cast<const uint8_t*>(bytes.data());
    return data::deserialize(cursor, cursor + bytes.size(), false);
}

template <class Record> std::vector<uint8_t> Saved(const Record& record) {
    tagged_writer_t root = tagged_writer_t::begin_root(tagged_writer_t::object);
    root.put_string("ai");
    write_controller_state(root, record);
    std::vector<uint8_t> out;
    root.finish(out);
    return out;
}

data::tagged_document_t Parse(const std::vector<uint8_t>& bytes) {
    const uint8_t* cursor = bytes.data();
    return data::deserialize(cursor, cursor + bytes.size(), false);
}

TEST(PushRecent, MostRecentFirst) {
    struct Case {
        std::deque<int32_t> queue;
        int32_t value;
        size_t capacity;
        std::deque<int32_t> expected;
    };
    const Case cases[] = {
        {{5, 3}, 3, 2, {3, 5}},
        {{5, 3}, 7, 2, {7, 5}},
        {{5, 3}, -1, 2, {5, 3}},
        {{-1, 4}, 4, 2, {4}},
        {{}, -1, 2, {-1}},
        {{5, 3}, 5, 2, {5, 3}},
        {{1, 2, 3}, 9, 8, {9, 1, 2, 3}},
        {{-1, 4, 6}, 6, 5, {6, 4}},
    };
    for (Case c : cases) {
        push_recent(c.queue, c.value, c.capacity);
        EXPECT_EQ(c.queue, c.expected) << "value " << c.value;
    }
}

class ControllerRecords : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit",
                 R"([{"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]}])");
    }
};

TEST_F(ControllerRecords, ANewRecordStartsFromTheUnitsSeeds) {
    auto unit = AddUnit(0x20000011, 0, 0, 0x100);
    const ai_t& ai = *unit->get_ai();
    for (size_t i = 0; i < 4; ++i) {
        Xorshift::xorshift_t<64> expected = unit->seeds;
        expected.discard(i);
        EXPECT_EQ(ai.streams[i].state(), expected.state()) << i;
    }
    EXPECT_FALSE(ai.restoring);
    EXPECT_EQ(ai.ai_id, 0xFFFFFFFFu);
    EXPECT_EQ(ai.mark_b, uint32_t(-0x8000));
    EXPECT_EQ(ai.valet_count_a, 0);
    // A valet (type bit 0x02) takes the "dung2" counts less one.
    data::dung2().count_a = 3;
    data::dung2().count_b = 1;
    auto valet = AddUnit(0x20000011, 1, 0, 0x02);
    EXPECT_EQ(valet->get_ai()->valet_count_a, 2);
    EXPECT_EQ(valet->get_ai()->valet_count_b, 0);
}

TEST_F(ControllerRecords, ANewRecordSavesNullsWhereEmpty) {
    auto unit = AddUnit(0x20000011, 0, 0, 0x100);
    const std::vector<uint8_t> bytes = Saved(*unit->get_ai());
    const data::tagged_document_t doc = Parse(bytes);
    const data::tagged_value_t a = doc.root().member("ai");
    ASSERT_EQ(a.size(), 49u);
    for (size_t position : {12u, 27u, 32u, 37u, 45u, 48u})
        EXPECT_EQ(data::tag_code(*a.at(position - 1).tag()), data::tag_null) << position;
    EXPECT_EQ(a.at(0).as_int64(), 1);
}

TEST_F(ControllerRecords, SaveLoadSaveGivesTheSameBytes) {
    auto unit = AddUnit(0x20000011, 0, 0, 0x100);
    ai_t& ai = *unit->get_ai();
    ai.turn_flag = true;
    ai.state_word = -7;
    for (size_t i = 0; i < 8; ++i)
        ai.turn_flags[i] = (i % 3) == 0;
    ai.ai_id = 12;
    ai.remembered_cells = {4, 9, -1};
    ai.recent = {2, 1};
    ai.own_generator = std::make_unique<Xorshift::xorshift_t<64>>();
    ai.keep_flag = true;
    ai.word_1 = 1, ai.word_2 = -2, ai.word_3 = 300, ai.word_4 = 70000, ai.word_5 = -5;
    ai.hits_taken = 3, ai.escape_counter = 10, ai.tail_word = 8;
    ai.ai_pair = std::make_unique<ai_pair_t>();
    ai.ai_pair->value = -3;
    ai.word_9 = 12, ai.word_10 = 4, ai.word_11 = 0xFFFFFFF0u;
    ai.shared_value = std::make_shared<uint64_t>(0x123456789ull);
    ai.valet_count_a = 2, ai.valet_count_b = -1;
    ai.hidden = true;
    ai.last_contact_turn = 17;
    ai.cells_b = {5};
    ai.mark_a = 6, ai.mark_b = 7, ai.ai_id_2 = 8, ai.word_12 = 9, ai.summon_counter = 2;
    ai.set_used = true;
    ai.ai_set = {3, 1};
    ai.attacker_mask = 0x100, ai.word_15 = 11, ai.word_16 = 13;
    ai.target_a.set(1, 2, 3);
    const std::vector<uint8_t> first = Saved(ai);
    const data::tagged_document_t doc = Parse(first);
    const controllers_t back = read_controllers(doc.root());
    ASSERT_TRUE(back.ai);
    EXPECT_EQ(Saved(*back.ai), first);
    EXPECT_EQ(back.ai->target_a.first, 1u);
    EXPECT_FALSE(back.ai->target_b.is_set());
    EXPECT_EQ(back.ai->defeat_number, 0); // never saved
    EXPECT_FALSE(back.pc);

    pc_t pc(unit.get());
    pc.turn_flag = true, pc.state_word = 4, pc.pc_flag = true, pc.recent = {3, 1}, pc.keep_flag = true;
    pc.pc_id = 77, pc.shared_value = std::make_shared<uint64_t>(5), pc.mark_a = 2, pc.mark_b = 0xFFFF8000u;
    pc.tail_word = 9;
    tagged_writer_t root = tagged_writer_t::begin_root(tagged_writer_t::object);
    root.put_string("pc");
    write_controller_state(root, pc);
    std::vector<uint8_t> pc_bytes;
    root.finish(pc_bytes);
    const data::tagged_document_t pc_doc = Parse(pc_bytes);
    const controllers_t pc_back = read_controllers(pc_doc.root());
    ASSERT_TRUE(pc_back.pc);
    EXPECT_EQ(pc_back.pc->recent, pc.recent);
    EXPECT_EQ(pc_back.pc->pc_id, 77u);
    EXPECT_EQ(*pc_back.pc->shared_value, 5u);
    EXPECT_EQ(pc_back.pc->mark_b, 0xFFFF8000u);
    EXPECT_EQ(pc_back.pc->tail_word, 0); // written, not read back
    EXPECT_FALSE(pc_back.pc->restoring);
}

TEST(ControllerRestore, VersionsShortArraysAndBrokenValues) {
    std::string bytes;
    {
        const data::tagged_document_t doc = SavedObject(R"({"ai": [2, true], "pc": [1]})", bytes);
        const controllers_t c = read_controllers(doc.root());
        EXPECT_FALSE(c.ai); // an unknown version is dropped
        ASSERT_TRUE(c.pc);  // the version alone restores the start values
        EXPECT_FALSE(c.pc->turn_flag);
        EXPECT_EQ(c.pc->pc_id, 0xFFFFFFFFu);
        EXPECT_EQ(c.pc->mark_a, -1);
    }
    {
        const data::tagged_document_t doc = SavedObject(R"({"ai": [], "pc": ["1"]})", bytes);
        const controllers_t c = read_controllers(doc.root());
        EXPECT_FALSE(c.ai);
        EXPECT_FALSE(c.pc);
    }
    {
        // Stream 2 missing (a text), a boolean given as a number, the targets half given.
        const data::tagged_document_t doc = SavedObject(
            R"({"ai": [1, 1, 5, true, false, 3, 99, "x", [1, 2], [], 7, null, false, false, false, 0, 0, 0, 0, 0,
                       true, 0, 0, false, false, 0, ["x", 5], 0, false, 0, 0, null, 8, 0, true, 4, [6, 7], 0, 0, 0, 0, 0,
                       0, true, [9], 0, 0, [4]]})",
            bytes);
        const controllers_t c = read_controllers(doc.root());
        ASSERT_TRUE(c.ai);
        const ai_t& ai = *c.ai;
        EXPECT_FALSE(ai.turn_flag); // 1 is not a boolean
        EXPECT_EQ(ai.state_word, 5);
        EXPECT_TRUE(ai.turn_flags[0]);
        EXPECT_EQ(ai.streams[0].state(), 99u);
        EXPECT_EQ(ai.streams[1].lo, 0u);
        EXPECT_EQ(ai.streams[1].hi, 0x0139408Du);
        EXPECT_EQ(ai.streams[2].state(), 7u);
        EXPECT_EQ(ai.streams[3].state(), 8u);
        EXPECT_EQ(ai.remembered_cells, (std::deque<int32_t>{1, 2}));
        EXPECT_TRUE(ai.turn_flags[4]);
        ASSERT_TRUE(ai.ai_pair);
        EXPECT_EQ(ai.ai_pair->generator.hi, 0x0139408Du); // its 64-bit part is broken
        EXPECT_EQ(ai.ai_pair->value, 5);
        EXPECT_TRUE(ai.hidden);
        EXPECT_EQ(ai.last_contact_turn, 4u);
        EXPECT_EQ(ai.cells_b, (std::deque<int32_t>{6, 7}));
        EXPECT_TRUE(ai.set_used);
        EXPECT_EQ(ai.ai_set, (std::set<uint32_t>{9}));
        EXPECT_EQ(ai.target_a.second, 4);
        EXPECT_EQ(ai.target_a.third, uint32_t(-2));
        EXPECT_EQ(ai.target_b.second, -1);
        EXPECT_EQ(ai.word_16, 0u); // position 49 missing
        EXPECT_FALSE(ai.restoring);
    }
}

TEST_F(ControllerRecords, TurnFlagsAndRememberedCells) {
    UseGrid(10, 10);
    auto unit = AddUnit(0x20000011, 0, 0, 0x100);
    ai_t& ai = *unit->get_ai();
    ai.turn_flag = true;
    ai.turn_flags.fill(true);
    ai.reset_turn_flags();
    EXPECT_FALSE(ai.turn_flag);
    EXPECT_EQ(ai.turn_flags, (std::array<bool, 8>{false, false, false, false, true, true, false, true}));

    ai.recent = {11, 0};
    ai.remembered_cells = {40, 30};
    ai.ai_id = 5;
    remember_cells(ai, 0, 1, {{30, 50}, {20, 50}});
    // The sorted queue, then the neighbours of (0, 1) it lacked in direction order (-1 outside the grid).
    EXPECT_EQ(ai.recent, (std::deque<int32_t>{0, 11, 1, 21, 20, -1, -1, -1}));
    EXPECT_EQ(ai.remembered_cells, (std::deque<int32_t>{30, 40, 50, 20, 50}));
    EXPECT_EQ(ai.ai_id, 0xFFFFFFFFu);
    EXPECT_EQ(unit->remembered_cells(), (std::vector<int32_t>{30, 40, 50, 20, 50}));
}

TEST_F(ControllerRecords, AlertingEveryEnemy) {
    auto enemy = AddEnemy(0x20000011, 0, 0);
    auto known = AddEnemy(0x20000011, 1, 0);
    known->get_ai();
    // A non-player unit of the enemy side that is not an enemy is left alone.
    auto other = AddUnit(0x20000011, 3, 0, 0x100);
    auto valet = AddValet(0x20000011, 2, 0);
    alert_all_enemies(Battle());
    ASSERT_TRUE(enemy->ai);
    EXPECT_TRUE(enemy->ai->alerted());
    EXPECT_TRUE(known->ai->alerted());
    EXPECT_FALSE(valet->ai);
    EXPECT_FALSE(other->ai);
}

} // namespace

} // namespace Controllers_test
