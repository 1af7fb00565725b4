// The battle's saves: when the automatic save writes (a battle that allows saving, or the game's save flag
// without one, and the console's switch) and with which title and caption, the pending mark it leaves, the
// interruption save's title from the floor's name, the main image kept whole when a build fails, and a
// battle saved that way coming back from the image's game data.
#include "battle/logic/btFloor.h"
#include "battle/logic/btPlayerSetup.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/system/btOpening.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSaving.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameDataBlob.h"
#include "data/GameState.h"
#include "data/SaveImage.h"
#include "script/ScenarioFlags.h"
#include "script/SystemFlags.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace BattleSaving_test {

namespace {

using namespace quillon;
using namespace quillon::battle;
using scenario::snapshotArmed;
using scenario::snapshotLocked;
using scenario::snapshotRequest;

// One call of the save image writer.
struct write_call_t {
    std::optional<std::u16string> title; // none: null
    std::optional<std::string> caption;
    bool write_now = false;
    bool force = false;
    int interrupt = -1;
    bool operator==(const write_call_t&) const = default;
};

std::ostream& operator<<(std::ostream& out, const write_call_t& c) {
    out << "{" << (c.title ? std::string(c.title->begin(), c.title->end()) : "null") << ", "
        << (c.caption ? *c.caption : "null") << ", " << c.write_now << c.force << c.interrupt << "}";
    return out;
}

class BattleSaving : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetVariables(std::vector<int32_t>(40, 0));
        SetTable(u"btUnit", "unit", R"([{"id": 10, "type": 1, "placement": 1, "stats": [30, 10, 8, 6]}])");
        SetTable(u"btFloorVelmorra", "floor",
                 R"([{"id": 1, "floor_level": 11, "stage_id": 620756994, "floor_number": 1}])");
        files.set(u"btText", testsupport::tagged_from_json(
                                 R"({"0": {"20": "Interrupted", "104": "Rest at %s", "123": "%s %dF"},
                                     "1": {"620756994": "Moss Cave"}})"));
        btText::reset();
        set_field_set_loader_for_testing([](core::view_t&, CFieldMap*, std::vector<CModel*>&,
                                            const floor_holder_t&, int32_t, const std::string&,
                                            bool) { return true; });
        Start({});
        save_enabled_ = GetSystemFlag(1);
        saved_image_ = data::main_save_image();
        snapshotRequest = 0;
        snapshotArmed = 1;
        snapshotLocked = 0;
    }
    void TearDown() override {
        set_save_image_writer_for_testing(nullptr);
        SetSystemFlag(1, save_enabled_ ? 1 : 0);
        data::main_save_image() = saved_image_;
        snapshotRequest = 0;
        battle.reset();
        release_battle_process();
        set_field_set_loader_for_testing(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    // Records every write and answers `answer`; the main image holds a game to keep.
    void Fake(int answer = 0) {
        data::main_save_image().data.assign(1, 0);
        set_save_image_writer_for_testing(
            [this, answer](const char16_t* title, const char* caption, bool now, bool force, int interrupt) {
                write_call_t c;
                if (title)
                    c.title = title;
                if (caption)
                    c.caption = caption;
                c.write_now = now;
                c.force = force;
                c.interrupt = interrupt;
                calls.push_back(c);
                return answer;
            });
    }
    system_t& NewBattle() {
        EXPECT_TRUE(create_battle(false, false));
        return *current_battle();
    }

    std::vector<write_call_t> calls;

  private:
    bool save_enabled_ = false;
    data::SaveImage saved_image_;
};

TEST_F(BattleSaving, TheAutomaticSaveWritesOnlyWhenSavingIsPossibleAndAlwaysSettlesThePendingMark) {
    const write_call_t plain{std::nullopt, std::nullopt, false, true, 0};
    const write_call_t captioned{u"*", "", false, true, 0};
    struct case_t {
        const char* name;
        bool battle, save_disabled, game_flag, console_switch, enabled, with_caption;
        std::vector<write_call_t> writes;
        bool pending_after;
    };
    const case_t cases[] = {
        {"not enabled: only marked", true, false, true, true, false, true, {}, true},
        {"battle, caption", true, false, true, true, true, true, {captioned}, false},
        {"battle, no caption", true, false, true, true, true, false, {plain}, false},
        {"battle without the game flag: no caption", true, false, false, true, true, true, {plain}, false},
        {"battle that forbids saving", true, true, true, true, true, true, {}, false},
        {"console switch off", true, false, true, false, true, true, {}, false},
        {"no battle, game flag on", false, false, true, true, true, true, {plain}, false},
        {"no battle, game flag off", false, false, false, true, true, false, {}, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        release_battle_process();
        if (c.battle)
            NewBattle().save_disabled = c.save_disabled;
        SetSystemFlag(1, c.game_flag ? 1 : 0);
        battle_globals().console_save_enabled = c.console_switch;
        battle_globals().save_pending = !c.pending_after;
        calls.clear();
        Fake();
        auto_save(c.enabled, false, c.with_caption);
        EXPECT_EQ(calls, c.writes);
        EXPECT_EQ(battle_globals().save_pending, c.pending_after);
    }
    battle_globals().console_save_enabled = true;
}

TEST_F(BattleSaving, ACaptionedSavePassesTheCaptionAndARefreshAsksForTheSnapshotOnlyWhenSaving) {
    SetSystemFlag(1, 1);
    system_t& b = NewBattle();
    battle_globals().auto_save_caption = u"Moss";
    Fake();
    auto_save(true, true, true);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].caption, std::optional<std::string>("Moss"));
    EXPECT_EQ(snapshotRequest, 1);

    snapshotRequest = 0;
    b.save_disabled = true;
    auto_save(true, true, false);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(snapshotRequest, 0) << "nothing saved, nothing to refresh";
}

