// Effects on units with the recording effect catalog on a 10 x 10 grid (cell (x, y) stands at
// ((x - 5) * 5, 0, (4 - y) * 5)): singly rows placed and sized on bodies with their sound passes, the white
// flash, the flying item and ball, effect-table pairs, times and parameters, and the pop-up numbers.
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/effect_table.h"
#include "battle/interface/actor/flying.h"
#include "battle/interface/actor/singly.h"
#include "battle/interface/actor/voices.h"
#include "battle/interface/battle_link.h"
#include "battle/interface/puppet/implement_t.h"
#include "data/MasterTables.h"
#include "effects/EffectView.h"
#include "scene/driver.h"
#include "tests/battle/interface/puppet/RecordingHolder.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/effects/RecordingCatalog.h"
#include "ui/widget/solid_box.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace UnitEffects_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;
using effecttest::RecordingCatalog;
using puppettest::RecordingHolders;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kPi = 3.14159265f;

// Race 1: a body 2 wide (0.4 cells) and 4 high; race 2 of height factor 3 (the origin-height rows).
const char kRows[] = R"([
    {"race": 1, "kind": 83, "sprite_no": 1, "scale": 1.0, "width": 0.4, "height": 4},
    {"race": 2, "kind": 83, "sprite_no": 1, "scale": 1.0, "width": 1, "height": 3}
])";

D3DXVECTOR3 Cell(float x, float y) {
    return stratum::grid_to_world({x, y});
}

stratum::grid_rect Rect(int32_t x, int32_t y, int32_t size = 1) {
    return {{x, y}, {x + size, y + size}};
}

// A player whose master row starts with a chosen id.
struct PlayerLink : battle_link_t {
    int32_t id = 0;
    int32_t player_master_id() override { return id; }
};

// The sounds the presentation asks for, by name.
struct QuietSounds : sound_services_t {
    void play_sound(const char16_t* name) override { played.emplace_back(name); }
    std::vector<std::u16string> played;
};

class UnitEffectsTest : public effecttest::EffectTest {
  protected:
    void SetUp() override {
        EffectTest::SetUp();
        SetEffectCatalog(&catalog);
        stage = std::make_unique<battletest::ActorStage>(kRows);
        stratum::set_grid_size(10, 10);
        seed_singly_random(20240607);
        set_sound_services_for_testing(sounds);
    }
    void TearDown() override {
        set_sound_services_for_testing(nullptr);
        set_battle_link(nullptr);
        stage.reset();
        stratum::clear_grid_size();
        info::invalidate_master_table(u"btSingly");
        info::invalidate_master_table(u"btEffect");
        SetEffectCatalog(nullptr);
        EffectTest::TearDown();
    }
    void Singly(const std::string& rows) {
        stage->files.set(u"btSingly", battletest::BenchTable("singly", rows));
        info::invalidate_master_table(u"btSingly");
    }
    void Effects(const std::string& rows) {
        stage->files.set(u"btEffect", battletest::BenchTable("effect", rows));
        info::invalidate_master_table(u"btEffect");
    }
    // Runs a one-shot command through the main container.
    void Run(const driver::node_ptr& command) {
        stage->handle.driver()->push(command);
        ASSERT_TRUE(command->finished);
    }
    implement_t& Registry() { return *stage->handle.implement; }
    size_t Kept() { return stage->core->owned->size(); }
    template <class T> std::vector<T*> KeptOf() {
        std::vector<T*> out;
        for (const auto& node : *stage->core->owned)
            if (auto* t = dynamic_cast<T*>(node.get()))
                out.push_back(t);
        return out;
    }

    RecordingCatalog catalog;
    RecordingHolders holders;
    std::shared_ptr<QuietSounds> sounds = std::make_shared<QuietSounds>();
    std::unique_ptr<battletest::ActorStage> stage;
};

// ---- singly rows ----

TEST_F(UnitEffectsTest, AFactorRowStandsOnTheBodyAndIsSizedByIt) {
    Singly(R"([{"id": 1, "effect": 101, "height": "NaN", "size": "NaN", "height_factor": 0.5,
                "size_factor": 1.0, "flags": 0}])");
    stage->Make(7, 1, {3, 4});
    Run(stage->handle.play_singly(1, Rect(0, 0), 7, Rect(3, 4)));
    ASSERT_EQ(catalog.requests.size(), 1u) << catalog.Outline();
    const SEffectRequest& q = catalog.requests[0];
    EXPECT_EQ(q.id, 101);
    EXPECT_FLOAT_EQ(q.position.x, Cell(3, 4).x);
    EXPECT_FLOAT_EQ(q.position.z, Cell(3, 4).z);
    EXPECT_NEAR(q.position.y, 0.5f * 0.84089642f * 4.0f, 1e-4f) << "about 1.682";
    EXPECT_NEAR(q.scale.x, 0.29730177f * 2.0f, 1e-5f) << "about 0.595";
    EXPECT_EQ(catalog.interfaceFlags[0], 1) << "one-shot effects join the interface's time group";
    EXPECT_EQ(effectInterfaceFlag, 0) << "and the flag is put back";

    catalog.Clear();
    Run(stage->handle.play_singly(1, Rect(0, 0), 99, Rect(5, 5)));
    ASSERT_EQ(catalog.requests.size(), 1u);
    EXPECT_NEAR(catalog.requests[0].position.y, 0.5f * 7.5f, 1e-5f) << "a unit without body: the default";
    EXPECT_NEAR(catalog.requests[0].scale.x, 2.5f, 1e-6f);
}

