// The game state store: holder flags and write cache, the revision counter, and the two resets.
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/SectionPrimitives.h"
#include "qlib/btConfig.h"
#include "tests/data/TableFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

namespace GameState_test {

using namespace quillon::data;
using datatest::MasterDataTest;

namespace {

// Counting codecs for the ivalue holder: the document [n] decodes as the vector {n}.
int decodes = 0, encodes = 0;
void fake_decode(const tagged_value_t& root, std::vector<int32_t>& value) {
    ++decodes;
    element_cursor_t elements(root);
    if (!elements.at_end())
        value.push_back(elements.next().as_int_or(-1));
}
void fake_encode(const std::vector<int32_t>& value, tagged_bytes_t& out) {
    ++encodes;
    auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
    root.write_int(value.empty() ? 0 : value[0]);
    out = root.finish();
}

std::vector<uint8_t> bytes_of(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

class GameStateTest : public MasterDataTest {
  protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        reset_game_state();
        auto& holder = sections().ivalue;
        saved_decoder = holder.decoder;
        saved_encoder = holder.encoder;
        holder.decoder = &fake_decode;
        holder.encoder = &fake_encode;
        decodes = encodes = 0;
    }
    void TearDown() override {
        sections().ivalue.decoder = saved_decoder;
        sections().ivalue.encoder = saved_encoder;
        for (int k = 0; k < int(reset_hook_t::count); ++k)
            set_reset_hook(reset_hook_t(k), nullptr);
        reset_game_state();
        MasterDataTest::TearDown();
    }
    section_t<std::vector<int32_t>>::decode_fn saved_decoder = nullptr;
    section_t<std::vector<int32_t>>::encode_fn saved_encoder = nullptr;
};

} // namespace

TEST_F(GameStateTest, HolderFlagsThroughLoadReadChange) {
    auto& holder = sections().ivalue;
    holder.clear();
    EXPECT_EQ(std::make_pair(holder.decoded, holder.bytes_valid), std::make_pair(0, 0)); // untouched
    EXPECT_TRUE(holder.get().empty());
    std::vector<uint8_t> doc = bytes_of(testsupport::tagged_from_json("[42]"));
    holder.load(doc.data(), doc.size());
    EXPECT_EQ(std::make_pair(holder.decoded, holder.bytes_valid), std::make_pair(0, 1)); // loaded, not read
    EXPECT_EQ(holder.get(), (std::vector<int32_t>{42}));
    EXPECT_EQ(std::make_pair(holder.decoded, holder.bytes_valid), std::make_pair(1, 1)); // read, unchanged
    holder.get();
    EXPECT_EQ(decodes, 1);
    holder.edit().push_back(7);
    EXPECT_EQ(std::make_pair(holder.decoded, holder.bytes_valid), std::make_pair(1, 0)); // changed
    EXPECT_EQ(holder.encoded(), bytes_of(testsupport::tagged_from_json("[42]")));
    EXPECT_EQ(encodes, 1);
    EXPECT_EQ(holder.bytes_valid, 1);
    holder.encoded();
    EXPECT_EQ(encodes, 1);
}

TEST_F(GameStateTest, UnreadSectionsAreWrittenBackByteForByte) {
    auto& holder = sections().ivalue;
    // Bytes the decoder would read differently (a trailing element it ignores) come back unchanged.
    std::vector<uint8_t> doc = bytes_of(testsupport::tagged_from_json(R"([5, "extra", [1, 2]])"));
    holder.load(doc.data(), doc.size());
    EXPECT_EQ(holder.encoded(), doc);
    EXPECT_EQ(decodes + encodes, 0);

    // A missing key loads as no bytes: the empty value, saved again as an empty binary.
    holder.load(nullptr, 0);
    EXPECT_TRUE(holder.encoded().empty());
    EXPECT_TRUE(holder.get().empty());
    EXPECT_EQ(decodes + encodes, 0);
}

TEST_F(GameStateTest, DamagedBytesDecodeEmptyWithOneWarningAndStayUntilChanged) {
    auto& holder = sections().ivalue;
    std::vector<uint8_t> damaged = {0x0C, 0x01, 0x02}; // an unknown tag: nothing reads
    holder.load(damaged.data(), damaged.size());
    testsupport::LogCapture log;
    EXPECT_TRUE(holder.get().empty());
    holder.get();
    EXPECT_EQ(decodes, 0);
    EXPECT_NE(log.text().find("warning: section does not read; it keeps its empty value. ivalue"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(log.text().find("warning", log.text().find("warning") + 1), std::string::npos); // once per load
    EXPECT_EQ(holder.encoded(), damaged);
    holder.edit().push_back(3);
    EXPECT_EQ(holder.encoded(), bytes_of(testsupport::tagged_from_json("[3]")));
}

TEST_F(GameStateTest, TouchWrapsPastZeroAndCleansTheStatusCaches) {
    set_revision_for_testing(0xFFFFFFFFu);
    touch();
    EXPECT_EQ(revision(), 1u);
    touch();
    EXPECT_EQ(revision(), 2u);

    ASSERT_EQ(status_if_present(), nullptr);
    touch();
    EXPECT_EQ(status_if_present(), nullptr); // touch creates no status

    status_section_t& s = status();
    s.encoded();
    ASSERT_EQ(s.bytes_valid, 1);
    touch();
    EXPECT_EQ(s.bytes_valid, 1); // caches already (0, -1, 0): stays clean
    s.get().cache_b = 9;
    s.get().cache_c = 2;
    touch();
    EXPECT_EQ(s.bytes_valid, 0);
    EXPECT_EQ(s.get().cache_b, -1);
    EXPECT_EQ(s.get().cache_c, 0);
}

TEST_F(GameStateTest, FullResetRunsItsStepsInOrder) {
    std::vector<std::string> steps;
    auto record = [&](const char* name) { return [&steps, name] { steps.push_back(name); }; };
    set_reset_hook(reset_hook_t::release_camp_process, record("camp"));
    set_reset_hook(reset_hook_t::release_battle_process, record("battle"));
    set_reset_hook(reset_hook_t::reset_manual_draw_timing, record("draw timing"));
    set_reset_hook(reset_hook_t::clear_manual_draw_entries, [&] {
        steps.push_back(battle_bytes().empty() ? "draw entries after battle bytes" : "draw entries");
    });
    set_reset_hook(reset_hook_t::clear_field_pair_cache, [&] {
        steps.push_back(status_if_present() ? "pair cache" : "pair cache after singletons");
    });
    set_reset_hook(reset_hook_t::clear_battle_count_cache, [&] {
        steps.push_back(quillon::info::unit_table().needs_load ? "count cache after the tables"
                                                               : "count cache");
    });
    set_reset_hook(reset_hook_t::reset_battle_texts, record("texts"));
    set_reset_hook(reset_hook_t::clear_grid_cache_value, record("grid"));
    set_reset_hook(reset_hook_t::free_range_table, record("range"));
    set_reset_hook(reset_hook_t::free_motion_table, record("motion"));

    set_table(u"btUnit", "unit", R"([{"id": 1}])");
    set_config({{2, "7"}});
    ASSERT_TRUE(quillon::info::unit_row(1));
    battle_bytes() = {1, 2, 3};
    status();
    dungeon();
    dung2();
    quillon::info::set_dungeon_style(1, 2, 3, true);
    EXPECT_EQ(files.reads(u"btUnit"), 1);
    const int config_reads = files.reads(u"btConfig");

    reset_game_state();
    EXPECT_EQ(steps,
              (std::vector<std::string>{"camp", "battle", "draw timing", "draw entries after battle bytes",
                                        "pair cache after singletons", "count cache after the tables",
                                        "texts", "grid", "range", "motion"}));
    EXPECT_EQ(status_if_present(), nullptr);
    EXPECT_EQ(dungeon_if_present(), nullptr);
    EXPECT_EQ(dung2_if_present(), nullptr);
    EXPECT_TRUE(battle_bytes().empty());
    EXPECT_EQ(quillon::info::dungeon_style().style, 0);
    EXPECT_TRUE(storage_settings_stale());
    EXPECT_TRUE(quillon::info::unit_row(1));
    EXPECT_EQ(files.reads(u"btUnit"), 2); // invalidated and read again

    // The configuration store was read for ivalue 14 before it was dropped, and reads again afterwards.
    EXPECT_EQ(ivalue_at(13), 1);
    EXPECT_EQ(ivalue_at(5), 2);
    EXPECT_EQ(ivalue_at(14), 7);
    EXPECT_EQ(ivalue_at(32), 0);
    EXPECT_EQ(files.reads(u"btConfig"), config_reads + 1);
    quillon::btConfig::at(0);
    EXPECT_EQ(files.reads(u"btConfig"), config_reads + 2);
}

TEST_F(GameStateTest, NewGameValues) {
    sections().ivalue.decoder = saved_decoder;
    set_ivalue(40, 9);
    fvalues().push_back(2.5);
    pc() = level_t(7, 9, 100);
    shortcut()[3] = {1, 2};
    last_result().code = 5;
    item_section(item_list_id_t::items).edit().items.resize(2);
    uint32_t before = revision();
    {
        testsupport::LogCapture log; // no configuration store
        reset_game_state();
    }
    EXPECT_EQ(ivalues(), (std::vector<int32_t>{0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 1}));
    EXPECT_TRUE(fvalues().empty());
    EXPECT_EQ(pc(), level_t(1, 1, 0));
    EXPECT_EQ(shortcut()[3], (std::pair<int32_t, int32_t>{0, 0}));
    EXPECT_EQ(last_result(), last_result_t{});
    EXPECT_EQ(sections().result.bytes_valid, 0);
    EXPECT_NE(revision(), before);
    auto& items = item_section(item_list_id_t::items);
    EXPECT_EQ(items.decoded, 1);
    EXPECT_EQ(items.bytes_valid, 0);
    EXPECT_TRUE(items.get().items.empty());
    EXPECT_EQ(items.get().limit, 15u);
    EXPECT_EQ(item_section(item_list_id_t::strage).get().limit, 0u);
    EXPECT_EQ(item_section(item_list_id_t::delivery).get().limit, 0xFFFFFFFFu);
    const auto& streams = rdrp();
    EXPECT_NE(streams[0].state.state(), streams[1].state.state());
    EXPECT_FALSE(streams[0].last);
    EXPECT_EQ(streams[1].streak, 0);
}

TEST_F(GameStateTest, ItemListChangesMarkTheirSection) {
    set_table(u"btUnit", "unit", R"([{"id": 33554433, "type": 6, "stack_limit": 9, "item_flags": 1}])");
    auto& holder = item_section(item_list_id_t::items);
    holder.encoded();
    ASSERT_EQ(holder.bytes_valid, 1);
    item_t potion;
    potion.id = 33554433;
    potion.info = item_row_of(potion.id);
    potion.stack() = 2;
    holder.get().add(potion);
    EXPECT_EQ(holder.bytes_valid, 0);
    holder.encoded();
    holder.get_for_change();
    EXPECT_EQ(holder.bytes_valid, 0);
    // A copy of the list is not tied to the section.
    holder.encoded();
    item_list_t copy = holder.get();
    copy.add(potion);
    EXPECT_EQ(holder.bytes_valid, 1);
}

TEST_F(GameStateTest, StorageSettingsAreFetchedWhenStale) {
    static int calls;
    static bool script;
    calls = 0;
    script = false;
    set_storage_settings_fetcher_for_testing([]() -> storage_settings_fetch_t {
        ++calls;
        if (!script)
            return {};
        return {true, std::array<int32_t, 3>{40, 200, 10}};
    });
    EXPECT_EQ(storage_settings().valid, false);
    EXPECT_EQ(storage_settings().per_expansion, 1);
    EXPECT_EQ(storage_settings().maximum, 1);
    EXPECT_TRUE(storage_settings_stale()); // no script yet: asked again next time
    script = true;
    const storage_settings_t& s = storage_settings();
    EXPECT_TRUE(s.valid);
    EXPECT_EQ(s.base, 40);
    EXPECT_EQ(s.maximum, 200);
    EXPECT_EQ(s.per_expansion, 10);
    int before = calls;
    storage_settings();
    EXPECT_EQ(calls, before);
    EXPECT_EQ(item_section(item_list_id_t::strage).get().limit, 0u); // decoded before the fetch
    reset_game_state();                                              // stale again; "strage" takes the base
    EXPECT_EQ(item_section(item_list_id_t::strage).get().limit, 40u);
    set_storage_settings_fetcher_for_testing(nullptr);
}

} // namespace GameState_test
