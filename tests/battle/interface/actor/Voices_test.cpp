// The voice line queue with a fake clock and fake sound services: throttled and immediate kinds, the pause
// between a speaker's lines, groups, replies, the cheer of kinds 33 and 34, the voice level, and the queue
// leaving its core once it is empty.
#include "battle/interface/actor/voices.h"

#include "app/Volume.h"
#include "scene/driver.h"
#include "tests/support/battle/ActorStage.h"

#include <gtest/gtest.h>

#include <string>

namespace Voices_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

// Every line plays (unless its kind is muted) and is noted as "speaker:kind"; the chooser takes the first.
struct FakeSounds : sound_services_t {
    double now() override { return clock; }
    std::shared_ptr<sound::buffer_t> play_line(const sound::voice_t& request) override {
        if (request.kind == silent_kind)
            return nullptr;
        lines.push_back(std::to_string(request.id) + ":" + std::to_string(request.kind));
        return std::make_shared<sound::buffer_t>();
    }
    sound::speak_result_t choose(const std::vector<sound::voice_t>& requests) override {
        std::string group;
        for (const sound::voice_t& r : requests)
            group += (group.empty() ? "" : ",") + std::to_string(r.id) + ":" + std::to_string(r.kind);
        groups.push_back(group);
        sound::speak_result_t result;
        result.buffer = std::make_shared<sound::buffer_t>();
        result.id = requests[0].id;
        result.kind = requests[0].kind;
        return result;
    }
    void refresh_volume(const std::shared_ptr<sound::buffer_t>&) override { ++refreshed; }
    void play_sound(const char16_t* name) override { sounds.emplace_back(name); }

    double clock = 100.0;
    int32_t silent_kind = -1;
    std::vector<std::string> lines;
    std::vector<std::string> groups;
    std::vector<std::u16string> sounds;
    int refreshed = 0;
};

sound::voice_t Voice(int32_t speaker, int32_t kind) {
    sound::voice_t v;
    v.id = uint16_t(speaker);
    v.kind = kind;
    return v;
}

class VoicesTest : public ::testing::Test {
  protected:
    VoicesTest() : stage("[]") {
        reset_next_line_times();
        set_sound_services_for_testing(fake);
        saved_level = sound::g_voice_level;
        sound::g_voice_level = 10000;
    }
    ~VoicesTest() override {
        sound::g_voice_level = saved_level;
        set_sound_services_for_testing(nullptr);
        reset_next_line_times();
    }
    void Run(const driver::node_ptr& command) { stage.handle.driver()->push(command); }
    // Moves the clock on and lets the queue look at it (the queue also looks on steps that do not tick).
    void At(double t, bool live = true) {
        fake->clock = t;
        stage.Step(0.0, live);
    }

    battletest::ActorStage stage;
    std::shared_ptr<FakeSounds> fake = std::make_shared<FakeSounds>();
    int32_t saved_level = 0;
};

TEST_F(VoicesTest, AThrottledSpeakerPausesBetweenLines) {
    Run(stage.handle.speak(1, 2));
    Run(stage.handle.speak(1, 20));
    Run(stage.handle.speak(2, 2));
    EXPECT_EQ(fake->lines, (std::vector<std::string>{"1:2", "2:2"})) << "the second line of 1 waits";
    EXPECT_DOUBLE_EQ(next_line_time(1), 100.25);
    At(100.2, false);
    EXPECT_EQ(fake->groups.size(), 0u);
    At(100.25, false);
    EXPECT_EQ(fake->groups, std::vector<std::string>{"1:20"})
        << "0.25 s later, even on a step that does not tick";
    EXPECT_DOUBLE_EQ(next_line_time(1), 100.5);
    EXPECT_EQ(fake->refreshed, 3) << "every started line gets its volume";
}

