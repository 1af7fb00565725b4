// Section encodings: each section's document, the tolerant decoding rules, and round trips.
#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/SectionCodecs.h"
#include "data/SectionPrimitives.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

namespace SectionCodecs_test {

using namespace quillon::data;
using quillon::basic_string_t;

namespace {

std::vector<uint8_t> doc(const std::string& json) {
    std::string bytes = testsupport::tagged_from_json(json);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

template <class T> T& load(section_t<T>& holder, const std::string& json) {
    std::vector<uint8_t> bytes = doc(json);
    holder.load(bytes.data(), bytes.size());
    return holder.get();
}

template <class T> std::vector<uint8_t> reencoded(section_t<T>& holder) {
    holder.bytes_valid = 0;
    return holder.encoded().to_vector();
}

class SectionCodecsTest : public datatest::MasterDataTest {
  protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        testsupport::LogCapture quiet;
        reset_game_state();
        set_table(u"btUnit", "unit",
                  R"([{"id": 536870913, "type": 1, "unit_flags": 4}, {"id": 536870914, "type": 1},
            {"id": 33554433, "type": 6, "stack_limit": 9, "item_flags": 1},
            {"id": 33554449, "type": 7, "item_flags": 9}])");
        set_table(u"btPassive", "passive", R"([{"source_id": 603979777, "passive_id": 2, "kind": 7},
            {"source_id": 603979777, "passive_id": 3, "kind": 8}])");
        set_table(u"btCondition", "condition", R"([{"id": 603979777}])");
    }
    void TearDown() override {
        set_dungeon_clock_for_testing(nullptr);
        testsupport::LogCapture quiet;
        reset_game_state();
        MasterDataTest::TearDown();
    }
    game_sections_t& s = sections();
};

} // namespace

TEST_F(SectionCodecsTest, VariablesAndRecords) {
    s.ivalue.set_empty();
    s.ivalue.value = {0, 5, 0, 0};
    s.ivalue.bytes_valid = 0;
    EXPECT_EQ(s.ivalue.encoded(), doc("[null, 5, null, null]"));
    EXPECT_EQ(load(s.ivalue, "[null, 5, null, null]"), (std::vector<int32_t>{0, 5, 0, 0}));
    EXPECT_EQ(load(s.ivalue, R"([1, null, [2], {"a": 1}, 2.9])"), (std::vector<int32_t>{1, 0, 0, 0, 2}));

    EXPECT_EQ(load(s.fvalue, "[null, 2.5, 3]"), (std::vector<double>{0, 2.5, 3}));
    EXPECT_EQ(reencoded(s.fvalue), doc("[null, 2.5, 3]"));

    auto& strings = load(s.svalue, R"(["a\u00e9", "", 5])");
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_EQ(std::u16string(strings[0].c_str()), u"a\u00e9");
    EXPECT_EQ(std::u16string(strings[2].c_str()), u"5");
    strings.pop_back();
    EXPECT_EQ(reencoded(s.svalue), doc(R"(["a\u00e9", ""])"));

    EXPECT_EQ(load(s.pc, "[7]"), level_t(7, 1, 0));
    EXPECT_EQ(load(s.pc, "[]"), level_t(1, 1, 0));
    EXPECT_EQ(load(s.pc, R"({"a": 3})"), level_t(1, 1, 0));
    s.pc.value = level_t(4, 6, 90);
    EXPECT_EQ(reencoded(s.pc), doc("[4, 6, 90, 0]"));

    EXPECT_EQ(load(s.result, "[]"), (last_result_t{0, 0, 0, false}));
    s.result.load(nullptr, 0);
    EXPECT_EQ(s.result.get(), last_result_t{}); // no bytes: none
    EXPECT_EQ(load(s.result, R"([3, -4, {"$uint": 4000000000}, true])"),
              (last_result_t{3, -4, 4000000000u, true}));
    EXPECT_EQ(reencoded(s.result), doc(R"([3, -4, {"$uint": 4000000000}, true])"));
}

