// The action builder: warp serials, the start and the lanes, the target and result lists, the opening
// camera, the turn and the announcement; the motion, its timing record and the thrown object's flight;
// the results with their log lines and deaths, and the holds that close an action.
#include "app/Settings.h"
#include "app/SoundCache.h"
#include "battle/act/action_builder.h"
#include "battle/act/commands.h"
#include "battle/act/context_t.h"
#include "battle/interface/actor/warp.h"
#include "battle/interface/interface_t.h"
#include "data/BattleTextSource.h"
#include "data/MasterTables.h"
#include "tests/battle/act/StateFixture.h"
#include "qlib/btConfig.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/ConfigStore.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

namespace action_builder_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;
using Strings = std::vector<std::string>;

constexpr UNIT_ID kActor = 1;

class ActionBuilder : public acttest::ActTest {
  protected:
    ActionBuilder() : context(&stage.handle) {
        stage.files.set(u"btMotion", testsupport::tagged_from_json(R"({"587202563": {"0": ["THROW"]}})"));
        free_motion_table();
        // A warp-less build first: the warp serial starts from 0.
        action_t reset;
        build_t b(reset, context);
        build_setup(b);
        trace.entries.clear();
        action.user.id = kActor;
        action.user.row_id = 0x100001;
        action.user.area = action.user.area_now = {{2, 2}, {3, 3}};
        action.user.direction = 2;
        action.motion_id = 0x23000001;
        row.fill(0);
        g_settings.btlSkipEnable = 0;
    }
    void TearDown() override {
        free_motion_table();
        g_settings.btlSkipEnable = 0;
    }
    subject_t& AddSubject(UNIT_ID id, stratum::grid_rect area, uint32_t group = 0, int32_t count_a = 2) {
        subject_t s;
        s.id = id;
        s.row_id = 0x100100 + id;
        s.area = s.area_now = area;
        s.group = group;
        s.count_a = count_a;
        action.subjects.push_back(std::move(s));
        return action.subjects.back();
    }
    void Build() {
        trace.entries.clear();
        build_action_orders(action, context);
    }
    Strings Calls(const std::vector<std::string>& names) const {
        Strings out;
        for (const auto& e : trace.entries)
            if (std::find(names.begin(), names.end(), e.name) != names.end())
                out.push_back(e.name + "(" + e.arguments + ")");
        return out;
    }
    double Started(const std::string& name, size_t i = 0) const {
        const auto found = trace.Named(name);
        return i < found.size() ? found[i]->started : -1.0;
    }

    context_t context;
    action_t action;
    std::array<uint8_t, 76> row{};
};

TEST_F(ActionBuilder, WarpSerialsCountUpAndAnActionWithoutOneResetsThem) {
    std::vector<int32_t> serials;
    for (bool warp : {true, true, true, false, true}) {
        action_t a;
        if (warp)
            a.warp = std::make_shared<Interface::warp_t>();
        build_t b(a, context);
        build_setup(b);
        if (warp)
            serials.push_back(a.warp->serial);
    }
    EXPECT_EQ(serials, (std::vector<int32_t>{0, 1, 2, 0}));
}

TEST_F(ActionBuilder, APartyActorAimsAtItsAreaAtOnce) {
    action.user.group = 1;
    context.regard_pending = true;
    Build();
    EXPECT_EQ(Calls({"end_regard", "set_camera_cell"}),
              (Strings{"end_regard()", "set_camera_cell(1, (2 2 3 3), nan)"}));
    EXPECT_FALSE(context.regard_pending);
    for (const auto* w : trace.Named("wait_time"))
        EXPECT_NE(w->arguments, "0.3");
}

