// The battle radar on an actor stage with a floor of the test's size: its modes and zooms, the floor map
// redrawn when it leaves mode 1, markers by radar kind, pings with their limits, the growing and fading ring,
// the pulse, and the states its draw restores.
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/battle_link.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/radar_t.h"
#include "battle/interface/interface_t.h"
#include "scene/screen_geometry.h"
#include "tests/support/battle/ActorStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

namespace Radar_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

const char kRows[] = R"([{"race": 1, "kind": 83, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 4}])";

struct FloorLink : battle_link_t {
    stratum::grid_point radar_floor_size() override { return size; }
    void radar_draw(float zoom, bool centred) override { draws.push_back({zoom, centred}); }
    void radar_refresh() override { ++refreshes; }
    stratum::grid_point size{32, 18};
    std::vector<std::pair<float, bool>> draws;
    int refreshes = 0;
};

class RadarTest : public ::testing::Test {
  protected:
    void SetUp() override {
        stratum::set_grid_size(32, 18);
        stage = std::make_unique<battletest::ActorStage>(kRows, Zooms());
        set_battle_link(link);
    }
    void TearDown() override {
        set_battle_link(nullptr);
        stage.reset();
        stratum::clear_grid_size();
    }
    // The store's entries are 0 unless given: the zooms' own defaults.
    static std::map<uint32_t, std::string> Zooms() { return {{73, "5.0"}, {74, "0.75"}, {75, "8.0"}}; }
    cockpit_t& Cockpit() { return *stage->handle.implement->cockpit; }
    radar_t& Radar() {
        if (!Cockpit().radar)
            Cockpit().set_radar_mode(2);
        return *Cockpit().radar;
    }
    // An actor shown on the radar with a kind, at a world point.
    std::shared_ptr<actor_t> Make(int32_t unit, int32_t kind, D3DXVECTOR3 at = {0, 0, 0}) {
        std::shared_ptr<actor_t> a = stage->Make(unit, 1, {unit % 30, 2});
        a->marker_state.kind = kind;
        a->marker_state.visible = true;
        a->display_position_ = at;
        return a;
    }
    void Draw() { Radar().draw(graphic::draw_context_t(nullptr)); }
    // Markers (non-ring quads) drawn in the last frame.
    size_t Markers() const { return stage->handle.implement->cockpit->radar->vertices.size() / 4 - Rings(); }
    size_t Rings() const {
        size_t n = 0;
        const auto& v = stage->handle.implement->cockpit->radar->vertices;
        for (size_t i = 0; i < v.size(); i += 4)
            n += v[i].u == 0.0f && v[i].v == 0.0f ? 1 : 0;
        return n;
    }
    std::map<int32_t, int> PingsByKind() {
        std::map<int32_t, int> out;
        for (const radar_t::ping_t& p : Radar().pings)
            for (int32_t k = 1; k <= 13; ++k)
                if (p.style == radar_t::style_of(k))
                    ++out[k];
        return out;
    }

    std::unique_ptr<battletest::ActorStage> stage;
    std::shared_ptr<FloorLink> link = std::make_shared<FloorLink>();
};

TEST_F(RadarTest, ModesSetTheZoomOnceAndLeavingOffRedrawsTheFloorMap) {
    EXPECT_EQ(Cockpit().radar_mode(), 1) << "no radar yet";
    Cockpit().set_radar_mode(0);
    EXPECT_EQ(Cockpit().radar_mode(), 2);
    EXPECT_EQ(Radar().zoom, 5.0f) << "the corner zoom's default";
    EXPECT_EQ(link->refreshes, 1);
    Radar().zoom = 99.0f;
    Cockpit().set_radar_mode(2);
    EXPECT_EQ(Radar().zoom, 99.0f) << "the same mode changes nothing";
    Cockpit().set_radar_mode(3);
    EXPECT_EQ(Radar().zoom, 8.0f) << "min(30, 30, 8)";
    EXPECT_EQ(link->refreshes, 1) << "only leaving mode 1 redraws";
    Cockpit().set_radar_mode(1);
    link->size = {200, 100};
    Cockpit().set_radar_mode(3);
    EXPECT_EQ(Radar().zoom, 5.0f) << "4.8 rounded";
    EXPECT_EQ(link->refreshes, 2);
    // Off or hidden draws nothing, not even the floor map.
    Cockpit().set_radar_mode(1);
    Draw();
    Cockpit().set_radar_mode(2);
    Radar().hidden = true;
    Draw();
    EXPECT_TRUE(link->draws.empty());
    Radar().hidden = false;
    Draw();
    ASSERT_EQ(link->draws.size(), 1u);
    EXPECT_FALSE(link->draws[0].second) << "the corner map";
}

