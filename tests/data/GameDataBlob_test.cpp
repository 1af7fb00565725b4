// The game-data blob: what a save writes, how a load restores it, and the second dungeon record inline.
#include "data/DropTables.h"
#include "data/GameDataBlob.h"
#include "data/GameState.h"
#include "data/SectionCodecs.h"
#include "data/SectionPrimitives.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

namespace GameDataBlob_test {

using namespace quillon::data;

namespace {

std::vector<uint8_t> doc(const std::string& json) {
    std::string bytes = testsupport::tagged_from_json(json);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::vector<uint8_t> save() {
    std::vector<uint8_t> out;
    EXPECT_TRUE(write_game_data(out));
    return out;
}

class FakeBattle : public battle_state_source_t {
  public:
    bool running = false;
    bool battle_running() override { return running; }
    bool save_state(tagged_writer_t& w) override {
        w.put_string("turn");
        w.write_int(12);
        return true;
    }
};

class GameDataBlobTest : public datatest::MasterDataTest {
  protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        set_table(u"btUnit", "unit", R"([{"id": 536870913, "type": 1}, {"id": 33554433, "type": 6,
            "stack_limit": 9, "item_flags": 1}, {"id": 33554449, "type": 7, "weapon_class": 1, "item_flags": 9}])");
        set_config({{0, "15"}});
        reset_game_state();
        set_dungeon_clock_for_testing([] { return 0.0; });
    }
    void TearDown() override {
        set_battle_state_source(nullptr);
        set_dungeon_clock_for_testing(nullptr);
        reset_game_state();
        MasterDataTest::TearDown();
    }

    // A state with something in every section.
    void populate() {
        set_ivalue(3, 500);
        set_ivalue(9, 77);
        sections().fvalue.edit() = {0.5, 0, 2};
        sections().svalue.edit() = {quillon::basic_string_t<char16_t>(u"note")};
        pc() = level_t(4, 5, 60);
        sections().pc.bytes_valid = 0;
        sections().exist.edit() = {536870913};
        dvalet_for_change()[536870913] = valet_t{536870913, {0, 1, 2, 3}, 0, level_t(3, 3, 30)};
        sections().avalet.edit() = {536870913};
        sections().cvalet.edit()[7] = 2;
        sections().vyriki.edit()[536870913] = 40;
        sections().ryriki.edit()[536870913] = 1;
        sections().rdrp.edit()[1].streak = 2;
        item_t potion;
        potion.id = 33554433;
        potion.info = item_row_of(potion.id);
        potion.stack() = 3;
        item_section(item_list_id_t::items).edit().add(potion);
        item_t sword;
        sword.id = 33554449;
        sword.info = item_row_of(sword.id);
        sword.flags = item_flag::unique | item_flag::identified;
        sword.owner() = 536870913;
        item_section(item_list_id_t::strage).edit().add(sword);
        item_section(item_list_id_t::delivery).edit().add(potion);
        sections().notimport.edit() = {11};
        sections().build.edit()[3] = valet_build_t{100, 2, 1, 0, {1, 1, 1}};
        sections().shortcut.edit()[0] = {33554433, 0};
        sections().kill.edit() = {536870913};
        sections().bexp.edit()[0] = 60;
        status().edit().hp = 12.5;
        status().get().valet_state(536870913).hp() = 3;
        dungeon().edit().first = 9;
        dung2().note_pair(4, 5);
        dung2().pairs = {{1, 2}};
        dung2().queue = {7, 8};
        dung2().set_entry(3, 30, -3);
        dung2().reservations.emplace(2, make_reserve(2));
        dung2().reservations.emplace(3, make_reserve(3));
        last_result().code = 2;
        sections().result.bytes_valid = 0;
        quillon::info::set_dungeon_style(1, 2, -1, true);
    }
};

} // namespace

