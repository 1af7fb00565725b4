// The second family of timeline parts: stage and screen, the acting unit's body, the warp of subjects, and
// the fades and scalings of selected units.
#include "battle/act/blow_part.h"
#include "battle/act/context_t.h"
#include "battle/act/body_parts.h"
#include "battle/act/stage_parts.h"
#include "battle/stratum/grid.h"
#include "qlib/qdlDeserialize.h"
#include "tests/battle/act/ActFixture.h"
#include "tests/support/battle/ActPlay.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>
#include <vector>

namespace body_parts_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;

using Parts2 = acttest::PartTest;

template <class Part> std::shared_ptr<Part> Make(uint32_t code) {
    const data::tagged_value_t none;
    part_args_t args(none, 0);
    return std::static_pointer_cast<Part>(Part::make(args, code));
}

TEST_F(Parts2, FadesAndScalingsWithoutOptionBitsTakeTheActorAndEverySubject) {
    action.subjects.reserve(3);
    AddSubject(5, {{4, 2}, {5, 3}});
    AddSubject(6, {{4, 3}, {5, 4}}).count_a = 2;
    AddSubject(7, {{4, 4}, {5, 5}}).count_b = 1;
    auto fade = Make<alpha_t>(18);
    fade->values[0] = 0.5;
    Run(*fade);
    EXPECT_EQ(Lines("alpha"), (std::vector<std::string>{"1, 0.5, 0, 0, 0", "5, 0.5, 0, 0, 0",
                                                        "6, 0.5, 0, 0, 0", "7, 0.5, 0, 0, 0"}));
    auto multi_only = Make<alpha_t>(0x400000 | 0x10000 | 18);
    Run(*multi_only);
    EXPECT_EQ(Lines("alpha"), (std::vector<std::string>{"5, 0, 0, 0, 0", "6, 0, 0, 0, 0"}));
    auto scale = Make<scale_t>(21);
    EXPECT_TRUE(scale->for_actor && scale->for_subjects && scale->for_some && scale->for_multi);
}

TEST_F(Parts2, AScalingReachesItsSizeAndComesBackWithinItsTotal) {
    auto scale = Make<scale_t>(0x200000 | 21);
    scale->target_scale = 1.5f;
    scale->total = 1.0;
    scale->lead_in = -0.25;
    scale->lead_out = -0.5;
    Run(*scale);
    EXPECT_EQ(Names(), (std::vector<std::string>{"scale_actor", "wait_time", "scale_actor"}));
    EXPECT_EQ(Lines("scale_actor"), (std::vector<std::string>{"1, 1.5, 0.25", "1, 1, 0.5"}));
    EXPECT_EQ(Lines("wait_time"), std::vector<std::string>{"0.5"});
}

TEST_F(Parts2, DarknessAndMusicAndTheCamera) {
    auto dark = Make<dark_t>(24);
    Run(*dark);
    EXPECT_EQ(Names(), (std::vector<std::string>{"show_dark", "wait_time", "show_dark"}));
    EXPECT_EQ(Lines("show_dark"), (std::vector<std::string>{"0.5, 0", "0, 0"}));
    EXPECT_EQ(Lines("wait_time"), std::vector<std::string>{"0"});

    for (auto [mode, cue] : {std::pair{1, "0"}, {2, "1"}, {3, ""}}) {
        resume_music_t music;
        music.mode = mode;
        Run(music);
        EXPECT_EQ(Lines("music_cue"), cue[0] ? std::vector<std::string>{cue} : std::vector<std::string>{});
    }

    action.subjects.reserve(3);
    AddSubject(5, {{4, 2}, {5, 3}});
    AddSubject(6, {{4, 3}, {5, 4}}).group = 1;
    AddSubject(7, {{4, 4}, {5, 5}}).group = 1;
    end_regard_t regard;
    Run(regard);
    EXPECT_EQ(Names(), (std::vector<std::string>{"end_regard", "set_camera_cell"}));
    EXPECT_EQ(Lines("set_camera_cell"), std::vector<std::string>{"6, (4 3 5 4), nan"});

    shake_t shake;
    Run(shake);
    EXPECT_EQ(Lines("shake"), std::vector<std::string>{"0.5, 0.5"});
    support_t support;
    pause_bogey_t bogey;
    Run(support);
    Run(bogey);
    EXPECT_TRUE(trace.entries.empty());
}