TEST_F(SectionCodecsTest, SetsAndMaps) {
    EXPECT_EQ(load(s.exist, R"([5, 0, null, "x", 3, 5])"), (int_set_t{3, 5}));
    EXPECT_EQ(reencoded(s.exist), doc("[3, 5]"));
    EXPECT_EQ(load(s.kill, "[9]"), (int_set_t{9}));
    EXPECT_EQ(load(s.notimport, "[0, 4]"), (int_set_t{4}));

    struct case_t {
        const char* json;
        int_map_t map;
    } cases[] = {
        {"[5, 3, 5, 9]", {{5, 9}}},           {"[5]", {}},
        {"[-2147483648, 1, 2, 3]", {{2, 3}}}, {"[null, 1, 2, null, 7]", {{2, 0}}},
        {R"(["x", 4, -1, 6])", {{-1, 6}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(load(s.cvalet, c.json), c.map) << c.json;
    load(s.bexp, "[0, 100, 7, 20]");
    EXPECT_EQ(reencoded(s.bexp), doc("[0, 100, 7, 20]"));
}

TEST_F(SectionCodecsTest, ValetRosterByColumns) {
    auto& roster = load(s.dvalet, "[[536870913, 536870914, 0, 9], [5], [6], [7], [1], [2], [3]]");
    ASSERT_EQ(roster.size(), 3u);
    const valet_t& first = roster.at(536870913);
    EXPECT_EQ(first.level, level_t(5, 6, 7));
    EXPECT_EQ(first.youkon_points[1], 1);
    EXPECT_EQ(first.youkon_points[3], 3);
    EXPECT_EQ(first.transient, 1);                           // from the unit row
    EXPECT_EQ(roster.at(536870914).level, level_t(1, 1, 0)); // past the level column's end
    EXPECT_EQ(roster.at(536870914).transient, 0);
    EXPECT_EQ(roster.at(9).unit, 9); // no unit row: not transient
    EXPECT_EQ(reencoded(s.dvalet),
              doc("[[9, 536870913, 536870914], [1, 5, 1], [1, 6, 1], [0, 7, 0], [0, 1, 0], "
                  "[0, 2, 0], [0, 3, 0]]"));
    EXPECT_TRUE(load(s.dvalet, "[5, [1]]").empty()); // the id column is not an array
    // A repeated id updates the same record.
    EXPECT_EQ(load(s.dvalet, "[[4, 4], [2, 3]]").at(4).level.level, 3);
}

TEST_F(SectionCodecsTest, StreamsItemsBuildsShortcuts) {
    auto& streams = load(s.rdrp, R"([true, 3, {"$uint": 12345}])");
    EXPECT_TRUE(streams[0].last);
    EXPECT_EQ(streams[0].streak, 3);
    EXPECT_EQ(streams[0].state.state(), 12345u);
    EXPECT_FALSE(streams[1].last); // stream B freshly seeded
    EXPECT_EQ(streams[1].streak, 0);
    EXPECT_NE(streams[1].state.state(), 0u);
    streams[1].state.set_state(0x100000000ull);
    EXPECT_EQ(reencoded(s.rdrp), doc(R"([true, 3, {"$uint": 12345}, false, 0, {"$uint": "4294967296"}])"));

    // Item lists: the head is the limit; "delivery" never keeps one.
    const char* list =
        R"([[33554433, {"$uint": 0}, 2, 0.5], 7, [33554449, {"$uint": 71}, 536870913, 3, 4, 5]])";
    item_list_t& items = load(s.items, list);
    EXPECT_EQ(items.limit, 0u);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items.items[0].stack(), 2);
    EXPECT_EQ(items.items[0].rot(), 0.5f);
    const item_t& sword = items.items[1];
    EXPECT_EQ(sword.flags, 0x1u); // presence bits cleared
    EXPECT_EQ(sword.owner(), 536870913);
    EXPECT_EQ(sword.level(), 3);
    EXPECT_EQ(sword.append(0), 4);
    EXPECT_EQ(sword.append(1), 5);
    EXPECT_NE(sword.info, nullptr);
    EXPECT_EQ(load(s.delivery, list).limit, 0xFFFFFFFFu);
    EXPECT_EQ(load(s.delivery, "[30]").limit, 0xFFFFFFFFu);
    EXPECT_EQ(load(s.strage, "[30, [33554433, 0, 1]]").limit, 30u);
    EXPECT_EQ(load(s.strage, "[]").limit, 0u);
    item_list_t& round = load(s.items, R"([12, [33554433, {"$uint": 0}, 2, 0.5],
        [33554449, {"$uint": 71}, 536870913, 3, 4, 5]])");
    round.items.push_back(item_t()); // an empty entry is not written
    EXPECT_EQ(reencoded(s.items), doc(R"([{"$uint": 12}, [33554433, {"$uint": 0}, 2, 0.5],
        [33554449, {"$uint": 71}, 536870913, 3, 4, 5]])"));

    auto& builds = load(s.build, R"({" 7": [1, 2, 3, 4, 5, 6], "x": [9], "8": 5, "-3abc": [7]})");
    EXPECT_EQ(builds.size(), 2u);
    EXPECT_EQ(builds.at(7), (valet_build_t{6, 1, 2, 0, {3, 4, 5}}));
    EXPECT_EQ(builds.at(-3), (valet_build_t{0, 7, 0, 0, {0, 0, 0}}));
    EXPECT_EQ(reencoded(s.build), doc(R"({"-3": [7, 0, 0, 0, 0, 0], "7": [1, 2, 3, 4, 5, 6]})"));
    EXPECT_TRUE(load(s.build, "[[1]]").empty());

    auto& slots = load(s.shortcut, R"([[1, {"$int": "8589934595"}], [7, 7]])");
    EXPECT_EQ(slots[0], (std::pair<int32_t, int32_t>{1, 0}));
    EXPECT_EQ(slots[1], (std::pair<int32_t, int32_t>{3, 2}));
    EXPECT_EQ(slots[9], (std::pair<int32_t, int32_t>{0, 0}));
    slots[2] = {-1, -1};
    EXPECT_EQ(reencoded(s.shortcut), doc("[[1, 8589934595, -1, 0, 0, 0, 0, 0, 0, 0]]"));
    EXPECT_EQ(load(s.shortcut, "[5]")[0], (std::pair<int32_t, int32_t>{0, 0}));
}

TEST_F(SectionCodecsTest, DungeonStyleInline) {
    struct case_t {
        const char* json;
        int style, maze_like, param;
        bool flag;
    } cases[] = {
        {"[true]", 0, 1, 0, false},
        {"[false, -2, 3, 1, true]", 1, 3, -2, true},
        {"[]", 0, 0, 0, false},
        {"[true, 4, 0, 2]", 2, 1, 4, false},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = doc(c.json);
        parsed_document_t parsed(bytes.data(), bytes.size());
        read_inf(parsed.root());
        const auto& state = quillon::info::dungeon_style();
        EXPECT_EQ(state.style, c.style) << c.json;
        EXPECT_EQ(state.maze_like, c.maze_like) << c.json;
        EXPECT_EQ(state.maze_param, c.param) << c.json;
        EXPECT_EQ(state.maze_flag, c.flag) << c.json;
    }
}

TEST_F(SectionCodecsTest, StatusAndValetStates) {
    status_section_t& holder = status();
    status_t& st = load(holder, "[[10.5]]");
    EXPECT_EQ(st.hp, 10.5);
    EXPECT_EQ(st.mp, 2147483647);
    EXPECT_EQ(st.tp, 2147483647);
    status_t& full =
        load(holder, R"([[1.5, 3, 4, 0.25, [603979777, 0, 603979777], [3, 1, 9], [0.5]], 7, [0, "x"],
        [5, {"$binary": "0814038080"}], [6]])");
    EXPECT_EQ(full.carried, 0.25f);
    ASSERT_EQ(full.conditions.size(), 2u);
    auto kind8 = full.conditions.find(8);
    ASSERT_NE(kind8, full.conditions.end());
    EXPECT_EQ(kind8->second.passive, 3);
    EXPECT_EQ(kind8->second.value, 0.5);
    EXPECT_NE(kind8->second.passive_row, nullptr);
    EXPECT_NE(kind8->second.condition_row, nullptr);
    auto kind0 = full.conditions.find(0); // passive 9 has no row
    ASSERT_NE(kind0, full.conditions.end());
    EXPECT_EQ(kind0->second.value, 0.0);
    EXPECT_EQ(kind0->second.passive_row, nullptr);
    ASSERT_EQ(full.valet_states.size(), 2u);
    EXPECT_EQ(full.valet_states.at(5).decoded, 0);
    EXPECT_EQ(full.valet_states.at(5).bytes_valid, 1);
    EXPECT_TRUE(full.valet_states.at(6).bytes.empty());
    EXPECT_EQ(full.valet_states.at(6).hp(), DBL_MAX);
}