TEST_F(ActionBuilder, AnEnemyFlushesAPendingRegardAndWaits) {
    context.regard_pending = true;
    context.regard_unit = 7;
    context.regard_area = {{5, 5}, {6, 6}};
    Build();
    EXPECT_EQ(Calls({"end_regard", "set_camera_cell"}),
              (Strings{"end_regard()", "set_camera_cell(7, (5 5 6 6), nan)"}));
    EXPECT_FALSE(context.regard_pending);
    int waits = 0;
    for (const auto* w : trace.Named("wait_time"))
        waits += w->arguments == "0.3";
    EXPECT_EQ(waits, 2) << "both lanes wait";
}

TEST_F(ActionBuilder, TargetListsAndResults) {
    action.subjects.reserve(4);
    subject_t& hit = AddSubject(10, {{4, 2}, {5, 3}});
    subject_t& marked = AddSubject(11, {{5, 2}, {6, 3}});
    marked.mark_b = true;
    subject_t& second = AddSubject(12, {{6, 2}, {7, 3}}, 0, 2);
    second.mark_b = true;
    second.count_b = 1;
    // 13 is defeated by being knocked into 10, which falls too.
    subject_t& pushed = AddSubject(13, {{7, 2}, {8, 3}});
    pushed.fate = 1;
    pushed.linked = std::make_unique<linked_t>();
    pushed.linked->id = 10;
    pushed.linked->fate = 1;
    hit.fate = 1;
    build_t b(action, context);
    build_setup(b);
    ASSERT_EQ(action.struck_subjects.size(), 2u);
    EXPECT_EQ(action.struck_subjects[0]->id, 10);
    EXPECT_EQ(action.struck_subjects[1]->id, 13);
    ASSERT_EQ(action.second_subjects.size(), 1u);
    EXPECT_EQ(action.second_subjects[0]->id, 12);
    ASSERT_EQ(action.results.size(), 2u) << "10 is listed once";
    EXPECT_EQ(action.results[0].id, 10);
    EXPECT_TRUE(action.results[0].chained) << "its fate hangs on 13's blow";
    EXPECT_EQ(action.results[0].unit, &action.subjects[0]);
    EXPECT_EQ(action.results[1].id, 13);
    EXPECT_TRUE(action.results[1].chained);
}

TEST_F(ActionBuilder, AnnouncementsByTheSkillsBits) {
    action.user.group = 1;
    struct Case {
        uint8_t byte55;
        int32_t singly; // 0: none
    };
    for (const Case c : {Case{0x03, 0}, Case{0x07, 10}, Case{0x01, 11}, Case{0x00, 0}}) {
        context_t fresh(&stage.handle);
        action_t a;
        a.user = action.user;
        a.skill_row[0x55] = c.byte55;
        trace.entries.clear();
        build_action_orders(a, fresh);
        const auto singly = trace.Named("play_singly");
        int quarter_waits = 0;
        for (const auto* w : trace.Named("wait_time"))
            quarter_waits += w->arguments == "0.75";
        if (c.singly == 0) {
            EXPECT_TRUE(singly.empty()) << int(c.byte55);
            EXPECT_EQ(quarter_waits, 0);
        } else {
            ASSERT_EQ(singly.size(), 1u) << int(c.byte55);
            EXPECT_EQ(singly[0]->arguments, std::to_string(c.singly) + ", (2 2 3 3), 1, (2 2 3 3)");
            EXPECT_EQ(quarter_waits, 2);
        }
    }
}

TEST_F(ActionBuilder, ASphereShotOverOneUnitAimsAtItsPoint) {
    action.skill_row[0x52] = 0x04; // camera work for this enemy
    action.skill_row[0x56] = 0x02;
    action.skill_row[0x57] = 0x20;
    Build();
    EXPECT_EQ(Calls({"set_camera_at"}), (Strings{"set_camera_at(1, (2 2), 0)"}));
    EXPECT_TRUE(context.regard_pending);
}