TEST_F(Parts2, ValetsFlashEachValet) {
    action.valet_ids = {8, 9};
    auto flash = Make<valets_flash_t>(19);
    EXPECT_TRUE(flash->is_valets_flash());
    Run(*flash);
    EXPECT_EQ(Lines("actor_effect"), (std::vector<std::string>{"11, 8", "11, 9"}));
}

class UserMove : public acttest::PartTest {
  protected:
    void SetUp() override { stratum::set_grid_size(12, 12); }
    void TearDown() override { stratum::clear_grid_size(); }
};

TEST_F(UserMove, StayingPutChangesNoTimes) {
    auto move = Make<user_move_t>(14);
    EXPECT_TRUE(move->holds_timing());
    const timing_t before = timing;
    move->prepare(context, action, 0.0, timing);
    EXPECT_EQ(timing.t8, before.t8);
    EXPECT_FALSE(timing.delay);
    move->offset = 0.2;
    timing.t0 = 0.3;
    Run(*move, 0.1); // min(t0 + 0.2, t8) - t
    EXPECT_EQ(Lines("move2"), std::vector<std::string>{"1, (2 2), -1, 0.4, false, 0"});
}

TEST_F(UserMove, TwoCellsDelayEveryLaterAnchorByASecond) {
    action.user.area = {{2, 2}, {3, 3}};
    action.user.area_now = {{2, 4}, {3, 5}};
    action.user.group = 1;
    action.others[9].id = 9;
    action.others[9].area_now = {{3, 4}, {4, 5}};
    timing.t0 = 0.2;
    auto move = Make<user_move_t>(14);
    EXPECT_DOUBLE_EQ(user_move_t::move_time(action), 1.0);
    move->prepare(context, action, 0.0, timing);
    EXPECT_DOUBLE_EQ(timing.t0, 1.2);
    EXPECT_DOUBLE_EQ(timing.t1, 1.4);
    EXPECT_DOUBLE_EQ(timing.t2, 1.7);
    EXPECT_DOUBLE_EQ(timing.t3, 1.8);
    EXPECT_DOUBLE_EQ(timing.t8, 2.0);
    EXPECT_DOUBLE_EQ(timing.t5, 0.2);
    EXPECT_DOUBLE_EQ(timing.t10, 1.0);
    ASSERT_TRUE(timing.delay);
    EXPECT_EQ(timing.delay->delay, 1.0);
    EXPECT_EQ(timing.delay->base, 1.0);
    EXPECT_STREQ(timing.delay->motion.c_str(), "READY");
    EXPECT_EQ(timing.delay->count, 3);
    Run(*move);
    EXPECT_EQ(Names(), (std::vector<std::string>{"regard", "move2", "move2", "end_regard", "set_camera_at"}));
    EXPECT_EQ(Lines("move2"),
              (std::vector<std::string>{"9, (3 4), -1, 1.2, false, 0", "1, (2 4), -1, 1.2, false, 0"}));
    // A second motion moves nobody, but the times still wait for the move.
    trace.entries.clear();
    move->run({lanes.main.start, lanes.side.start}, context, action, 0.0, timing, motion, true);
    EXPECT_TRUE(trace.entries.empty());
}

TEST_F(Parts2, TheLungeAimsAtTheInitialCentrePlusItsOffsets) {
    action.creation_area = {{1, 1}, {3, 3}};
    action.user.area_now = {{2, 2}, {3, 3}};
    auto lunge = Make<recipro_t>(20);
    lunge->target_mode = 1;
    lunge->offset_x = 0.25f;
    lunge->offset_y = std::numeric_limits<float>::quiet_NaN();
    lunge->time_a = 0.1;
    Run(*lunge);
    EXPECT_EQ(Lines("recipro"), std::vector<std::string>{"1, (2 2), (1.75 1.5), 0.1, 0, 0"});
    lunge->target_mode = 0;
    Run(*lunge);
    EXPECT_EQ(Lines("recipro"), std::vector<std::string>{"1, (2 2), (2.25 2), 0.1, 0, 0"});
}