TEST_F(RadarTest, KindsPingUpToTheirLimitOncePerSecond) {
    std::vector<std::shared_ptr<actor_t>> actors;
    for (int32_t unit : {1, 2, 3})
        actors.push_back(Make(unit, 1));
    actors.push_back(Make(4, 8));
    actors.push_back(Make(5, 13));
    actors.push_back(Make(6, 7)); // never pings
    const int kind1[] = {3, 1, 0, 0, 0};
    const int kind13[] = {1, 1, 1, 1, 0};
    for (int cycle = 0; cycle < 5; ++cycle) {
        Draw(); // a new cycle: the radar starts with one due
        std::map<int32_t, int> pings = PingsByKind();
        EXPECT_EQ(pings[1], kind1[cycle]) << cycle;
        EXPECT_EQ(pings[8], 1) << cycle;
        EXPECT_EQ(pings[13], kind13[cycle]) << cycle;
        EXPECT_EQ(pings[7], 0);
        EXPECT_EQ(Markers(), 6u);
        stage->Step(0.5);
        Draw(); // within the cycle: no new ping
        std::map<int32_t, int> later = PingsByKind();
        for (int32_t kind : {1, 7, 8, 13})
            EXPECT_EQ(later[kind], pings[kind]) << cycle;
        stage->Step(0.5);
    }
    // The reset lets the kind ping again.
    Radar().reset_pings(1);
    Draw();
    EXPECT_EQ(PingsByKind()[1], 3);
}

TEST_F(RadarTest, ActorsWithoutStyleTokenOrPositionGetNoMarkerOrPing) {
    std::vector<std::shared_ptr<actor_t>> actors = {Make(1, 0), Make(2, 14), Make(3, -1),
                                                    Make(4, 8, {NAN, 0, 0})};
    auto token = std::make_shared<int32_t>(0);
    std::shared_ptr<actor_t> hidden = Make(5, 8);
    hidden->marker_state.radar_tokens.push_back(token);
    std::shared_ptr<actor_t> off = Make(6, 8);
    off->marker_state.visible = false;
    Draw();
    EXPECT_EQ(Markers(), 0u);
    EXPECT_TRUE(Radar().pings.empty());
    token.reset();
    Radar().cycle_time = 1.0;
    Draw();
    EXPECT_EQ(Markers(), 1u) << "the token expired";
    EXPECT_EQ(Radar().pings.size(), 1u);
}

TEST_F(RadarTest, RingsGrowAndFadeAndKeepTheirPlaceWhenTheActorDies) {
    std::shared_ptr<actor_t> a = Make(1, 8, {10, 0, 10});
    Draw();
    const float cell = Radar().zoom * float(screen_geometry::interface_scale());
    ASSERT_EQ(Radar().pings.size(), 1u);
    auto ring = [&] {
        const auto& v = Radar().vertices;
        for (size_t i = 0; i < v.size(); i += 4)
            if (v[i].u == 0.0f && v[i].v == 0.0f)
                return std::vector<radar_t::vertex_t>(v.begin() + long(i), v.begin() + long(i) + 4);
        return std::vector<radar_t::vertex_t>{};
    };
    std::vector<radar_t::vertex_t> first = ring();
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(first[0].colour >> 24, 192u);
    EXPECT_NEAR(first[1].x - first[0].x, 1.1 * 0.75 * cell, 1.0);
    const float marker_x = Radar().vertices[0].x + Radar().vertices[1].x;
    // Near the end of its second: almost the full size, alpha near 32.
    Radar().cycle_time = 0.0;
    stage->Step(0.95);
    a->display_position_ = {20, 0, 10};
    Draw();
    std::vector<radar_t::vertex_t> late = ring();
    ASSERT_EQ(late.size(), 4u);
    EXPECT_EQ(late[0].colour >> 24, uint32_t(std::trunc(192.0 - 160.0 * 0.95 * 0.95)));
    EXPECT_NEAR(late[1].x - late[0].x, (3.4 * 0.95 + 1.1) * 0.75 * cell, 1.0);
    EXPECT_GT(late[0].x + late[1].x, first[0].x + first[1].x) << "the ring follows its living actor";
    EXPECT_GT(Radar().vertices[0].x + Radar().vertices[1].x, marker_x);
    // The actor goes: its ring stays where it was.
    const float at = late[0].x;
    stage->handle.implement->actors.clear();
    ++stage->handle.implement->actors_revision;
    std::weak_ptr<actor_t> gone = a;
    a.reset();
    ASSERT_TRUE(gone.expired());
    Radar().cycle_time = 0.0;
    stage->Step(0.01);
    Draw();
    EXPECT_NEAR(ring()[0].x, at, 1.0f);
    stage->Step(0.1);
    Draw();
    EXPECT_TRUE(Radar().pings.empty()) << "gone after its second";
}

TEST_F(RadarTest, KindThirteenThrobsAndHigherKindsDrawOverLowerOnes) {
    std::shared_ptr<actor_t> high = Make(1, 13);
    std::shared_ptr<actor_t> low = Make(2, 2);
    Radar().pulse_time = 0.2;
    Radar().cycle_time = 0.0;
    Draw();
    ASSERT_EQ(Markers(), 2u);
    const auto& v = Radar().vertices;
    EXPECT_EQ(v[0].colour, 0xFFFFC000u) << "kind 2 first";
    EXPECT_EQ(v[4].colour >> 24, uint32_t(std::trunc(255.0 * std::fabs(std::cos(0.6)))));
    EXPECT_EQ(v[4].colour & 0xFFFFFF, 0xFFFFFFu);
}

} // namespace

} // namespace Radar_test