TEST_F(UnitEffectsTest, AListedRowPlaysOnEveryEntrySizedByItsOwnUnit) {
    Singly(R"([{"id": 1, "effect": 101, "height": "NaN", "size": "NaN", "height_factor": 0.5,
                "size_factor": 1.0, "flags": 0}])");
    stage->Make(7, 1, {3, 4});
    Run(stage->handle.play_singly_list(1, Rect(0, 0), {{7, Rect(3, 4)}, {99, Rect(5, 5)}}));
    ASSERT_EQ(catalog.requests.size(), 2u) << catalog.Outline();
    EXPECT_FLOAT_EQ(catalog.requests[0].position.x, Cell(3, 4).x);
    EXPECT_NEAR(catalog.requests[0].position.y, 0.5f * 0.84089642f * 4.0f, 1e-4f) << "the body of unit 7";
    EXPECT_FLOAT_EQ(catalog.requests[1].position.x, Cell(5, 5).x);
    EXPECT_NEAR(catalog.requests[1].position.y, 0.5f * 7.5f, 1e-5f) << "no body: the default";
    catalog.Clear();
    Run(stage->handle.play_singly_list(1, Rect(0, 0), {}));
    EXPECT_TRUE(catalog.requests.empty()) << "an empty list shows nothing";
}

TEST_F(UnitEffectsTest, AnUnplacedRowScattersOnTheSideFacingTheOrigin) {
    Singly(R"([{"id": 2, "effect": 101, "height": "NaN", "size": "NaN", "height_factor": "NaN",
                "size_factor": "NaN", "flags": 0}])");
    struct Case {
        stratum::grid_rect origin;
        stratum::grid_rect unit;
    };
    const Case cases[] = {{Rect(1, 4), Rect(6, 4)},
                          {Rect(6, 0), Rect(6, 7)},
                          {Rect(2, 2, 2), Rect(7, 8)},
                          {Rect(5, 5), Rect(5, 5)}};
    for (const Case& c : cases) {
        for (int i = 0; i < 40; ++i) {
            catalog.Clear();
            Run(stage->handle.play_singly(2, c.origin, 0, c.unit));
            ASSERT_EQ(catalog.requests.size(), 1u);
            const SEffectRequest& q = catalog.requests[0];
            const D3DXVECTOR3 p = stratum::rect_to_world(c.unit);
            const D3DXVECTOR3 o = stratum::rect_to_world(c.origin);
            const float dx = q.position.x - p.x, dz = q.position.z - p.z;
            EXPECT_NEAR(std::hypot(dx, dz), 1.75f, 1e-4f);
            EXPECT_GE(q.position.y, 1.0f);
            EXPECT_LT(q.position.y, 6.0f);
            EXPECT_EQ(q.scale.x, 1.0f) << "an unsized row plays at size 1";
            // The base direction points back at the origin (or along -z for the unit's own rectangle).
            D3DXVECTOR3 toward = c.origin == c.unit ? D3DXVECTOR3(0, 0, -1) : o - p;
            toward.y = 0;
            const float cosine = (dx * toward.x + dz * toward.z) / (1.75f * std::hypot(toward.x, toward.z));
            EXPECT_GE(cosine, std::cos(1.6580628f) - 1e-4f) << "within 95 degrees";
        }
    }
}

TEST_F(UnitEffectsTest, ScatteredSpotsFollowTheSeed) {
    Singly(R"([{"id": 2, "effect": 101, "height": "NaN", "size": "NaN", "height_factor": "NaN",
                "size_factor": 0.5, "flags": 0}])");
    const stratum::grid_rect rects[] = {Rect(1, 1), Rect(4, 2), Rect(6, 6, 2), Rect(0, 8), Rect(3, 3)};
    const int32_t keys[] = {1, 2, 3, 4, 5};
    std::string text;
    for (uint32_t seed : {1u, 20240607u}) {
        seed_singly_random(seed);
        const std::optional<singlyinf_t> row = singly_row(2);
        ASSERT_TRUE(row);
        for (const singly_spot_t& s :
             place_singly_spots(*row, Rect(3, 3), 5, keys, sizeof keys[0], rects, sizeof rects[0], {})) {
            char line[96];
            std::snprintf(line, sizeof line, "%u: %.5f %.5f %.5f %.5f\n", seed, s.position.x, s.position.y,
                          s.position.z, s.size);
            text += line;
        }
    }
    floortest::ExpectGoldenText("singly_spots.txt", text);
}