TEST_F(ActionBuilder, TheReturnShotFramesTheActionBySphereOrRectangleOrOnlyEndsTheRegard) {
    const stratum::grid_rect unset{{stratum::unset_coord, 2}, {stratum::unset_coord + 1, 3}};
    struct Case {
        uint8_t byte57;
        bool camera_work;
        stratum::grid_rect subject;
        Strings shots;
    };
    const Case cases[] = {
        {0x20, true, {{6, 2}, {7, 3}}, {"end_regard()", "set_camera_at(0, (4 2), 0)"}},
        {0x20, true, unset, {"end_regard()", "set_camera_cell(0, (2 2 3 3), nan)"}}, // no sphere
        {0x00, true, {{6, 2}, {7, 3}}, {"end_regard()", "set_camera_cell(0, (2 2 3 3), nan)"}},
        {0x20, false, {{6, 2}, {7, 3}}, {"end_regard()", "wait_time(0)"}},
    };
    for (const Case& c : cases) {
        context_t fresh(&stage.handle);
        action_t a;
        a.user = action.user;
        a.creation_area = {{2, 2}, {3, 3}};
        a.camera_work = c.camera_work;
        a.skill_row[0x52] = 0x04; // camera work for this enemy
        a.skill_row[0x56] = 0x04; // the return shot
        a.skill_row[0x57] = c.byte57;
        subject_t s;
        s.id = 10;
        s.area = s.area_now = c.subject;
        a.subjects.push_back(std::move(s));
        build_t b(a, fresh);
        build_setup(b);
        trace.entries.clear();
        build_motion(b);
        // The lane's own time nodes are waits too: the shot is the end of the regard and what follows it.
        const Strings calls = Calls({"end_regard", "set_camera_at", "set_camera_cell", "wait_time"});
        const auto ended = std::find(calls.begin(), calls.end(), "end_regard()");
        const Strings shots(ended, calls.end() - ended >= 2 ? ended + 2 : calls.end());
        EXPECT_EQ(shots, c.shots) << int(c.byte57) << " " << c.camera_work;
        EXPECT_TRUE(fresh.regard_pending) << "the owed regard turns the camera back afterwards";
        EXPECT_FALSE(b.camera_free);
    }
}

TEST_F(ActionBuilder, ExtraAreasFlashAtTheHitWithTheirSound) {
    action.extra_areas = {{5, {{4, 2}, {5, 3}}}, {9, {{6, 6}, {7, 7}}}};
    Build();
    EXPECT_EQ(Calls({"play_effect", "se"}),
              (Strings{"play_effect(80, (2 2 3 3), 5, (4 2 5 3), 9, (6 6 7 7))", "se(\"ef228\", 1)"}));
}

