// The sound, voice, mark, singly, effect and preload parts.
#include "battle/act/context_t.h"
#include "battle/act/mark_parts.h"
#include "battle/act/moves.h"
#include "battle/interface/interface_t.h"
#include "qlib/qdlDeserialize.h"
#include "tests/battle/act/ActFixture.h"
#include "tests/support/battle/ActPlay.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace mark_parts_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;

using Marks = acttest::PartTest;

std::unique_ptr<hitmark_t> Hitmark(int32_t id, bool at_user = false) {
    auto h = std::make_unique<hitmark_t>();
    h->singly_id = id;
    h->at_user = at_user;
    return h;
}

TEST_F(Marks, HitMarksPickTheirIdByHowHardTheyHit) {
    action.subjects.reserve(2);
    AddSubject(5, {{4, 2}, {5, 3}});
    Strike();
    struct Case {
        int32_t count_a;
        bool mark_a;
        const char* id;
    };
    for (const Case& c :
         {Case{3, false, "50"}, Case{1, true, "51"}, Case{4, true, "51"}, Case{1, false, "52"}}) {
        action.subjects[0].count_a = c.count_a;
        action.subjects[0].mark_a = c.mark_a;
        auto mark = Hitmark(52);
        Run(*mark);
        EXPECT_EQ(Lines("play_singly"),
                  std::vector<std::string>{std::string(c.id) + ", (2 2 3 3), 5, (4 2 5 3)"});
    }
    // Two struck: split by strength only.
    AddSubject(6, {{4, 3}, {5, 4}});
    Strike();
    action.subjects[0].count_a = 1;
    action.subjects[1].count_a = 4;
    auto mark = Hitmark(52);
    Run(*mark);
    EXPECT_EQ(Lines("play_effect"),
              (std::vector<std::string>{"52, (2 2 3 3), 5, (4 2 5 3)", "50, (2 2 3 3), 6, (4 3 5 4)"}));
    action.subjects[1].count_a = 1;
    action.subjects[0].mark_a = action.subjects[1].mark_a = true;
    Run(*mark);
    EXPECT_EQ(Lines("play_effect"), std::vector<std::string>{"52, (2 2 3 3), 5, (4 2 5 3), 6, (4 3 5 4)"});
}

TEST_F(Marks, MarksAtTheUserAndWithoutStruckSubjects) {
    action.user.area_now = {{2, 3}, {3, 4}};
    AddSubject(5, {{4, 2}, {5, 3}});
    Strike();
    auto at_user = Hitmark(7, true);
    Run(*at_user);
    EXPECT_EQ(Lines("play_effect"), std::vector<std::string>{"7, (2 2 3 3), 5, (2 3 3 4)"});
    action.struck_subjects.clear();
    auto plain = Hitmark(7);
    Run(*plain);
    EXPECT_EQ(Lines("play_effect"), std::vector<std::string>{"7, (2 2 3 3)"});
    auto heavy = Hitmark(52);
    Run(*heavy);
    EXPECT_TRUE(trace.entries.empty());
    auto none = Hitmark(0);
    Strike();
    Run(*none);
    EXPECT_TRUE(trace.entries.empty());
}

TEST_F(Marks, AHeavySoundFallsBackToItsOwnSound) {
    AddSubject(5, {{4, 2}, {5, 3}}).count_a = 2;
    Strike();
    se_t sound;
    sound.name = "sb010";
    sound.volume = 0.5f;
    sound.heavy_sound = true;
    Run(sound);
    EXPECT_EQ(Lines("se_named"), std::vector<std::string>{"\"sb010\", 0.5"});
    action.subjects[0].count_a = 3;
    Run(sound);
    EXPECT_EQ(Lines("se"), std::vector<std::string>{"\"ef073\", 1"});
    action.user.group = 1;
    Run(sound);
    EXPECT_EQ(Lines("se"), std::vector<std::string>{"\"sb022\", 1"});
}