TEST_F(UnitEffectsTest, FlagsChooseHowTheSpotsAreHeard) {
    struct Case {
        uint32_t flags;
        bool sized;
        int32_t level;
        bool passed;
    };
    const int32_t half = level_for_percent(50);
    const Case cases[] = {{0, true, 100, false}, {0, false, 100, false}, {1, true, 0, true},
                          {1, false, 0, true},   {2, true, half, true},  {2, false, half, true},
                          {3, true, 0, true}};
    for (const Case& c : cases) {
        const std::string size = c.sized ? "1.5" : "\"NaN\"";
        Singly(R"([{"id": 4, "effect": 101, "height": 1, "size": )" + size +
               R"(, "height_factor": "NaN", "size_factor": "NaN", "flags": )" + std::to_string(c.flags) +
               "}]");
        CEffect::ClearAll();
        catalog.Clear();
        CEffectView::Get()->valid = 1;
        const stratum::grid_rect rects[] = {Rect(1, 1), Rect(2, 2)};
        Run(Registry().make_singly(4, Rect(0, 0), 2, nullptr, 0, rects, sizeof rects[0], {}));
        SCOPED_TRACE("flags " + std::to_string(c.flags) + (c.sized ? " sized" : " unsized"));
        ASSERT_EQ(catalog.volumes.size(), 2u);
        EXPECT_EQ(catalog.volumes, (std::vector<int32_t>{c.level, c.level}));
        EXPECT_EQ(effectVolumeContext, 100) << "the level is put back";
        EXPECT_EQ(catalog.requests[1].scale.x, c.sized ? 1.5f : 1.0f);
        int updated = 0;
        for (CEffect* e : CEffectTable::Get().entries)
            if (auto* probe = dynamic_cast<effecttest::Probe*>(e)) {
                updated += probe->updates;
                if (probe->updates) {
                    EXPECT_EQ(probe->lastDt, 0.0);
                }
            }
        EXPECT_EQ(updated, c.passed ? 2 : 0) << "a quiet pass runs its effects once at once";
        EXPECT_EQ(CEffectView::Get()->valid, c.passed ? 0 : 1) << "and leaves the view to be captured anew";
    }
}

TEST_F(UnitEffectsTest, RowsOnAnActorStandWhereItIs) {
    Singly(R"([{"id": 11, "effect": 101, "height": 2.5, "size": 1.0, "height_factor": 0.5, "size_factor": 3,
                "flags": 1},
               {"id": 25, "effect": 102, "height": 3.0, "size": 1.5, "height_factor": "NaN",
                "size_factor": "NaN", "flags": 0}])");
    std::shared_ptr<actor_t> a = stage->Make(7, 1, {3, 4});
    a->set_position(Cell(3.5f, 4) + D3DXVECTOR3(0, 1, 0));
    for (int32_t row : {11, 25}) {
        catalog.Clear();
        Run(stage->handle.actor_effect(row, 7));
        ASSERT_EQ(catalog.requests.size(), 1u);
        const SEffectRequest& q = catalog.requests[0];
        const D3DXVECTOR3 at = a->display_position() + D3DXVECTOR3(0, row == 11 ? 2.5f : 3.0f, 0);
        EXPECT_EQ(q.position, at) << "the row's height as it stands, whatever its factors";
        EXPECT_EQ(q.scale.x, row == 11 ? 1.0f : 1.5f);
        EXPECT_EQ(catalog.volumes[0], 100) << "and no pass of its own";
    }
    catalog.Clear();
    Run(stage->handle.actor_effect(11, 8));
    Run(stage->handle.actor_effect(12, 7));
    EXPECT_TRUE(catalog.calls.empty()) << "no actor, no row: nothing";
}

TEST_F(UnitEffectsTest, CommandsWithoutPlacesOrRowDoNothing) {
    Singly(R"([{"id": 1, "effect": 101, "height": 1, "size": 1, "height_factor": "NaN", "size_factor": "NaN",
                "flags": 0}])");
    const stratum::grid_rect rect = Rect(1, 1);
    for (const driver::node_ptr& command : {Registry().make_singly(1, rect, 0, nullptr, 0, &rect, 16, {}),
                                            Registry().make_singly(1, rect, 3, nullptr, 0, nullptr, 16, {}),
                                            Registry().make_singly(9, rect, 1, nullptr, 0, &rect, 16, {})})
        Run(command);
    EXPECT_TRUE(catalog.calls.empty());
}

// ---- the white flash ----

TEST_F(UnitEffectsTest, FlashSpotsStartFlashesOfNormalSpeed) {
    Singly(
        R"([{"id": 3, "effect": 65536, "height": 0, "size": 1, "height_factor": "NaN", "size_factor": "NaN",
                "flags": 0},
               {"id": 4, "effect": 65537, "height": 0, "size": 1, "height_factor": "NaN", "size_factor": "NaN",
                "flags": 0}])");
    const stratum::grid_rect rects[] = {Rect(1, 1), Rect(2, 2), Rect(3, 3)};
    const size_t before = Kept();
    Run(Registry().make_singly(4, Rect(0, 0), 3, nullptr, 0, rects, sizeof rects[0], {}));
    EXPECT_EQ(Kept(), before) << "the flying ids play nothing here";
    Run(Registry().make_singly(3, Rect(0, 0), 3, nullptr, 0, rects, sizeof rects[0], {}));
    const std::vector<white_t*> flashes = KeptOf<white_t>();
    ASSERT_EQ(flashes.size(), 3u);
    for (white_t* w : flashes) {
        EXPECT_EQ(w->speed, ScreenFlashNormal);
        EXPECT_EQ(w->fade_out, 0.3);
    }
    EXPECT_TRUE(catalog.calls.empty());
}