TEST_F(Parts2, TheBodyTakesOffDropsInAndHops) {
    action.user.riders[4] = {{{1, 1}, {2, 2}}, {{3, 3}, {4, 4}}};
    action.creation_area = {{1, 2}, {2, 3}};
    action.user.area_now = {{3, 2}, {4, 3}};
    rise_t rise;
    Run(rise);
    EXPECT_EQ(Names(), (std::vector<std::string>{"place_actor", "play_singly", "launch"}));
    EXPECT_EQ(Lines("place_actor"), std::vector<std::string>{"4, (1 1)"});
    fall_t fall;
    Run(fall);
    EXPECT_EQ(Names(), (std::vector<std::string>{"place_actor", "place_actor_at", "subside", "wait_time",
                                                 "play_singly", "play_singly", "wait_time", "stepback",
                                                 "play_singly"}));
    EXPECT_EQ(Lines("place_actor_at"), std::vector<std::string>{"1, (1.5 2.5), 60"});
    EXPECT_EQ(Lines("stepback"), std::vector<std::string>{"1, (3.5 2.5), 2, 1, 0.5"});
    toss_t toss;
    Run(toss);
    EXPECT_EQ(Lines("toss"), std::vector<std::string>{"1, 1, 1, 1"});
    passive_anime_t held;
    Run(held);
    EXPECT_TRUE(trace.entries.empty());
    held.motion = 30;
    held.hold = 0.4;
    Run(held);
    EXPECT_EQ(Names(), (std::vector<std::string>{"motion", "wait_time", "callback"}));
}

TEST_F(Parts2, WarpedSubjectsDepartAndArrive) {
    subject_t& e = AddSubject(5, {{4, 2}, {5, 3}});
    e.area_now = {{7, 7}, {8, 8}};
    e.group = 1;
    Strike();
    warp_t departure;
    departure.mode = 1;
    Run(departure);
    EXPECT_EQ(Names(), (std::vector<std::string>{"place_actor", "play_singly", "launch"}));
    EXPECT_EQ(Lines("place_actor"), std::vector<std::string>{"5, (4 2)"});
    warp_t arrival;
    arrival.mode = 2;
    Run(arrival);
    EXPECT_EQ(Names(), (std::vector<std::string>{"end_regard", "set_camera_at_cell", "place_actor", "subside",
                                                 "wait_time", "play_singly", "play_singly"}));
    EXPECT_EQ(Lines("play_singly"),
              (std::vector<std::string>{"41, (7 7 8 8), 5, (7 7 8 8)", "40, (7 7 8 8), 5, (7 7 8 8)"}));
    warp_t other;
    other.mode = 3;
    Run(other);
    EXPECT_TRUE(trace.entries.empty());
}

TEST_F(Parts2, BlowsDelayTheAnchorsByEveryCrash) {
    action.user.direction = 2; // a straight push: the bump is 0.9 x 1 x 0.05
    auto blow = Make<blow_t>(16);
    blow->time_per_cell = 0.1;
    subject_t& e = AddSubject(5, {{4, 2}, {5, 3}});
    e.area_now = {{6, 2}, {7, 3}};
    timing_t t = timing;
    blow->prepare(context, action, 0.0, t);
    EXPECT_EQ(t.t3, timing.t3); // no partner: nothing added
    e.linked = std::make_unique<linked_t>();
    e.linked->immovable = true;
    t = timing;
    blow->prepare(context, action, 0.0, t);
    // The fixed bump factor is a float: 0.9f x 0.05.
    EXPECT_NEAR(t.t3 - timing.t3, 0.2 + 0.045 + 0.15, 1e-8);
    EXPECT_NEAR(t.t8 - timing.t8, 0.395, 1e-8);
    // Eight cells take two cells' time with the cube root; between unset cells a leg takes no time.
    blow->cube_root = true;
    EXPECT_DOUBLE_EQ(blow->leg_time({0, 0}, {8, 0}), 0.2);
    EXPECT_EQ(blow->leg_time({stratum::unset_coord, 0}, {8, 0}), 0.0);
}

TEST_F(Parts2, PileUpsStartAtTheirDelayWithACrashSound) {
    action.user.direction = 2;
    auto blow = Make<blow_t>(16);
    blow->time_per_cell = 0.1;
    subject_t& e = AddSubject(5, {{4, 2}, {5, 3}});
    e.area_now = {{6, 2}, {7, 3}};
    auto pile = std::make_shared<pileup_t>();
    pile->id = 6;
    pile->area = {{6, 2}, {7, 3}};
    pile->area_now = {{7, 2}, {8, 3}};
    e.next = pile;
    timing_t t = timing;
    blow->prepare(context, action, 0.0, t);
    // The subject reaches the pile-up at the end of its two-cell leg.
    EXPECT_DOUBLE_EQ(pile->contact_ratio, 1.0);
    EXPECT_DOUBLE_EQ(pile->contact_time, 0.2);
    EXPECT_DOUBLE_EQ(pile->start_delay, 0.2 + 0.15 - 0.2 * 0.05);
    EXPECT_DOUBLE_EQ(t.t3 - timing.t3, 0.35);
    Run(*blow);
    EXPECT_EQ(Lines("se_named"), std::vector<std::string>{"\"sb005\", 1"});
    EXPECT_EQ(Lines("move2").size(), 2u);
    EXPECT_EQ(Lines("waits_watch"), std::vector<std::string>{"[2]"});
    // A pile-up with no delay starts its leg at once, silently.
    pile->start_delay = DBL_EPSILON;
    Run(*blow);
    EXPECT_TRUE(Lines("se_named").empty());
    EXPECT_EQ(Lines("move2").size(), 2u);
}