TEST_F(Marks, VoicesSpeakUnlessMutedOrOfType2) {
    action.user.row_id = 9;
    AddSubject(5, {{4, 2}, {5, 3}}).row_id = 4;
    struct Case {
        int32_t speaker_type;
        int32_t user_type;
        bool user_mark;
        bool subject_mark;
        const char* spoken;
    };
    const Case cases[] = {
        {0, 9, false, false, "9, 3"},  {0, 9, true, false, nullptr}, {2, 9, false, false, nullptr},
        {0, 2, false, false, nullptr}, {4, 9, false, false, "4, 3"}, {4, 9, false, true, nullptr},
        {6, 9, false, true, "6, 3"},
    };
    for (const Case& c : cases) {
        action.user.row_id = c.user_type;
        action.user.has_mark = c.user_mark;
        action.subjects[0].has_mark = c.subject_mark;
        voice_t voice;
        voice.speech = 3;
        voice.speaker_type = c.speaker_type;
        Run(voice);
        EXPECT_EQ(Lines("speak"), c.spoken ? std::vector<std::string>{c.spoken} : std::vector<std::string>{})
            << c.speaker_type << " " << c.user_type;
    }
}

TEST_F(Marks, SinglyAndPreloadParts) {
    singly_t singly;
    Run(singly);
    EXPECT_TRUE(trace.entries.empty());
    singly.singly_id = 25;
    Run(singly);
    EXPECT_EQ(Lines("play_singly"), std::vector<std::string>{"25, (2 2 3 3), 1, (2 2 3 3)"});
    preload_t preload;
    Run(preload);
    EXPECT_TRUE(trace.entries.empty());
    action.preload_list = std::make_unique<std::vector<int32_t>>(std::vector<int32_t>{3, 1});
    Run(preload);
    EXPECT_EQ(Lines("preload_request"), std::vector<std::string>{"3, 1"});
    EXPECT_TRUE(action.preload_list->empty());
    Run(preload);
    EXPECT_EQ(Lines("preload_request"), std::vector<std::string>{""});
}

TEST_F(Marks, EffectsAimFromTheirSourcesAtTheStruckCentres) {
    action.creation_area = {{0, 0}, {1, 1}};
    AddSubject(5, {{4, 2}, {5, 3}}).group = 2;
    AddSubject(6, {{4, 4}, {6, 6}});
    action.struck_subjects = {&action.subjects[1]};
    struct Case {
        int32_t skill;
        bool from_copy;
        const char* arguments;
    };
    const Case cases[] = {
        {0x220000F1, false, "40, (2 2 3 3), 0, 0, 2, (2 2), [1], [0], none"},
        {0, true, "40, (2 2 3 3), 0, 0, 2, (0 0), [1], [0], none"},
        {0x220000F3, false, "40, (2 2 3 3), 0, 0, 2, (4 2), (4.5 4.5), [1], [0], none"},
        {0x220000F4, false, "40, (2 2 3 3), 0, 0, 2, (4.5 4.5), [1], [0], none"},
        {0x220000F8, false, "40, (2 2 3 3), 0, 0, 2, [1], [0], none"},
        {0x220000F5, false, "40, (2 2 3 3), 0, 0, 2, [1], [0], none"}, // no range cells without a battle
    };
    for (const Case& c : cases) {
        effect_t effect;
        effect.effect_id = 40;
        effect.skill_id = c.skill;
        effect.from_copy = c.from_copy;
        Run(effect);
        EXPECT_EQ(Lines("effect_command"), std::vector<std::string>{c.arguments}) << std::hex << c.skill;
    }
    // A thrown unit that leaves shows nothing.
    action.throw_info = std::make_shared<throw_info_t>();
    action.throw_info->landing_mode = 0;
    effect_t effect;
    Run(effect);
    EXPECT_TRUE(trace.entries.empty());
}

TEST_F(Marks, AnEffectAtTheStartKeepsItsSecondTime) {
    // Without an effect row the times are 0: (b < 0 ? 1 : 0) + t is 0 only at the start.
    effect_t effect;
    timing_t at_start = timing;
    effect.prepare(context, action, 0.0, at_start);
    EXPECT_EQ(at_start.t1, 0.0);
    EXPECT_EQ(at_start.t2, 0.5);
    EXPECT_EQ(at_start.t3, 0.8);
    timing_t later = timing;
    effect.prepare(context, action, 0.9, later);
    EXPECT_EQ(later.t1, 0.9);
    EXPECT_EQ(later.t2, -0.0);
    EXPECT_EQ(later.t3, 0.9);
    EXPECT_EQ(later.t8, 1.0);
    effect.drives_timing = false;
    EXPECT_FALSE(effect.holds_timing());
    timing_t untouched = timing;
    effect.prepare(context, action, 0.0, untouched);
    EXPECT_EQ(untouched.t2, 0.7);
}