TEST_F(UnitEffectsTest, AFlashFadesInHoldsAndFadesOutOnTickingSteps) {
    playScreenFlash(stage->core.get(), ScreenFlashSlow, 0.3);
    ASSERT_EQ(KeptOf<white_t>().size(), 1u);
    std::weak_ptr<widget::solid_box_t> box = KeptOf<white_t>()[0]->box;
    EXPECT_EQ(box.lock()->priority, draw::priority_id(0x7FFFFFFC));
    EXPECT_EQ(box.lock()->alpha(), 0.0);
    stage->Step(0.5, false);
    EXPECT_EQ(KeptOf<white_t>()[0]->state, 0) << "a step that does not tick leaves it";
    stage->Step(0.5);
    EXPECT_EQ(KeptOf<white_t>()[0]->state, 1) << "the first ticking step's time is not counted";
    double t = 0.0, brightest = 0.0;
    while (!KeptOf<white_t>().empty() && t < 2.0) {
        stage->Step(0.01);
        stage->Step(0.01, false);
        t += 0.01;
        if (auto b = box.lock())
            brightest = std::max(brightest, b->alpha());
    }
    EXPECT_NEAR(t, 0.7, 0.04) << "0.1 s in, 0.3 s held, 0.3 s out (each ends on the step that reaches it)";
    EXPECT_EQ(brightest, 1.0);
    EXPECT_TRUE(box.expired()) << "the box leaves with the flash";
}

TEST_F(UnitEffectsTest, AnInstantFlashWithoutFadeNeverShows) {
    playScreenFlash(stage->core.get(), ScreenFlashInstant, 0.0);
    std::weak_ptr<widget::solid_box_t> box = KeptOf<white_t>()[0]->box;
    stage->Step(0.1);
    EXPECT_TRUE(KeptOf<white_t>().empty()) << "every state passes in its first ticking step";
    EXPECT_TRUE(box.expired());
}

// ---- flying appearances ----

SEffectRequest Flight(D3DXVECTOR3 from, D3DXVECTOR3 to, float time, float arc, float scale = 1.0f) {
    SEffectRequest q;
    q.position = from;
    q.target = to;
    q.scale = D3DXVECTOR3(scale, scale, scale);
    q.SetValue(time);
    q.SetValue2(arc);
    return q;
}

TEST_F(UnitEffectsTest, AFlyingItemArcsAndSwellsOnItsWay) {
    auto item = make_fly_appearance(stage->core.get(), Flight({0, 0, 0}, {10, 0, 0}, 1.0f, 2.0f),
                                    puppet::narrow_t("ITEM005"));
    std::weak_ptr<fly_appearance_t> alive = item;
    puppet::implement_t& body = *item->puppet->impl;
    item.reset();
    EXPECT_EQ(body.kind, 'S');
    EXPECT_NE(RecordingHolders::Of(body).Plays().find("ITEM005"), std::string::npos) << "its motion";
    EXPECT_EQ(body.horizontal_factor, 1.0f);
    stage->Step(0.25);
    EXPECT_NEAR(body.position.x, 2.5f, 1e-5f);
    EXPECT_NEAR(body.vertical_factor, 1.1875f, 1e-5f);
    stage->Step(0.25);
    EXPECT_NEAR(body.position.y, 2.0f, 1e-5f) << "the arc's top";
    EXPECT_NEAR(body.horizontal_factor, 1.25f, 1e-5f);
    EXPECT_NEAR(body.vertical_factor, 1.25f, 1e-5f);
    EXPECT_FALSE(alive.expired()) << "the core keeps it";
}

TEST_F(UnitEffectsTest, FlightsEndOnTheStepThatReachesTheirTime) {
    auto item = make_fly_appearance(stage->core.get(), Flight({0, 0, 0}, {10, 0, 0}, 0.5f, 1.0f),
                                    puppet::narrow_t("ITEM005"));
    std::weak_ptr<fly_appearance_t> alive = item;
    std::weak_ptr<puppet::implement_t> body = item->puppet->implementation;
    item.reset();
    stage->Step(0.25);
    stage->Step(0.1, false);
    stage->Step(0.125);
    EXPECT_FALSE(alive.expired());
    stage->Step(0.125);
    EXPECT_TRUE(alive.expired()) << "0.5 s reached";
    EXPECT_TRUE(body.expired()) << "its puppet goes with it";

    auto instant = make_fly_appearance(stage->core.get(), Flight({0, 0, 0}, {1, 0, 0}, kNaN, 1.0f),
                                       puppet::narrow_t("ITEM005"));
    alive = instant;
    instant.reset();
    stage->Step(0.001);
    EXPECT_TRUE(alive.expired()) << "an unset flight time ends on the first ticking step";
}