TEST_F(GameDataBlobTest, FullStateWritesReadsAndWritesTheSameBytes) {
    populate();
    std::vector<uint8_t> first = save();
    ASSERT_TRUE(read_game_data(first.data(), first.size()));
    EXPECT_EQ(save(), first); // nothing decoded: every section copied as it was loaded
    for (int32_t v : {ivalue_at(3), ivalue_at(9)})
        EXPECT_NE(v, 0);
    EXPECT_EQ(pc(), level_t(4, 5, 60));
    EXPECT_EQ(dvalet().at(536870913).youkon_points[2], 2);
    EXPECT_EQ(item_section(item_list_id_t::strage).get().items.at(0).owner(), 536870913);
    EXPECT_EQ(status().get().valet_state(536870913).hp(), 3);
    EXPECT_EQ(dungeon().get().first, 9);
    EXPECT_EQ(dung2().count_a, 1);
    EXPECT_EQ(dung2().queue.size(), 2u);
    EXPECT_EQ(dung2().reservations.size(), 2u);
    EXPECT_EQ(quillon::info::dungeon_style().maze_like, 2);
    EXPECT_EQ(quillon::info::dungeon_style().effective_maze_like, 0);
    EXPECT_EQ(last_result().code, 2);
    // Every section decoded and then encoded again gives the same bytes.
    game_sections_t& s = sections();
    auto dirty = [](auto& holder) {
        holder.get();
        holder.bytes_valid = 0;
    };
    dirty(s.ivalue), dirty(s.fvalue), dirty(s.svalue), dirty(s.pc), dirty(s.exist), dirty(s.dvalet);
    dirty(s.avalet), dirty(s.cvalet), dirty(s.vyriki), dirty(s.ryriki), dirty(s.rdrp), dirty(s.items);
    dirty(s.strage), dirty(s.delivery), dirty(s.notimport), dirty(s.build), dirty(s.shortcut), dirty(s.kill);
    dirty(s.bexp), dirty(s.result), dirty(status()), dirty(dungeon());
    std::vector<uint8_t> second = save();
    parsed_document_t a(first.data(), first.size()), b(second.data(), second.size());
    for_each_member(a.root(), [&](std::string_view key, const tagged_value_t& value) {
        tagged_value_t other = find_member(b.root(), key);
        ASSERT_FALSE(other.empty()) << key;
        byte_span_t x = section_reader_t::read_pair(value), y = section_reader_t::read_pair(other);
        EXPECT_EQ(std::vector<uint8_t>(x.first, x.last), std::vector<uint8_t>(y.first, y.last)) << key;
    });
    EXPECT_EQ(second, first);
}

TEST_F(GameDataBlobTest, LoadThenSaveDecodesNothingAndTwoSavesMatch) {
    populate();
    std::vector<uint8_t> blob = save();
    ASSERT_TRUE(read_game_data(blob.data(), blob.size()));
    std::vector<uint8_t> again = save();
    EXPECT_EQ(again, blob);
    game_sections_t& s = sections();
    for (int32_t decoded : {s.ivalue.decoded, s.dvalet.decoded, s.items.decoded, s.result.decoded,
                            s.rdrp.decoded, status().decoded, dungeon().decoded})
        EXPECT_EQ(decoded, 0);
    EXPECT_EQ(save(), again);
}

TEST_F(GameDataBlobTest, DocumentsOfTheWrongShape) {
    set_ivalue(3, 9);
    std::vector<uint8_t> array = doc("[1, 2]");
    EXPECT_FALSE(read_game_data(array.data(), array.size()));
    EXPECT_EQ(ivalue_at(3), 0); // the reset still ran
    EXPECT_FALSE(read_game_data(nullptr, 0));

    std::vector<uint8_t> empty = doc("{}");
    EXPECT_TRUE(read_game_data(empty.data(), empty.size()));
    EXPECT_TRUE(ivalues().empty());
    EXPECT_EQ(pc(), level_t(1, 1, 0));
    EXPECT_EQ(last_result(), last_result_t{});
    EXPECT_EQ(status_if_present(), nullptr);
    EXPECT_EQ(dungeon_if_present(), nullptr);
    EXPECT_EQ(dung2_if_present(), nullptr);
    EXPECT_EQ(sections().items.bytes_valid, 1); // loaded with no bytes
    EXPECT_TRUE(sections().items.encoded().empty());

    std::vector<uint8_t> odd = doc(R"({"status": {"$binary": ""}, "dungeon": 5, "dung2": {"$binary": "0102"},
        "inf": 3, "ivalue": [1], "battle": {"$binary": ""}})");
    EXPECT_TRUE(read_game_data(odd.data(), odd.size()));
    EXPECT_EQ(status_if_present(), nullptr);
    EXPECT_EQ(dungeon_if_present(), nullptr);
    EXPECT_EQ(dung2_if_present(), nullptr);
    EXPECT_TRUE(ivalues().empty()); // not a binary: loaded as no bytes
    EXPECT_TRUE(battle_bytes().empty());
    std::vector<uint8_t> blob = save();
    parsed_document_t parsed(blob.data(), blob.size());
    EXPECT_TRUE(find_member(parsed.root(), "status").empty());
    EXPECT_TRUE(find_member(parsed.root(), "dung2").empty());
    EXPECT_FALSE(find_member(parsed.root(), "result").empty());
}