TEST_F(Parts2, ABlowIntoAWallBumpsAndShownUnitsStayShown) {
    action.user.direction = 2;
    auto blow = Make<blow_t>(16);
    blow->time_per_cell = 0.1;
    blow->turn_first = true;
    subject_t& e = AddSubject(5, {{4, 2}, {5, 3}});
    e.facing = 6;
    e.state_a = true;
    e.linked = std::make_unique<linked_t>();
    e.linked->immovable = true;
    Run(*blow);
    // The bump is made first and chained after the turn.
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"show_actor", "step_actor", "turn", "wait_time", "callback"}));
    const auto turn = trace.Named("turn")[0]->command.lock();
    ASSERT_EQ(turn->successors.size(), 1u);
    EXPECT_EQ(turn->successors[0], trace.Named("step_actor")[0]->command.lock());
    EXPECT_EQ(Lines("step_actor"),
              std::vector<std::string>{"5, (4 2), 2, 2, 0.0449999988, 0.194999999, 0.1, 0.899999976"});
    // Without a partner and without a move the subject only turns.
    e.linked.reset();
    e.state_a = false;
    Run(*blow);
    EXPECT_EQ(Names(), std::vector<std::string>{"turn"});
}

} // namespace

namespace {

// A skill that moves the actor a cell and knocks a target back into a chain of two pile-ups, on a stage with
// actors: the trace records when each command starts.
TEST(BlowTrace, AKnockBackTraceMatchesItsGolden) {
    battletest::TraceRecorder trace;
    battletest::ActorStage stage(R"([{"race": 1, "kind": 88, "sprite_no": 1, "scale": 1.0, "width": 1,
        "height": 1, "hover": 0.5}])");
    stratum::set_grid_size(12, 12);
    for (int32_t unit = 1; unit <= 4; ++unit)
        stage.Make(unit, 1, {unit + 1, 2});
    motion_table_t table;
    const std::string bytes = testsupport::tagged_from_json(
        R"({"587202566": {"0": ["SKILL0", [256, 0.0], [14, 1, 0.0, 0.0, false], [1024, 0.0], [16, 0.12, true],
            [22], [4096, 0.25], [128]]}})");
    ASSERT_TRUE(read_motion_table(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), table));
    const motion_t& motion = table.begin()->second;

    action_t action;
    action.user.id = 1;
    action.user.group = 1;
    action.user.area = {{2, 2}, {3, 3}};
    action.user.area_now = {{2, 3}, {3, 4}};
    action.user.direction = 2;
    subject_t target;
    target.id = 2;
    target.group = 1;
    target.area = {{3, 2}, {4, 3}};
    target.area_now = {{5, 2}, {6, 3}};
    target.facing = 6;
    target.state_a = true;
    auto first = std::make_shared<pileup_t>();
    first->id = 3;
    first->area = {{4, 2}, {5, 3}};
    first->area_now = {{6, 2}, {7, 3}};
    first->facing = 6;
    auto second = std::make_shared<pileup_t>();
    second->id = 4;
    second->area = {{5, 2}, {6, 3}};
    second->area_now = {{6, 2}, {7, 3}};
    second->facing = 6;
    second->linked = std::make_unique<linked_t>();
    second->linked->immovable = true;
    first->next = second;
    target.next = first;
    action.subjects.push_back(std::move(target));
    action.struck_subjects.push_back(&action.subjects[0]);
    battletest::PlayMotion(stage, motion, action);
    trace.Poll(0.0);
    double t = 0.0;
    for (int i = 0; i < 60; ++i) {
        stage.Step(0.05);
        t += 0.05;
        trace.Poll(t);
    }
    stratum::clear_grid_size();
    floortest::ExpectGoldenText("act_blow_trace.txt", trace.Text());
}

} // namespace

} // namespace body_parts_test