TEST_F(BattleSaving, AFailedWriteIsLoggedAndStillSettlesThePendingMark) {
    SetSystemFlag(1, 1);
    NewBattle();
    Fake(2);
    battle_globals().save_pending = true;
    testsupport::LogCapture log;
    auto_save(true, false, false);
    EXPECT_FALSE(battle_globals().save_pending);
    EXPECT_TRUE(log.contains("battle/btSaving(")) << log.text();
    EXPECT_TRUE(log.contains("the automatic save failed (2)")) << log.text();
}

TEST_F(BattleSaving, TheInterruptionSaveIsTitledByTheFloorsFullName) {
    Fake();
    interrupt_save();
    EXPECT_TRUE(calls.empty()) << "no battle";

    system_t& b = NewBattle();
    battle_globals().auto_save_caption.clear();
    data::set_ivalue(6, 3);
    data::set_ivalue(7, 1);
    interrupt_save();
    data::set_ivalue(7, 99); // no floor row: no name
    interrupt_save();
    EXPECT_EQ(calls, (std::vector<write_call_t>{{u"Rest at Moss Cave 3F", "", true, true, 1},
                                                {u"Interrupted", "", true, true, 1}}));

    calls.clear();
    battle_globals().console_save_enabled = false;
    interrupt_save();
    battle_globals().console_save_enabled = true;
    b.save_disabled = true;
    interrupt_save();
    EXPECT_TRUE(calls.empty()) << "the switch off, then saving forbidden";
}

TEST_F(BattleSaving, TheMainImageStaysWholeWhenABuildFailsAndAFirstImageGetsAHeader) {
    SetSystemFlag(1, 1);
    NewBattle();
    data::SaveImage& image = data::main_save_image();
    image = {};
    auto_save(true, false, false); // the program's writer: no image yet, so a fresh one
    ASSERT_FALSE(image.data.empty());
    EXPECT_NE(image.header.marker(), 0u) << "a written image has its header";
    const std::vector<uint8_t> good = image.data;

    // A build that breaks off half-way leaves the image as it was.
    set_save_image_writer_for_testing([&image](const char16_t*, const char*, bool, bool, int) {
        image.data.resize(4);
        return 3;
    });
    testsupport::LogCapture log;
    auto_save(true, false, false);
    EXPECT_EQ(image.data, good);
    EXPECT_TRUE(log.contains("the automatic save failed (3)")) << log.text();
}

TEST_F(BattleSaving, ABattleSavedIntoTheMainImageComesBackFromItsGameData) {
    SetSystemFlag(1, 1);
    UsePictureFloor({"######", "#1111#", "#1111#", "######"});
    system_t& b = NewBattle();
    ASSERT_TRUE(logic::create_player(b, 10, {3, 2}, 2, 5).unit);
    auto_save(true, false, false);
    const data::SaveImage& image = data::main_save_image();
    ASSERT_EQ(image.chunks.size(), 2u);
    const auto [at, size] = image.chunks[1];
    ASSERT_LE(size_t(at) + size, image.data.size());

    release_battle_process();
    data::battle_bytes().clear();
    ASSERT_TRUE(data::read_game_data(image.data.data() + at, size));
    EXPECT_TRUE(has_battle_restore());
    ASSERT_TRUE(restore_battle_data());
    const std::shared_ptr<unit::player_unit_t> player = current_battle()->player();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->area.low.x, 3);
    EXPECT_EQ(player->area.low.y, 2);
    EXPECT_EQ(player->dir, 2);
}

} // namespace

} // namespace BattleSaving_test
