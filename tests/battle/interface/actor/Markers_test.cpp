// Radar markers: visibility by kind and the radar flags, watched units revealed once their hide tokens are
// gone (at once, through the watcher, or held back while blind), the revealed set kept across watches and
// resets, and its save and load.
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/markers.h"
#include "battle/interface/battle_link.h"
#include "battle/interface/interface_t.h"
#include "data/SectionPrimitives.h"
#include "tests/battle/interface/puppet/RecordingHolder.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace Markers_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

const char kRows[] = R"([{"race": 1, "kind": 83, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 4}])";

struct RadarLink : battle_link_t {
    void reveal_radar(bool reveal) override { reveals.push_back(reveal); }
    std::vector<bool> reveals;
};

class MarkersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        stratum::set_grid_size(10, 10);
        stage = std::make_unique<battletest::ActorStage>(kRows);
        set_battle_link(link);
        marker_blind = false;
    }
    void TearDown() override {
        marker_blind = false;
        set_battle_link(nullptr);
        stage.reset();
        stratum::clear_grid_size();
    }
    std::shared_ptr<actor_t> Make(int32_t unit, int32_t kind) {
        unit_actor_init_t init;
        init.unit = unit;
        init.race = 1;
        init.cell = {unit % 10, 2};
        init.marker_kind = kind;
        init.hideable = true;
        return stage->handle.implement->create_actor(&init);
    }
    implement_t& Impl() { return *stage->handle.implement; }
    std::set<int32_t>& Saved() { return Impl().marker_units.get(); }
    data::tagged_bytes_t Save() {
        auto writer = data::tagged_writer_t::begin_root(data::tagged_writer_t::object);
        stage->handle.save_markers(writer);
        return writer.finish();
    }

    puppettest::RecordingHolders holders;
    std::shared_ptr<RadarLink> link = std::make_shared<RadarLink>();
    std::unique_ptr<battletest::ActorStage> stage;
};

TEST_F(MarkersTest, KindsShowByTheirRadarBit) {
    struct kind_case_t {
        int32_t kind;
        int32_t bit; // -1: never by option
    };
    const kind_case_t cases[] = {{1, 2}, {2, 5}, {3, 4},  {4, 3},  {5, 6},
                                 {6, 6}, {7, 1}, {12, 1}, {0, -1}, {14, -1}};
    for (const kind_case_t& c : cases) {
        SCOPED_TRACE(c.kind);
        std::shared_ptr<actor_t> a = Make(1, c.kind);
        for (int32_t bit = 0; bit < 8; ++bit) {
            Impl().marker_mode = (1 << bit) | 0x100;
            a->marker_state.update(Impl());
            EXPECT_EQ(a->marker_state.visible, bit == c.bit) << "bit " << bit;
        }
        Impl().marker_mode = 0;
        a->marker_state.update(Impl());
        EXPECT_FALSE(a->marker_state.visible);
    }
    std::shared_ptr<actor_t> player = Make(2, 13);
    player->marker_state.update(Impl());
    EXPECT_TRUE(player->marker_state.visible) << "the player always shows";
}

TEST_F(MarkersTest, ConsoleLayersShowBesideTheBattlesOwnMarkerValue) {
    std::shared_ptr<actor_t> fountain = Make(1, 3), item = Make(3, 2);
    // The battle's own value shows items only; the console adds the fountains and the map.
    Impl().marker_mode = 0x20;
    Impl().update_markers(false);
    EXPECT_FALSE(fountain->marker_state.visible);
    EXPECT_TRUE(item->marker_state.visible);
    EXPECT_TRUE(link->reveals.empty());

    stage->handle.driver()
        ->push(stage->handle.radar_layers(0x10 | 0x01))
        ->push(stage->handle.update_marker(false));
    stage->Step();
    EXPECT_TRUE(fountain->marker_state.visible);
    EXPECT_TRUE(item->marker_state.visible);
    EXPECT_EQ(link->reveals, std::vector<bool>{true}) << "the map layer reveals the whole radar";

    // A new value from the battle keeps the console's layers; switching them off takes the reveal back.
    Impl().marker_mode = 0;
    Impl().update_markers(false);
    EXPECT_TRUE(fountain->marker_state.visible);
    EXPECT_FALSE(item->marker_state.visible);
    stage->handle.driver()->push(stage->handle.radar_layers(0))->push(stage->handle.update_marker(false));
    stage->Step();
    EXPECT_FALSE(fountain->marker_state.visible);
    EXPECT_EQ(link->reveals, (std::vector<bool>{true, false}));
}