TEST_F(VoicesTest, ImmediateKindsPlayWhileTheQueueWaitsAndStillMoveTheSpeakersTime) {
    Run(stage.handle.speak(1, 2));
    Run(stage.handle.speak(1, 2));
    fake->clock = 100.125;
    Run(stage.handle.speak(1, 5));
    EXPECT_EQ(fake->lines, (std::vector<std::string>{"1:2", "1:5"}));
    EXPECT_DOUBLE_EQ(next_line_time(1), 100.375);
    At(100.25);
    EXPECT_TRUE(fake->groups.empty()) << "the waiting line keeps the later time";
    At(100.375);
    EXPECT_EQ(fake->groups.size(), 1u);
}

TEST_F(VoicesTest, KindsThirtyThreeAndThirtyFourCheer) {
    for (int32_t kind : {33, 34, 35})
        Run(stage.handle.speak(int32_t(kind), kind));
    EXPECT_EQ(fake->sounds, (std::vector<std::u16string>{u"sc025", u"sc025"}));
}

TEST_F(VoicesTest, AReplyWaitsForItsSpeakersNextTime) {
    reply_table_t replies{{2, 3, 16}, {5, 4, 7}};
    Run(stage.handle.speak(1, 2, replies));
    EXPECT_EQ(fake->lines, std::vector<std::string>{"1:2"});
    EXPECT_DOUBLE_EQ(next_line_time(3), 100.25) << "the replying speaker waits as long as the first";
    At(100.2);
    EXPECT_TRUE(fake->groups.empty());
    At(100.25);
    EXPECT_EQ(fake->groups, std::vector<std::string>{"3:16"});
    // An immediate reply answers at once.
    Run(stage.handle.speak(1, 5, replies));
    EXPECT_EQ(fake->lines.back(), "4:7");
    // The reply table holds one answer per trigger.
    EXPECT_EQ(replies.size(), 2u);
    EXPECT_FALSE(replies.insert({2, 9, 9}).second);
}

TEST_F(VoicesTest, GroupsSplitIntoOneChoiceAndOneGroupPerSpeaker) {
    Run(stage.handle.speak(2, 2)); // speaker 2 pauses now
    Run(stage.handle.speak_voices(
        {Voice(3, 20), Voice(4, 5), Voice(2, 15), Voice(3, 2), Voice(4, 6), Voice(1, 16)}));
    EXPECT_EQ(fake->groups, (std::vector<std::string>{"4:5,4:6", "1:16", "3:20,3:2"}))
        << "the immediate ones together, then the free speakers in ascending order";
    At(100.25);
    EXPECT_EQ(fake->groups.back(), "2:15");
    Run(stage.handle.speak_voices({}));
    EXPECT_EQ(fake->groups.size(), 4u);
}

TEST_F(VoicesTest, NothingSpeaksWithoutSpeakerKindOrVoiceLevel) {
    Run(stage.handle.speak(0, 2));
    Run(stage.handle.speak(1, 0));
    EXPECT_TRUE(fake->lines.empty());
    sound::g_voice_level = 0;
    Run(stage.handle.speak(1, 5));
    EXPECT_TRUE(fake->lines.empty());
    EXPECT_EQ(next_line_time(1), 0.0) << "and nothing changes";
    sound::g_voice_level = 10000;
    fake->silent_kind = 6;
    Run(stage.handle.speak(1, 6));
    EXPECT_EQ(next_line_time(1), 0.0) << "a line that does not start moves no time";
}

TEST_F(VoicesTest, TheQueueLeavesItsCoreOnceEmpty) {
    const size_t before = stage.core->owned->size();
    Run(stage.handle.speak(1, 2));
    Run(stage.handle.speak(1, 2));
    std::weak_ptr<speak_t> queue = speak_t::current();
    ASSERT_FALSE(queue.expired());
    EXPECT_EQ(stage.core->owned->size(), before + 1);
    At(100.25);
    EXPECT_TRUE(queue.expired()) << "it played its last line and left in the same pass";
    EXPECT_EQ(speak_t::current(), nullptr);
    Run(stage.handle.speak(1, 2));
    EXPECT_NE(speak_t::current(), nullptr) << "the next throttled request makes a new one";
    EXPECT_NE(speak_t::current(), queue.lock());
}

} // namespace

} // namespace Voices_test