TEST_F(GameDataBlobTest, BattleStateOnlyWhileABattleRuns) {
    FakeBattle battle;
    set_battle_state_source(&battle);
    std::vector<uint8_t> without = save();
    parsed_document_t none(without.data(), without.size());
    EXPECT_TRUE(find_member(none.root(), "battle").empty());

    battle.running = true;
    std::vector<uint8_t> with = save();
    parsed_document_t parsed(with.data(), with.size());
    byte_span_t span = find_span(parsed.root(), "battle");
    EXPECT_EQ(std::vector<uint8_t>(span.first, span.last), doc(R"({"turn": 12})"));

    ASSERT_TRUE(read_game_data(with.data(), with.size()));
    EXPECT_EQ(battle_bytes(), doc(R"({"turn": 12})"));
    battle.running = false;
    std::vector<uint8_t> after = save(); // the kept bytes are not written again
    parsed_document_t later(after.data(), after.size());
    EXPECT_TRUE(find_member(later.root(), "battle").empty());
}

TEST(Dung2Inline, PairsQueueEntriesReservations) {
    struct case_t {
        const char* json;
        std::function<void(const dung2_t&)> check;
    } cases[] = {
        {"[5, [2, 4, 7, 0, 9, 5]]",
         [](const dung2_t& d) {
             EXPECT_EQ(d.bound, 5);
             EXPECT_EQ(d.pairs, (std::vector<std::pair<int32_t, uint32_t>>{{4, 7}}));
         }},
        {"[0, [3, 4, 7, 99, 5, 6, 1, 8]]",
         [](const dung2_t& d) {
             EXPECT_EQ(d.pairs, (std::vector<std::pair<int32_t, uint32_t>>{{4, 7}, {5, 6}}));
         }},
        {"[0, [2147483647, 4, 7, 5, 6]]", [](const dung2_t& d) { EXPECT_TRUE(d.pairs.empty()); }},
        {"[0, [1, 4, 7]]", [](const dung2_t& d) { EXPECT_TRUE(d.pairs.empty()); }},
        {R"([0, null, true, 2, {"$uint": 4294967295}, 7, [1, {"$uint": 4294967295}, "x", 3], 4,
            [[5, 1, 2], [], [0, 9, 9], [5, 3], [6]]])",
         [](const dung2_t& d) {
             EXPECT_TRUE(d.flag);
             EXPECT_EQ(d.count_a, 2);
             EXPECT_EQ(d.id, -1);
             EXPECT_EQ(d.id2, 7);
             EXPECT_EQ(d.queue, (std::deque<int32_t>{1, 3}));
             EXPECT_EQ(d.count_b, 4);
             EXPECT_EQ(d.entries.size(), 2u);
             EXPECT_EQ(d.entries.at(5), (std::pair<uint32_t, int32_t>{3, 2}));
             EXPECT_EQ(d.entries.at(6), (std::pair<uint32_t, int32_t>{0xFFFFFFFF, -1}));
         }},
        {"[0, null, false, 0, 0, 0, null, 0, null, [[9, 9], 2, [1, 2, 3, 4], [5, 6, 7], 9, [8, 8, 8, 8]]]",
         [](const dung2_t& d) {
             ASSERT_EQ(d.reservations.size(), 3u);
             EXPECT_EQ(d.reservations.count(2), 3u);
             auto it = d.reservations.begin();
             EXPECT_EQ(static_cast<const reserve_t<2>*>(it->second.get())->d, 4);
             ++it;
             EXPECT_EQ(it->second->a, 5);
             EXPECT_EQ(static_cast<const reserve_t<2>*>(it->second.get())->d, 0);
         }},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = doc(c.json);
        parsed_document_t parsed(bytes.data(), bytes.size());
        dung2_t d;
        read_dung2(parsed.root(), d);
        SCOPED_TRACE(c.json);
        c.check(d);
    }
    // Writing: kinds before the first record of each kind.
    dung2_t d;
    d.reservations.emplace(1, make_reserve(1));
    d.reservations.emplace(3, make_reserve(3));
    d.reservations.emplace(3, make_reserve(3));
    d.pairs = {{4, 7}};
    auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
    write_dung2(root, d);
    std::vector<uint8_t> out;
    root.finish(out);
    EXPECT_EQ(out,
              doc(R"([2147483647, [{"$uint": 2}, 4, {"$uint": 7}], false, 0, {"$uint": 4294967295}, -1, null,
        0, null, [1, [0, 0, 0], 3, [0, 0, 0, -1, -1], [0, 0, 0, -1, -1]]])"));
}

} // namespace GameDataBlob_test