TEST_F(MarkersTest, WatchedUnitsAreRevealedOnceTheirTokensHaveGone) {
    std::shared_ptr<actor_t> two = Make(2, 2), eight = Make(8, 8), hidden = Make(4, 4);
    auto token = std::make_shared<int>(0);
    hidden->add_marker_token(token);
    hidden->add_marker_token(std::weak_ptr<void>());
    EXPECT_EQ(hidden->marker_state.hide_tokens.size(), 1u) << "an expired token is not kept";

    stage->handle.watch_markers({2, 8, 4}, false);
    EXPECT_TRUE(two->marker_state.visible);
    EXPECT_TRUE(two->marker_state.revealed);
    EXPECT_TRUE(eight->marker_state.visible);
    EXPECT_FALSE(eight->marker_state.revealed) << "kinds beyond 6 are shown, not revealed";
    EXPECT_FALSE(hidden->marker_state.visible);
    EXPECT_EQ(Saved(), (std::set<int32_t>{2}));
    ASSERT_FALSE(hidden->marker_state.watcher.expired());

    stage->Step(0.1);
    EXPECT_FALSE(hidden->marker_state.visible) << "the watcher waits while the token lives";
    token.reset();
    marker_blind = true;
    hidden->marker_state.update(Impl());
    EXPECT_FALSE(hidden->marker_state.visible) << "a blind update leaves the reveal to the watcher";
    stage->Step(0.1);
    EXPECT_TRUE(hidden->marker_state.revealed);
    EXPECT_TRUE(marker_blind) << "the watcher clears the switch only for its own update";
    EXPECT_TRUE(hidden->marker_state.watcher.expired());
    EXPECT_EQ(Saved(), (std::set<int32_t>{2, 4}));

    stage->handle.watch_markers({8}, false);
    EXPECT_EQ(Saved(), (std::set<int32_t>{2, 4}))
        << "earlier reveals stay saved while they stay on the radar";
    hidden->marker_state.reset(Impl());
    EXPECT_FALSE(hidden->marker_state.visible);
    EXPECT_EQ(Saved(), (std::set<int32_t>{2}));
}

TEST_F(MarkersTest, TheRadarIsRevealedOrClearedOnlyWhenBitZeroChanges) {
    Make(1, 3);
    Impl().update_markers(false);
    EXPECT_TRUE(link->reveals.empty());
    Impl().marker_mode = 1;
    Impl().update_markers(false);
    Impl().update_markers(false);
    Impl().marker_mode = 0;
    Impl().update_markers(true);
    Impl().marker_mode = 0x10;
    Impl().update_markers(false);
    EXPECT_EQ(link->reveals, (std::vector<bool>{true, true}));
}

TEST_F(MarkersTest, TheSavedSetIsEncodedAgainOnlyAfterAChange) {
    Make(3, 3);
    stage->handle.watch_markers({3}, false);
    const data::tagged_bytes_t first = Save();
    const uint8_t* blob = Impl().marker_units.bytes.data();
    const data::tagged_bytes_t second = Save();
    EXPECT_EQ(Impl().marker_units.bytes.data(), blob) << "the same blob";
    EXPECT_TRUE(first == std::vector<uint8_t>(second.data(), second.data() + second.size()));
    Make(5, 5);
    stage->handle.watch_markers({3, 5}, false);
    const data::tagged_bytes_t third = Save();
    EXPECT_FALSE(first == std::vector<uint8_t>(third.data(), third.data() + third.size()));

    data::parsed_document_t document(third.data(), third.size());
    EXPECT_EQ(stage->handle.load_markers(document.root()), (std::set<int32_t>{3, 5}));
    EXPECT_EQ(Impl().marker_units.value, std::set<int32_t>())
        << "the presentation's own set waits for a watch";
}

TEST_F(MarkersTest, DamagedOrMissingSetsLoadEmpty) {
    testsupport::LogCapture log;
    auto section = [](const std::vector<uint8_t>& bytes) {
        auto writer = data::tagged_writer_t::begin_root(data::tagged_writer_t::object);
        writer.put_string("marker");
        writer.put_binary(bytes.data(), bytes.data() + bytes.size());
        return writer.finish();
    };
    auto not_a_list = data::tagged_writer_t::begin_root(data::tagged_writer_t::object);
    not_a_list.put_string("x");
    not_a_list.write_int(3);
    const data::tagged_bytes_t object = not_a_list.finish();
    const std::vector<std::vector<uint8_t>> blobs = {
        {0xFF, 0x13, 0x00}, std::vector<uint8_t>(object.data(), object.data() + object.size()), {}};
    for (const std::vector<uint8_t>& blob : blobs) {
        const data::tagged_bytes_t doc = section(blob);
        data::parsed_document_t document(doc.data(), doc.size());
        EXPECT_TRUE(stage->handle.load_markers(document.root()).empty());
    }
    EXPECT_TRUE(log.contains("not a list"));
    data::parsed_document_t nothing(nullptr, 0);
    EXPECT_TRUE(stage->handle.load_markers(nothing.root()).empty());
}

} // namespace

} // namespace Markers_test
