// The message action: its text with the actor's name and the pending tags it consumes (matched by subject
// and by the item or skill used, whatever their age), the unused ones it drops after 30 seconds, and the log
// channel it writes on.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/message_action.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "qlib/SystemTimer.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace MessageAction_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace btText = quillon::btText;

constexpr int32_t hero = 0x11, beast = 0x12; // unit data ids (top byte 0x00)
constexpr int32_t herb = 0x02000005, spell = 0x10000104;

class MessageAction : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        SetTable(u"btUnit", "unit", R"([
            {"id": 17, "type": 1, "placement": 1, "stats": [100, 20, 10, 5], "flags70": 32},
            {"id": 18, "type": 1, "placement": 1, "stats": [100, 10, 10, 10], "flags70": 32}])");
        files.set(u"btText", testsupport::tagged_from_json(R"({"2": {
            "400": "<unit> reads the note about <item>.", "401": "Nothing to read."}})"));
        btText::reset();
        btText::install_text_source();
        UsePictureFloor({"######", "#1111#", "######"});
        record.state = &Battle();
        pending_tags().clear();
    }
    void TearDown() override {
        pending_tags().clear();
        quillon::data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    const uint8_t* Row(int32_t skill, int32_t text, int32_t channel) {
        row_.fill(0);
        const int32_t kind = 69;
        std::memcpy(row_.data(), &skill, 4);
        std::memcpy(row_.data() + 28, &kind, 4);
        std::memcpy(row_.data() + 32, &text, 4);
        std::memcpy(row_.data() + 40, &channel, 4);
        return row_.data();
    }
    void Pending(double age, int32_t subject, int32_t object, const char16_t* value) {
        pending_tag_t entry;
        entry.stamp = SystemTimer::now() - age;
        entry.subject = subject;
        entry.object = object;
        entry.tag = 2;
        entry.colour = btText::colour_item;
        entry.value = value;
        pending_tags().push_back(std::move(entry));
    }
    bool Run(fighter_t& actor, const uint8_t* row, exec_request_t* request = nullptr) {
        std::unique_ptr<action_t> a = make_action(&record, &actor, &identified, request, row, nullptr);
        auto* hook = dynamic_cast<message_t*>(a.get());
        EXPECT_NE(hook, nullptr);
        fighters_t fighters{&actor};
        return hook && hook->before_compute(fighters);
    }
    std::u16string LastLine(int* channel = nullptr) const {
        if (record.suborders.empty())
            return {};
        auto* line = dynamic_cast<act::show_log_t<0>*>(record.suborders.back().get());
        if (!line)
            return u"(not a line)";
        if (channel)
            *channel = line->anchor;
        return line->text.c_str();
    }

    act::action_t record;
    std::set<int32_t> identified;
    std::array<uint8_t, 88> row_{};
};

TEST_F(MessageAction, WithoutATextNothingIsLoggedAndNothingConsumed) {
    auto foe = AddEnemy(beast, 1, 1);
    fighter_t actor(foe);
    Pending(100.0, beast, spell, u"old");
    EXPECT_TRUE(Run(actor, Row(spell, 0, 4)));
    EXPECT_TRUE(record.suborders.empty());
    EXPECT_EQ(pending_tags().size(), 1u) << "even an old entry stays";
}

TEST_F(MessageAction, MatchingEntriesFillTheirTagsWhateverTheirAgeAndOldUnusedOnesGo) {
    auto player = AddPlayer(hero, 1, 1);
    auto foe = AddEnemy(beast, 2, 1);
    fighter_t actor(foe);
    exec_request_t request(Row(spell, 400, 4), 0, {}, false);
    request.item_id = herb;
    Pending(31.0, beast, herb, u"Moss Herb");      // this unit's row, the item used: used though old
    Pending(31.0, hero, herb, u"stale");           // another row, old: dropped
    Pending(29.0, hero, herb, u"recent");          // another row, recent: stays
    Pending(10.0, player->id, herb, u"by object"); // another unit's object id: stays
    Pending(10.0, beast, spell, u"other thing");   // the skill is not the one used: stays
    EXPECT_TRUE(Run(actor, Row(spell + 1, 400, 4), &request));
    const std::u16string line = LastLine();
    EXPECT_NE(line.find(u"[ffff40]Moss Herb[]"), std::u16string::npos)
        << std::string(line.begin(), line.end());
    EXPECT_EQ(line.find(u"<unit>"), std::u16string::npos);
    ASSERT_EQ(pending_tags().size(), 3u);
    EXPECT_EQ(std::u16string(pending_tags()[0].value.c_str()), u"recent");
    EXPECT_EQ(std::u16string(pending_tags()[1].value.c_str()), u"by object");
    EXPECT_EQ(std::u16string(pending_tags()[2].value.c_str()), u"other thing");

    // A skill's use matches the entries naming the skill id (the first fills <item>, the next <item2>); an
    // entry for an object id matches only that unit.
    record.suborders.clear();
    Pending(1.0, foe->id, spell, u"Mending Light");
    EXPECT_TRUE(Run(actor, Row(spell, 400, 4)));
    EXPECT_NE(LastLine().find(u"other thing"), std::u16string::npos);
    ASSERT_EQ(pending_tags().size(), 2u) << "both skill entries were consumed";
    fighter_t hero_actor(player);
    record.suborders.clear();
    EXPECT_TRUE(Run(hero_actor, Row(spell, 400, 4), &request));
    EXPECT_NE(LastLine().find(u"recent"), std::u16string::npos);
    EXPECT_TRUE(pending_tags().empty()) << "the hero's row entry and its object id entry";
}

TEST_F(MessageAction, TheChannelWordPicksTheLineAndOutOfRangeWordsLogOnFive) {
    auto foe = AddEnemy(beast, 1, 1);
    fighter_t actor(foe);
    struct case_t {
        int32_t word, channel;
    };
    for (const case_t c : {case_t{0, 0}, case_t{4, 4}, case_t{8, 8}, case_t{9, 5}, case_t{-1, 5}}) {
        record.suborders.clear();
        EXPECT_TRUE(Run(actor, Row(spell, 401, c.word)));
        int channel = -1;
        EXPECT_EQ(LastLine(&channel), u"Nothing to read.");
        EXPECT_EQ(channel, c.channel) << c.word;
    }
}

} // namespace

} // namespace MessageAction_test