TEST(MarkPartMakers, EntriesGiveTheirArgumentsAndOptionBits) {
    const std::string bytes =
        testsupport::tagged_from_json(R"([["sb001", 0.5, true], [9, 3], [40, 570425350, false]])");
    const uint8_t* cursor = reinterpret_cast<const uint8_t*>(bytes.data());
    data::tagged_document_t doc = data::deserialize(cursor, cursor + bytes.size(), false);
    const data::tagged_value_t root = doc.root();
    part_args_t se_args(root.at(0), 0), voice_args(root.at(1), 0), effect_args(root.at(2), 0),
        mark_args(root.at(1), 1);
    auto se = std::static_pointer_cast<se_t>(se_t::make(se_args, 3));
    EXPECT_STREQ(se->name.c_str(), "sb001");
    EXPECT_EQ(se->volume, 0.5f);
    EXPECT_TRUE(se->heavy_sound);
    auto voice = std::static_pointer_cast<voice_t>(voice_t::make(voice_args, 15));
    EXPECT_EQ(voice->speech, 9);
    EXPECT_EQ(voice->speaker_type, 3);
    auto effect = std::static_pointer_cast<effect_t>(effect_t::make(effect_args, 0x1040005));
    EXPECT_EQ(effect->effect_id, 40);
    EXPECT_EQ(effect->skill_id, 570425350);
    EXPECT_FALSE(effect->drives_timing);
    EXPECT_TRUE(effect->from_copy);
    EXPECT_TRUE(effect->follow_locater);
    auto mark = std::static_pointer_cast<hitmark_t>(hitmark_t::make(mark_args, 0x200004));
    EXPECT_EQ(mark->singly_id, 3);
    EXPECT_TRUE(mark->at_user);
}

} // namespace

namespace {

// An attack motion read from the table's form, prepared and run for an actor and two targets on a stage with
// actors: the trace records when each command starts.
TEST(PartsTrace, AnAttackTraceMatchesItsGolden) {
    last_lead_diagonal = 0;
    battletest::TraceRecorder trace;
    battletest::ActorStage stage(R"([{"race": 1, "kind": 88, "sprite_no": 1, "scale": 1.0, "width": 1,
        "height": 1, "hover": 0.5}])");
    for (int32_t unit = 1; unit <= 3; ++unit)
        stage.Make(unit, 1, {unit + 1, 2});
    motion_table_t table;
    const std::string bytes = testsupport::tagged_from_json(
        R"({"587202561": {"0": ["ATTACK0", [512, 0.0], [15, 1], [17, 25], [1024, 0.0], [1, 0.5],
            [4194305, 0.3, 0.4, 0.1, 0.2, 0.1, 3], [2, 3, 0], [3, "sb024", 1.0, true], [4, 52],
            [65540, 7], [5, 12, 0, false], [4096, 0.25], [128]]}})");
    ASSERT_TRUE(read_motion_table(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), table));
    const motion_t& motion = table.begin()->second;

    action_t action;
    action.user.id = 1;
    action.user.row_id = 7;
    action.user.area = action.user.area_now = {{2, 2}, {3, 3}};
    action.user.direction = 2;
    action.subjects.reserve(2);
    for (int32_t unit = 2; unit <= 3; ++unit) {
        subject_t s;
        s.id = unit;
        s.area = s.area_now = {{unit + 1, 2}, {unit + 2, 3}};
        s.facing = 6;
        s.count_a = unit == 3 ? 3 : 1;
        s.hold_time = unit == 3 ? 0.2 : std::numeric_limits<double>::quiet_NaN();
        action.subjects.push_back(std::move(s));
    }
    for (subject_t& s : action.subjects)
        action.struck_subjects.push_back(&s);
    battletest::PlayMotion(stage, motion, action);
    trace.Poll(0.0);
    double t = 0.0;
    for (int i = 0; i < 40; ++i) {
        stage.Step(0.05);
        t += 0.05;
        trace.Poll(t);
    }
    floortest::ExpectGoldenText("act_attack_trace.txt", trace.Text());
}

} // namespace

} // namespace mark_parts_test