TEST_F(UnitEffectsTest, ABallFliesOutStraightAndComesBackOnAnArc) {
    auto ball = make_fly_temari(stage->core.get(), Flight({0, 1, 0}, {8, 3, 0}, 0.5f, 2.0f), 0, 0);
    std::weak_ptr<fly_temari_t> alive = ball;
    puppet::implement_t& body = *ball->puppet->impl;
    ball.reset();
    EXPECT_EQ(body.kind, 'M');
    stage->Step(0.25);
    EXPECT_NEAR(body.position.x, 4.0f, 1e-5f);
    EXPECT_NEAR(body.position.y, 2.0f, 1e-5f) << "straight, heights included";
    stage->Step(0.375); // 0.125 s into the return leg of 0.75 s
    EXPECT_FALSE(alive.lock()->outbound);
    EXPECT_EQ(alive.lock()->duration, 0.75);
    EXPECT_EQ(alive.lock()->elapsed, 0.125) << "the overshoot is carried";
    EXPECT_NEAR(body.position.x, 8.0f - 8.0f / 6.0f, 1e-4f);
    stage->Step(0.25); // half way back: the arc's top
    EXPECT_NEAR(body.position.y, 2.0f + 2.0f, 1e-4f);
    stage->Step(0.25);
    EXPECT_FALSE(alive.expired());
    stage->Step(0.125);
    EXPECT_TRUE(alive.expired()) << "2.5 flight times after it was made";
}

TEST_F(UnitEffectsTest, TheBallIsSizedByTheThrowersSizeClass) {
    stage.reset();
    stage = std::make_unique<battletest::ActorStage>(
        kRows, std::map<uint32_t, std::string>{{117, "2.0"}, {118, "3.0"}});
    struct Case {
        uint8_t first, second;
        float scale;
    };
    for (const Case& c : {Case{0x04, 0x0C, 2.0f}, Case{0x00, 0x08, 3.0f}, Case{0x03, 0x01, 1.0f}}) {
        auto ball = make_fly_temari(stage->core.get(), Flight({0, 0, 0}, {1, 0, 0}, 1.0f, 0.0f, 0.5f),
                                    c.first, c.second);
        EXPECT_EQ(ball->puppet->impl->scale, 0.5f * c.scale) << int(c.first) << " " << int(c.second);
    }
}

// ---- effect-table commands ----

effect_origin_t Origin(stratum::grid_rect rect, int32_t race = 0) {
    effect_origin_t o;
    o.rect = rect;
    o.race = race;
    return o;
}

TEST_F(UnitEffectsTest, DistanceTimingGrowsWithTheNearestTarget) {
    Effects(R"([{"id": 1, "effect": 101, "flags0": 1, "scale": 1, "times": [0.1, 0.5, 0.6, 1.0]},
                {"id": 2, "effect": 101, "flags0": 0, "scale": 1, "times": [0.1, 0.5, 0.6, 1.0]}])");
    const std::array<double, 4> far = effect_times(1, Rect(2, 2), {5, 2});
    const double expected[4] = {0.3, 0.8, 0.9, 1.3};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(far[i], expected[i], 1e-12) << "3 cells away, time " << i;
    EXPECT_EQ(effect_times(2, Rect(2, 2), {5, 2}), (std::array<double, 4>{0.1, 0.5, 0.6, 1.0}));
    EXPECT_EQ(effect_times(3, Rect(2, 2), {5, 2}), (std::array<double, 4>{0, 0, 0, 0}));
    // The command's first time (parameter A with flags0 0x08) comes from the nearest of the targets.
    Effects(R"([{"id": 1, "effect": 101, "flags0": 9, "scale": 1, "times": [0.1, 0.5, 0.6, 1.0]}])");
    effect_targets_t targets;
    targets.points = {{2, 8}, {4, 2}, {2, 0}};
    Run(stage->handle.play_effect(1, Origin(Rect(2, 2)), 2, targets));
    ASSERT_EQ(catalog.requests.size(), 3u);
    EXPECT_FLOAT_EQ(catalog.requests[0].ValueFloat(), 0.2f) << "2 cells to the nearest target";
}

TEST_F(UnitEffectsTest, OffsetsTurnWithTheFacing) {
    Effects(R"([{"id": 1, "effect": 101, "flags0": 16, "to_radius": 1.0, "to_angle": 0, "scale": 1},
                {"id": 2, "effect": 101, "flags1": 8, "to_radius": 2.0, "scale": 1},
                {"id": 3, "effect": 101, "flags0": 2, "from_radius": 1.0, "from_angle": 1.5707964,
                 "from_height": 1, "to_height": 2, "scale": 1}])");
    const std::optional<effectinf_t> at_origin = effect_row(1), ring = effect_row(2), swapped = effect_row(3);
    ASSERT_TRUE(at_origin && ring && swapped);
    std::vector<effect_pair_t> p = make_effect_pairs(*at_origin, Origin(Rect(3, 3)), 2, {});
    ASSERT_EQ(p.size(), 1u) << "one pair at the origin, facing the origin's direction";
    EXPECT_EQ(p[0].first, Cell(3, 3));
    EXPECT_NEAR(p[0].second.x, Cell(4, 3).x, 1e-5f);
    EXPECT_NEAR(p[0].second.z, Cell(4, 3).z, 1e-5f);

    effect_targets_t diagonal;
    diagonal.points = {{6, 6}};
    p = make_effect_pairs(*ring, Origin(Rect(3, 3)), -1, diagonal);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p[0].second.x, Cell(5, 5).x, 1e-4f) << "2 cells ahead on both axes";
    EXPECT_NEAR(p[0].second.z, Cell(5, 5).z, 1e-4f);

    effect_targets_t ahead;
    ahead.points = {{6, 3}};
    p = make_effect_pairs(*swapped, Origin(Rect(3, 3)), -1, ahead);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_NEAR(p[0].second.x, Cell(3, 4).x, 1e-4f) << "the origin side turned a quarter, then swapped";
    EXPECT_NEAR(p[0].second.z, Cell(3, 4).z, 1e-4f);
    EXPECT_EQ(p[0].second.y, 5.0f);
    EXPECT_EQ(p[0].first, Cell(6, 3) + D3DXVECTOR3(0, 10, 0));
}