TEST_F(ActionBuilder, TheDemoSkillIsAnnouncedAndFramedByItsRowsBits) {
    const auto demo = [](const std::string& name) {
        const char* root = std::getenv("VELMORRA_TEST_SOURCE");
        std::ifstream in(std::string(root ? root : ".") + "/demo/tables/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    stage.files.set(u"btMotion", testsupport::tagged_from_json(demo("btMotion.json")));
    free_motion_table();
    stage.files.set(u"btSkill", battletest::BenchTable("skill", demo("btSkill.json")));
    if (info::any_table_t* table = info::find_master_table(u"btSkill"))
        table->invalidate();
    const std::optional<info::skillinf_t> skill = info::skill_row(0x22000006);
    ASSERT_TRUE(skill);
    std::copy_n(skill->data(), action.skill_row.size(), action.skill_row.begin());
    action.motion_id = 0x23000006;
    action.user.group = 0x100; // an enemy's skill: the row's camera bits count
    AddSubject(10, {{4, 2}, {5, 3}});
    AddSubject(11, {{5, 2}, {6, 3}});
    Build();
    EXPECT_EQ(Calls({"play_singly"}).front(), "play_singly(11, (2 2 3 3), 1, (2 2 3 3))") << "announced";
    EXPECT_EQ(Calls({"play_motion"}).front().substr(0, 23), "play_motion(1, \"SKILL0\"");
    // The opening shot and the return shot over the action.
    EXPECT_EQ(Calls({"set_camera_cell", "set_camera_at"}).size(), 2u);
    EXPECT_TRUE(context.regard_pending);
    if (info::any_table_t* table = info::find_master_table(u"btSkill"))
        table->invalidate();
}

TEST_F(ActionBuilder, AMissingMotionPlaysTheFirstAttackWithTheBattleCry) {
    for (uint8_t bits : {uint8_t(0), uint8_t(0x10)}) {
        context_t fresh(&stage.handle);
        action.skill_row[0x54] = bits;
        trace.entries.clear();
        build_action_orders(action, fresh);
        EXPECT_EQ(Calls({"play_motion"}), (Strings{std::string("play_motion(1, \"ATTACK0\", ") +
                                                   (bits ? "4" : "3") + ", false, 0, none)"}));
        EXPECT_EQ(Calls({"speak"}), (Strings{"speak(1048577, 5)"}));
        EXPECT_EQ(action.presentation_serial, 0) << "no motion row, no serial";
    }
}

TEST_F(ActionBuilder, AZeroTimingPutsTheHitJustAfterItsStart) {
    build_t b(action, context);
    build_setup(b);
    build_motion(b);
    EXPECT_EQ(b.timing.t1, 0.0);
    EXPECT_EQ(b.timing.t2, std::nextafter(0.0, std::numeric_limits<double>::max()));
    EXPECT_EQ(b.timing.t6, b.timing.t2);
    EXPECT_EQ(b.timing.t7, b.timing.t2);
}

TEST_F(ActionBuilder, AThrownObjectFliesByItsDistance) {
    struct Case {
        float distance, factor;
        double flight;
    };
    for (const Case c : {Case{1.0f, 3.0f, 0.17}, Case{0.5f, 1.0f, 0.17}, Case{9.0f, 1.0f, 4.17}}) {
        action_t a;
        a.user = action.user;
        a.throw_info = std::make_shared<throw_info_t>();
        a.throw_info->distance = c.distance;
        a.throw_info->flight_factor = c.factor;
        build_t b(a, context);
        build_setup(b);
        build_motion(b);
        EXPECT_NEAR(b.timing.t10, c.flight, 1e-12) << c.distance;
        for (double anchor : {b.timing.t0, b.timing.t1, b.timing.t2, b.timing.t6})
            EXPECT_NEAR(anchor, c.flight, 1e-12);
        // The end of the hit window counts from the release.
        EXPECT_EQ(b.timing.t5, 0.0);
        EXPECT_EQ(b.timing.t7, b.timing.t5 + (b.timing.t2 - b.timing.t1));
        EXPECT_GT(b.timing.t2, b.timing.t1);
        EXPECT_GE(b.timing.t8, b.timing.t3);
        EXPECT_STREQ(b.motion_name.c_str(), "THROW");
        EXPECT_NE(a.presentation_serial, 0);
    }
}

TEST_F(ActionBuilder, TheStillThrowHasNoTimingNoTurnAndItsSound) {
    action.motion_id = 0x23000005;
    Build();
    EXPECT_TRUE(trace.Named("turn").empty());
    EXPECT_EQ(Calls({"se"}), (Strings{"se(\"ef014\", 1)"}));
    EXPECT_EQ(Calls({"play_motion"}), (Strings{"play_motion(1, \"ATTACK0\", 3, false, 0, none)"}));
}

TEST_F(ActionBuilder, TheFailureVoiceOnlyWhenEverySubjectMissed) {
    row[0x46] = 0x20;
    action.user.row = row.data();
    struct Case {
        std::vector<int32_t> counts; // count_a of each subject
        bool voice;
    };
    for (const Case& c : {Case{{}, false}, Case{{1}, true}, Case{{1, 1}, true}}) {
        context_t fresh(&stage.handle);
        action.subjects.clear();
        for (size_t i = 0; i < c.counts.size(); ++i)
            AddSubject(int32_t(10 + i), {{4, 2}, {5, 3}}, 0, c.counts[i]);
        trace.entries.clear();
        build_action_orders(action, fresh);
        EXPECT_EQ(Calls({"speak_voices"}), c.voice ? Strings{"speak_voices(1, 16, 3)"} : Strings{})
            << c.counts.size();
        EXPECT_EQ(Calls({"popup_miss"}).size(), c.counts.size()) << "each missed subject shows its miss";
    }
}

// A text source with the defeat line and the sound name.
class texts_t : public data::battle_text_source_t {
  public:
    std::optional<std::u16string> text(int32_t group, int32_t id) override {
        if (group == 0 && id == 0x13A)
            return u"se777";
        return std::nullopt;
    }
    std::u16string expand(int32_t id, uint32_t) override {
        return id == 0x69 ? u"<unit> falls" : id == 107 ? u"<unit> fell" : u"";
    }
    void put_unit_coloured(std::u16string& text, int32_t race, const char16_t* colour) override {
        const size_t at = text.find(u"<unit>");
        if (at != std::u16string::npos)
            text.replace(at, 6,
                         colour + std::u16string(u"#") + std::u16string(1, char16_t(u'0' + race % 10)));
    }
};

class ActionResults : public ActionBuilder {
  protected:
    ActionResults() { data::set_battle_texts(&texts); }
    ~ActionResults() override { data::set_battle_texts(nullptr); }
    // Sets the timing record by hand after the set-up, then builds the results.
    void Close(double t2, double t3, double t6, double t7, double t8) {
        build_t b(action, context);
        build_setup(b);
        b.motion_name = "ATTACK0";
        b.timing.t1 = 0.2;
        b.timing.t2 = t2;
        b.timing.t3 = t3;
        b.timing.t6 = t6;
        b.timing.t7 = t7;
        b.timing.t8 = t8;
        trace.entries.clear();
        build_results(b);
    }
    texts_t texts;
};

TEST_F(ActionResults, NoResultsNoLinesAndNoDeaths) {
    Close(0.5, 0.8, 0.6, 0.5, 1.0);
    EXPECT_TRUE(trace.Named("log").empty());
    EXPECT_TRUE(trace.Named("motion").empty());
    EXPECT_EQ(trace.Named("unit_wait").size(), 1u) << "the closing holds still run";
}

TEST_F(ActionResults, PartyDefeatsLogAndFallOneAfterTheOther) {
    AddSubject(10, {{4, 2}, {5, 3}}, 1).fate = 1;
    AddSubject(11, {{5, 2}, {6, 3}}, 1).fate = 1;
    Close(0.5, 0.8, 0.6, 0.5, 1.0);
    EXPECT_EQ(Calls({"log"}), (Strings{"log(0, \"[80ffff]#2 falls\")", "log(0, \"[80ffff]#3 falls\")"}));
    const auto logs = trace.Named("log");
    EXPECT_EQ(logs[0]->command.lock()->successors.at(0), logs[1]->command.lock())
        << "the second after the first";
    EXPECT_EQ(Calls({"motion", "make_actor_callback"}),
              (Strings{"motion(10, 7, token, none, false)", "make_actor_callback(10, token)",
                       "motion(11, 7, token, none, false)", "make_actor_callback(11, token)"}));
    EXPECT_EQ(trace.Named("make_actor_callback")[0]->command.lock()->successors.at(0),
              trace.Named("motion")[1]->command.lock());
    StepFor(1.5);
    EXPECT_NEAR(Started("log"), 0.6 + 0.05, 0.051);
    EXPECT_NEAR(Started("motion"), 1.0 + 0.05, 0.051);
}

TEST_F(ActionResults, QuietDefeatsCapturesAndTheRowWithASound) {
    AddSubject(10, {{4, 2}, {5, 3}}).fate = INT32_MIN;
    subject_t& seized = AddSubject(11, {{5, 2}, {6, 3}});
    seized.capture = 1;
    subject_t& loud = AddSubject(12, {{6, 2}, {7, 3}});
    loud.fate = 1;
    loud.row_id = 1011;
    stage.files.set(u"btConfig", testsupport::tagged_from_json(battletest::ConfigStoreJson({{161, "0.5"}})));
    btConfig::reset();
    Close(0.5, 0.8, 0.6, 0.5, 1.0);
    EXPECT_EQ(Calls({"log"}), (Strings{"log(0, \"[ff8000]#1 fell\")"})) << "only the loud unit's fate line";
    EXPECT_EQ(Calls({"dead"}), (Strings{"dead(10, true)", "dead(11, false)", "dead(12, false)"}));
    EXPECT_EQ(Calls({"request_adv"}), (Strings{"request_adv(\"seize\")", "request_adv(\"kill\")"}));
    EXPECT_EQ(Calls({"se_named", "play_singly"}),
              (Strings{"se_named(\"se777\", 0.5)", "play_singly(45, (6 2 7 3), 12, (6 2 7 3))"}));
    StepFor(1.5);
    EXPECT_NEAR(Started("play_singly") - Started("se_named"), 0.1, 0.051);
    EXPECT_NEAR(Started("se_named"), 0.65, 0.051);
}

TEST_F(ActionResults, TheFastForwardHoldFollowsTheSkipSetting) {
    Close(0.5, 0.8, 0.6, 0.5, 1.0);
    EXPECT_EQ(trace.Named("hold_boost").size(), 1u);
    g_settings.btlSkipEnable = 1;
    Close(0.5, 0.8, 0.6, 0.5, 1.0);
    EXPECT_TRUE(trace.Named("hold_boost").empty());
}

TEST_F(ActionResults, StruckTargetsAreHeldThroughTheHitWindow) {
    AddSubject(10, {{4, 2}, {5, 3}});
    Close(1.5, 1.2, 1.2, 1.2, 1.2);
    EXPECT_EQ(trace.Named("unit_wait").size(), 3u) << "the actor, the subject and the struck subject again";
    Close(1.0, 1.2, 1.2, 1.2, 1.2);
    EXPECT_EQ(trace.Named("unit_wait").size(), 2u);
}

TEST_F(ActionResults, TheExtraWaitAndTheGroupBMarker) {
    action.user.group = 1;
    action.extra_wait = 0.5;
    Close(0.5, 2.0, 0.6, 0.5, 2.0);
    EXPECT_EQ(trace.Named("wait_odd").size(), 1u);
    ASSERT_TRUE(context.group_b);
    StepFor(3.0);
    EXPECT_NEAR(Started("callback", 3), 2.5 + 0.05, 0.051) << "the odd wait's release";

    action.warp = std::make_shared<Interface::warp_t>();
    context_t fresh(&stage.handle);
    build_t b(action, fresh);
    build_setup(b);
    b.motion_name = "ATTACK0";
    b.timing.t7 = 0.5;
    b.timing.t8 = 2.0;
    build_results(b);
    EXPECT_TRUE(b.lanes.main.times.count(0.505)) << "the marker with a warp";
    EXPECT_EQ(trace.Named("wait_watch").size(), 1u) << "the warp watch";
}

TEST_F(ActionResults, TheRadarPingResetFollowsTheTokensRelease) {
    action.skill_row[0x52] = 0x08;
    AddSubject(10, {{4, 2}, {5, 3}}, 1);
    Close(0.5, 0.8, 0.6, 0.5, 1.0);
    ASSERT_EQ(trace.Named("reset_radar_pings").size(), 1u);
    EXPECT_EQ(trace.Named("reset_radar_pings")[0]->arguments, "13");
    bool after_release = false;
    for (const auto* c : trace.Named("callback"))
        for (const driver::node_ptr& s : c->command.lock()->successors)
            after_release = after_release || s == trace.Named("reset_radar_pings")[0]->command.lock();
    EXPECT_TRUE(after_release);
}

} // namespace

} // namespace action_builder_test