TEST_F(SectionCodecsTest, OnlyChangedValetStatesAreEncodedAgain) {
    static int encoded_states;
    static section_t<valet_state_value_t>::encode_fn original;
    status_t& st = status().get();
    st.valet_state(1).hp() = 20.0;
    st.valet_state(2).hp() = 30.0;
    std::vector<uint8_t> saved = status().encoded().to_vector();
    install_status(nullptr);
    status().load(saved.data(), saved.size());
    status_t& again = status().get();
    ASSERT_EQ(again.valet_states.size(), 2u);
    original = again.valet_states.at(1).encoder;
    encoded_states = 0;
    for (auto& [id, state] : again.valet_states)
        state.encoder = [](const valet_state_value_t& v, tagged_bytes_t& out) {
            ++encoded_states;
            original(v, out);
        };
    again.valet_states.at(2).hp() = 31.0;
    again.valet_states.at(2).bytes_valid = 0;
    status().bytes_valid = 0;
    std::vector<uint8_t> next = status().encoded().to_vector();
    EXPECT_EQ(encoded_states, 1);
    EXPECT_EQ(again.valet_states.at(1).decoded, 0); // never read: copied as bytes
    install_status(nullptr);
    status().load(next.data(), next.size());
    EXPECT_EQ(status().get().valet_states.at(2).hp(), 31.0);
    EXPECT_EQ(status().get().valet_states.at(1).hp(), 20.0);
}