TEST_F(UnitEffectsTest, AFacingThatCannotBeHadLeavesThePointsUnturned) {
    Effects(R"([{"id": 1, "effect": 101, "flags0": 16, "from_radius": 1.0, "to_radius": 1.0, "scale": 1},
                {"id": 2, "effect": 101, "flags1": 8, "to_radius": 1.0, "scale": 1}])");
    for (int32_t id : {1, 2}) {
        effect_targets_t same;
        same.points = {{3, 3}};
        const std::vector<effect_pair_t> p = make_effect_pairs(*effect_row(id), Origin(Rect(3, 3)), 9, same);
        ASSERT_EQ(p.size(), 1u);
        EXPECT_EQ(p[0].first, Cell(3, 3)) << id;
        EXPECT_EQ(p[0].second, Cell(3, 3)) << id;
    }
}

TEST_F(UnitEffectsTest, TargetsComeFromTheListTheFlagsName) {
    Effects(R"([{"id": 1, "effect": 101, "scale": 1}, {"id": 2, "effect": 101, "flags1": 16, "scale": 1},
                {"id": 3, "effect": 101, "flags1": 32, "scale": 1}])");
    effect_targets_t t;
    t.points = {{1, 1}};
    t.second_points = {{2, 2}, {3, 3}};
    t.cells = {{4, 4}, stratum::unset_point, {6, 6}};
    EXPECT_EQ(make_effect_pairs(*effect_row(1), Origin(Rect(0, 0)), 0, t).size(), 1u);
    const std::vector<effect_pair_t> cells = make_effect_pairs(*effect_row(2), Origin(Rect(0, 0)), 0, t);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_TRUE(std::isnan(cells[1].second.x)) << "an unset cell stays unset";
    EXPECT_EQ(make_effect_pairs(*effect_row(3), Origin(Rect(0, 0)), 0, t).size(), 2u);
}

TEST_F(UnitEffectsTest, OnlyOnePairOfACommandIsHeard) {
    Effects(R"([{"id": 1, "effect": 101, "scale": 1}, {"id": 2, "effect": 101, "flags1": 64, "scale": 1},
                {"id": 3, "effect": 101, "flags2": 32, "scale": 1}])");
    effect_targets_t t;
    t.points = {{1, 1}, {2, 2}, {3, 3}};
    struct Case {
        int32_t row;
        std::vector<float> xs; // the targets in spawn order
        std::vector<int32_t> levels;
    };
    const Case cases[] = {{1, {Cell(2, 2).x, Cell(3, 3).x, Cell(1, 1).x}, {0, 0, 100}},
                          {2, {Cell(3, 3).x, Cell(2, 2).x, Cell(1, 1).x}, {100, 0, 0}},
                          {3, {Cell(2, 2).x, Cell(3, 3).x, Cell(1, 1).x}, {0, 0, 0}}};
    for (const Case& c : cases) {
        catalog.Clear();
        Run(stage->handle.make_effect(c.row, Origin(Rect(5, 5)), 0, t, 0.0));
        ASSERT_EQ(catalog.requests.size(), 3u) << c.row;
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(catalog.requests[i].position.x, c.xs[i], 0.5f)
                << c.row << " (pulled toward the camera)";
        EXPECT_EQ(catalog.volumes, c.levels) << c.row;
        EXPECT_EQ(catalog.interfaceFlags, (std::vector<uint8_t>{1, 1, 1}));
    }
    EXPECT_EQ(effectVolumeContext, 100);
}

TEST_F(UnitEffectsTest, ParametersFollowTheFlags) {
    auto link = std::make_shared<PlayerLink>();
    set_battle_link(link);
    struct Case {
        const char* flags;
        int32_t player;
        bool a_int;
        float a;
        bool b_int;
        float b;
    };
    const Case cases[] = {
        {R"("flags0": 64)", 0, true, 3, false, 0.25f},
        {R"("flags0": 0)", 0, false, 3.7f, false, 0.25f},
        {R"("flags2": 12)", 13, false, 3.7f, false, 20},
        {R"("flags2": 4)", 13, false, 3.7f, false, 0},
        {R"("flags2": 4)", 20, false, 3.7f, false, 10},
        {R"("flags1": 2, "flags2": 8, "flags0": 64)", 27, true, 20, false, 0.25f},
        {R"("flags1": 2, "flags0": 64)", 27, true, 27, false, 0.25f},
        {R"("flags1": 6, "flags2": 2)", 27, false, 0, false, 0.25f},
        {R"("flags2": 2, "flags0": 136)", 27, false, 27, true, 0},
        {R"("flags0": 8)", 0, false, 1.5f, false, 0.25f},
    };
    for (const Case& c : cases) {
        link->id = c.player;
        Effects(std::string(R"([{"id": 1, "effect": 101, "scale": 1, "param_a": 3.7, "param_b": 0.25, )") +
                c.flags + "}]");
        catalog.Clear();
        effect_targets_t t;
        t.points = {{1, 1}};
        Run(stage->handle.make_effect(1, Origin(Rect(5, 5)), 0, t, 1.5));
        ASSERT_EQ(catalog.requests.size(), 1u) << c.flags;
        const SEffectRequest& q = catalog.requests[0];
        if (c.a_int)
            EXPECT_EQ(q.ValueInt(), int32_t(c.a)) << c.flags;
        else
            EXPECT_EQ(q.ValueFloat(), c.a) << c.flags;
        if (c.b_int)
            EXPECT_EQ(int32_t(q.value2), int32_t(c.b)) << c.flags;
        else
            EXPECT_EQ(q.Value2Float(), c.b) << c.flags;
    }
}