TEST_F(SectionCodecsTest, IdentificationMemory) {
    dungeon_t& d = dungeon().get();
    std::vector<uint8_t> bytes = doc(R"([7, -2, 9, true, 0, 4, 11, false, 12, 2.5, 13, 300, 14])");
    d.identified.load(bytes.data(), bytes.size());
    identified_map_t& map = d.identified_map();
    EXPECT_EQ(map.at(7), (identification_t{2, 1}));
    EXPECT_EQ(map.at(9), (identification_t{2, 1}));
    EXPECT_EQ(map.at(11), (identification_t{1, 1}));
    EXPECT_EQ(map.count(12), 0u);                     // a real leaves the entry as it was (none)
    EXPECT_EQ(map.at(13), (identification_t{44, 0})); // the low byte of 300
    EXPECT_EQ(map.count(0), 0u);
    EXPECT_EQ(map.count(14), 0u);
    d.identified.bytes_valid = 0;
    EXPECT_EQ(d.identified.encoded(), doc("[7, -2, 9, -2, 11, -1, 13, 44]"));
}

TEST_F(SectionCodecsTest, DungeonDocument) {
    for (int k = 0; k < 4; ++k)
        set_ivalue(8 + k, 77 + k);
    set_dungeon_clock_for_testing(
        [] { return 12.34; }); // n = 123: seed 4 by 123 % 7 = 4 steps, seed 5 by 123 % 13 = 6
    dungeon_t fresh;
    fresh.build(dungeon_seed_t::current());
    dungeon_section_t& holder = dungeon();
    dungeon_t& d = load(holder, "[5]");
    EXPECT_EQ(d.first, 5);
    for (int k = 1; k <= dungeon_t::seed_count; ++k) {
        quillon::Xorshift::xorshift_t<32> expected = fresh.seed[k];
        if (k == 4)
            expected.discard(4);
        if (k == 5)
            expected.discard(6);
        EXPECT_EQ(d.seed[k].x, expected.x) << k;
    }
    EXPECT_EQ(d.identified.bytes_valid, 1); // an empty identification memory, loaded
    EXPECT_EQ(d.block, nullptr);

    // Element 43: null destroys the block, 0 makes one with the defaults, an array fills it.
    std::string head = "[0, null";
    for (int i = 2; i < 43; ++i)
        head += ", null";
    d.block = std::make_unique<std::array<int32_t, 8>>();
    EXPECT_EQ(load(holder, head + ", null]").block, nullptr);
    auto& made = load(holder, head + ", 0]").block;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(*made, dungeon_t::block_defaults);
    auto& filled = load(holder, head + ", [1, 2, null]]").block;
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ((*filled)[0], 1);
    EXPECT_EQ((*filled)[2], -1);

    // A full record round-trips; two decodes of one document differ only in the nudged seeds.
    set_dungeon_clock_for_testing([] { return 0.0; });
    dungeon_t& full = holder.edit();
    full.first = -3;
    full.counter = 9;
    full.cell[0] = 4;
    full.marks[0] = {1, 2};
    full.marks[-5] = {0xFFFFFFFF, -1};
    full.block = std::make_unique<std::array<int32_t, 8>>(dungeon_t::block_defaults);
    full.value8 = 0.1;
    full.byte_flags[3] = 0x80;
    full.after_seed17[1] = -1;
    full.identified.edit()[5] = {3, 0};
    std::vector<uint8_t> first = holder.encoded().to_vector();
    holder.load(first.data(), first.size());
    holder.get();
    EXPECT_EQ(holder.get().first, -3);
    EXPECT_EQ(holder.get().marks.at(-5), (std::pair<uint32_t, int32_t>{0xFFFFFFFF, -1}));
    EXPECT_EQ(holder.get().byte_flags[3], 0x80);
    EXPECT_EQ(holder.get().identified_map().at(5), (identification_t{3, 0}));
    holder.bytes_valid = 0;
    holder.get().identified.bytes_valid = 0;
    EXPECT_EQ(holder.encoded(), first);

    // Marks: a trailing incomplete triple still creates its entry; key 0 is a key.
    std::string marks_doc = "[0, null";
    for (int i = 2; i < 29; ++i)
        marks_doc += ", null";
    auto& marks = load(holder, marks_doc + ", [0, 5, 6, 3, 9]]").marks;
    EXPECT_EQ(marks.at(0), (std::pair<uint32_t, int32_t>{5, 6}));
    EXPECT_EQ(marks.at(3), (std::pair<uint32_t, int32_t>{9, -1}));
}

} // namespace SectionCodecs_test