TEST_F(UnitEffectsTest, MirroredParametersTurnWithTheEffect) {
    Effects(R"([{"id": 1, "effect": 101, "flags1": 128, "flags2": 1, "flags0": 64, "scale": 1,
                 "param_a": 5, "param_b": 0.5},
                {"id": 2, "effect": 101, "flags1": 129, "scale": 2, "height_offset": 1,
                 "param_a": 5, "param_b": 0.5}])");
    effect_targets_t t;
    t.points = {{7, 5}, {3, 5}};
    Run(stage->handle.make_effect(1, Origin(Rect(5, 5)), 0, t, 0.0));
    ASSERT_EQ(catalog.requests.size(), 2u);
    // Spawned second first: the target on the left faces -x (negative), the one on the right +x.
    EXPECT_LT(catalog.requests[0].direction.x, 0.0f);
    EXPECT_EQ(catalog.requests[0].ValueInt(), -5);
    EXPECT_EQ(catalog.requests[0].Value2Float(), -0.5f);
    EXPECT_GT(catalog.requests[1].direction.x, 0.0f);
    EXPECT_EQ(catalog.requests[1].ValueInt(), 5);
    EXPECT_EQ(catalog.requests[1].Value2Float(), 0.5f);

    catalog.Clear();
    Run(stage->handle.make_effect(2, Origin(Rect(5, 5)), 0, t, 0.0));
    ASSERT_EQ(catalog.requests.size(), 2u);
    const SEffectRequest& right = catalog.requests[1];
    EXPECT_NEAR(right.direction.x, kPi / 2 + kPi, 1e-5f) << "turned by the flag";
    EXPECT_EQ(right.ValueFloat(), -5.0f) << "which turns the mirror too";
    EXPECT_EQ(right.Value2Float(), 0.5f) << "B is not mirrored without its flag";
    EXPECT_EQ(right.scale.x, right.scale.y);
    EXPECT_EQ(right.scale.y, right.scale.z);
    EXPECT_LT(right.scale.x, 2.0f) << "pulled toward the camera";
}

TEST_F(UnitEffectsTest, PointsAreAdjustedAndLiftedWhenTheCommandRuns) {
    Effects(R"([{"id": 1, "effect": 101, "scale": 1, "height_offset": 2, "from_height": 1},
                {"id": 2, "effect": 101, "flags0": 4, "scale": 1.5}])");
    effect_targets_t t;
    t.points = {{5, 1}};
    Look(D3DXVECTOR3(0, 500, 0), D3DXVECTOR3(0, 0, 1));
    auto adjusted = std::make_shared<int>(0);
    Run(stage->handle.make_effect(1, Origin(Rect(5, 5)), 0, t, 0.0, [adjusted](D3DXVECTOR3& p) {
        ++*adjusted;
        p.x += 1.0f;
    }));
    ASSERT_EQ(catalog.requests.size(), 1u);
    EXPECT_EQ(*adjusted, 1);
    const SEffectRequest& q = catalog.requests[0];
    EXPECT_NEAR(q.target.x, Cell(5, 5).x + 1.0f, 2e-3f) << "the origin side moved";
    EXPECT_GT(q.target.y, 7.0f) << "5 high, lifted 2, pulled toward the camera above";
    EXPECT_NEAR(q.position.z, Cell(5, 1).z, 0.05f);
    EXPECT_NEAR(q.direction.x, std::atan2(q.position.x - q.target.x, q.position.z - q.target.z), 0.01f);
    catalog.Clear();
    Run(stage->handle.make_effect(2, Origin(Rect(5, 5, 2)), 0, t, 0.0));
    EXPECT_NEAR(catalog.requests[0].scale.x, 3.0f, 0.01f) << "times the origin's width in cells";
}

TEST_F(UnitEffectsTest, RaceHeightsRaiseTheOriginSide) {
    stage.reset();
    stage = std::make_unique<battletest::ActorStage>(kRows, std::map<uint32_t, std::string>{{77, "0.5"}});
    Effects(R"([{"id": 1, "effect": 101, "flags2": 16, "from_height": 2, "scale": 1}])");
    effect_targets_t t;
    t.points = {{5, 1}};
    EXPECT_EQ(make_effect_pairs(*effect_row(1), Origin(Rect(5, 5), 2), 0, t)[0].first.y, 30.0f);
    EXPECT_EQ(make_effect_pairs(*effect_row(1), Origin(Rect(5, 5), 9), 0, t)[0].first.y, 5.0f)
        << "no row for the race: btConfig 77";
}

TEST_F(UnitEffectsTest, PseudoIdsFlashOrFly) {
    Effects(R"([{"id": 1, "effect": 65536, "flags0": 16, "scale": 1, "param_a": -1.0, "param_b": 0.3},
                {"id": 2, "effect": 65536, "flags0": 16, "scale": 1, "param_a": 0.5, "param_b": 0.1},
                {"id": 3, "effect": 65537, "scale": 1, "param_a": 0.5, "param_b": 1},
                {"id": 4, "effect": 65538, "scale": 1, "param_a": 0.5, "param_b": 1}])");
    effect_targets_t t;
    t.points = {{1, 1}};
    Run(stage->handle.make_effect(1, Origin(Rect(5, 5)), 0, t, 0.0));
    Run(stage->handle.make_effect(2, Origin(Rect(5, 5)), 0, t, 0.0));
    std::vector<white_t*> flashes = KeptOf<white_t>();
    ASSERT_EQ(flashes.size(), 2u);
    EXPECT_EQ(flashes[0]->speed, ScreenFlashSlow);
    EXPECT_FLOAT_EQ(float(flashes[0]->fade_out), 0.3f);
    EXPECT_EQ(flashes[1]->speed, ScreenFlashInstant);
    Run(stage->handle.make_effect(3, Origin(Rect(5, 5)), 0, t, 0.0));
    Run(stage->handle.make_effect(4, Origin(Rect(5, 5)), 0, t, 0.0));
    ASSERT_EQ(KeptOf<fly_appearance_t>().size(), 1u);
    ASSERT_EQ(KeptOf<fly_temari_t>().size(), 1u);
    EXPECT_NEAR(KeptOf<fly_appearance_t>()[0]->to.x, Cell(5, 5).x, 0.01f) << "back toward the thrower";
    EXPECT_TRUE(catalog.calls.empty());
}

// ---- pop-ups ----

TEST_F(UnitEffectsTest, DamageNumbersPickTheirPictureBySign) {
    struct Case {
        double value;
        bool flag;
        const char* call;
    };
    const Case cases[] = {{-12.7, false, "efEffect::CPopup(P, 12, 1, 0)"},
                          {12.7, false, "efEffect::CPopup(P, 12, 0, 0)"},
                          {0.0, true, "efEffect::CPopup(P, 0, 1, 0)"},
                          {0.0, false, "efEffect::CPopup(P, 0, 0, 0)"},
                          {1e12, false, "efEffect::CPopup(P, 2.14748e+09, 0, 0)"},
                          {std::nan(""), true, "efEffect::CPopup(P, 0, 1, 0)"}};
    for (const Case& c : cases) {
        catalog.Clear();
        Run(stage->handle.popup_damage(Rect(2, 2), 9, c.value, c.flag));
        ASSERT_EQ(catalog.calls.size(), 1u) << c.value;
        EXPECT_EQ(catalog.calls[0], c.call) << c.value;
        EXPECT_EQ(catalog.requests[0].id,
                  c.value < 0 || (c.value == 0 && c.flag) || c.value != c.value ? 707 : 706);
        EXPECT_EQ(catalog.interfaceFlags[0], 1);
    }
}

TEST_F(UnitEffectsTest, PopUpsStandOnTheBodyAndTheMissSignHigher) {
    std::shared_ptr<actor_t> a = stage->Make(7, 1, {3, 4});
    const float body = a->body_height();
    Run(stage->handle.popup_damage(Rect(3, 4), 7, 5, false));
    Run(stage->handle.popup_damage_at({3.5f, 4}, 7, 5, false));
    Run(stage->handle.popup_miss(Rect(3, 4), 7, 2.0f));
    Run(stage->handle.popup_miss(Rect(3, 4), 8, 2.0f));
    Run(stage->handle.popup_level_up(Rect(3, 4), 7, true));
    Run(stage->handle.popup_level_up(Rect(3, 4), 7, false));
    ASSERT_EQ(catalog.requests.size(), 6u);
    EXPECT_EQ(catalog.requests[0].position, Cell(3, 4) + D3DXVECTOR3(0, body, 0));
    EXPECT_EQ(catalog.requests[1].position, Cell(3.5f, 4) + D3DXVECTOR3(0, body, 0));
    EXPECT_EQ(catalog.requests[2].position, Cell(3, 4) + D3DXVECTOR3(0, body + 2.0f, 0));
    EXPECT_EQ(catalog.requests[3].position, Cell(3, 4)) << "no actor: the grid's height, without the extra";
    EXPECT_EQ(catalog.calls[2], "efEffect::CPopup(P, 10)");
    EXPECT_EQ(catalog.calls[4], "efEffect::CPopup(P, 11)");
    EXPECT_EQ(sounds->played, std::vector<std::u16string>{u"se076"}) << "the level-up sound when asked";
}

} // namespace

} // namespace UnitEffects_test
