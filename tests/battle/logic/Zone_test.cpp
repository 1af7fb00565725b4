// The zone: a struck use lays the zone object on the actor's cell with its line; over another zone or a
// class-7 trap it still does; over any other object it fails and names the object in the colour of its kind
// (the sanctuary colour for a sanctuary); a miss lays nothing.
#include "battle/act/action_t.h"
#include "battle/act/anchored_suborders.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/zone_actions.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "data/BattleTextSource.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <deque>
#include <string>

namespace Zone_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace btText = quillon::btText;

constexpr int32_t walker = 0x20000011, zone_row = 0x0100000A, sanctuary_row = 0x01000005,
                  snare_row = 0x01000006, ward_row = 0x01000007;

class Zone : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        // A zone object, a sanctuary (class 5), a snare (class 1) and a ward (type 4 of class 7).
        SetTable(u"btUnit", "unit", R"([
            {"id": 16777221, "type": 4, "equip_class": 5},
            {"id": 16777222, "type": 3, "equip_class": 1},
            {"id": 16777223, "type": 4, "equip_class": 7},
            {"id": 16777226, "type": 12},
            {"id": 536870929, "type": 1, "placement": 1, "stats": [10, 1, 1, 1]}])");
        files.set(u"btText",
                  testsupport::tagged_from_json(floortest::source_file("demo/tables/btText.json")));
        btText::reset();
        UsePictureFloor({"#######", "#11111#", "#11111#", "#######"});
    }
    void TearDown() override {
        quillon::data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    // The zone use of a unit at (2, 1) with the hit state given; its answer.
    bool Lay(int32_t hit_state, int32_t zone = zone_row) {
        auto u = AddUnit(walker, 2, 1, 0x01);
        fighter_t actor(u);
        std::array<uint8_t, 88> row{};
        const int32_t kind = 35;
        std::memcpy(row.data() + 28, &kind, 4);
        std::memcpy(row.data() + 32, &zone, 4);
        auto action = make_action(&record, &actor, &identified, nullptr, row.data(), nullptr);
        act::subject_t& subject = action->subject_of(*u);
        subject.count_a = hit_state;
        return action->compute(subject, actor, fighters);
    }
    size_t ObjectsAt(int32_t x, int32_t y) {
        size_t n = 0;
        Battle().lowers.find_in_rect_if({{x, y}, {x + 1, y + 1}}, [&n](quillon::battle::unit::lower_t&) {
            ++n;
            return false;
        });
        return n;
    }
    std::u16string Line() { return LineOf(record); }
    static std::u16string LineOf(const act::action_t& action) {
        for (const auto& order : action.suborders)
            if (auto* line = dynamic_cast<act::show_log_t<4>*>(order.get()))
                return line->text.c_str();
        return u"";
    }
    bool Discards() {
        for (const auto& order : record.suborders)
            if (dynamic_cast<act::discard_object_t<3>*>(order.get()))
                return true;
        return false;
    }

    act::action_t record;
    std::set<int32_t> identified;
    fighters_t fighters;
};

TEST_F(Zone, AZoneIsLaidUnderTheActorWithItsLine) {
    EXPECT_TRUE(Lay(2));
    EXPECT_EQ(ObjectsAt(2, 1), 1u);
    EXPECT_TRUE(Discards()) << "the use holds the zone's token";
    EXPECT_NE(Line().find(u"[40ff40]"), std::u16string::npos) << std::string(Line().begin(), Line().end());
}

TEST_F(Zone, ObjectsThatLetAZoneThroughAndThoseThatBlockIt) {
    struct case_t {
        int32_t row;
        bool laid;
        const char16_t* colour;
    } cases[] = {{zone_row, true, nullptr},
                 {ward_row, true, nullptr},
                 {snare_row, false, u"[40ff40]"},
                 {sanctuary_row, false, u"[80c0ff]"}};
    int32_t x = 1;
    for (const case_t& c : cases) {
        act::action_t local;
        AddLower(c.row, x, 2);
        auto u = AddUnit(walker, x, 2, 0x01);
        fighter_t actor(u);
        std::array<uint8_t, 88> row{};
        const int32_t kind = 35, zone = zone_row;
        std::memcpy(row.data() + 28, &kind, 4);
        std::memcpy(row.data() + 32, &zone, 4);
        auto action = make_action(&local, &actor, &identified, nullptr, row.data(), nullptr);
        // The sanctuary colour differs from the log colour here, so the line shows which one was taken.
        auto& laying = dynamic_cast<add_zone_t&>(*action);
        laying.sanctuary_colour = u"[80c0ff]";
        EXPECT_EQ(laying.is_hit(actor), c.laid) << std::hex << c.row;
        act::subject_t& subject = action->subject_of(*u);
        subject.count_a = 2;
        EXPECT_EQ(action->compute(subject, actor, fighters), c.laid) << std::hex << c.row;
        EXPECT_EQ(ObjectsAt(x, 2), c.laid ? 2u : 1u) << std::hex << c.row;
        if (c.colour) {
            EXPECT_NE(LineOf(local).find(c.colour), std::u16string::npos) << std::hex << c.row;
        }
        ++x;
    }
}

TEST_F(Zone, AMissLaysNothing) {
    EXPECT_FALSE(Lay(1));
    EXPECT_FALSE(Lay(2, 0x0100000B)) << "a zone row that does not exist";
    EXPECT_EQ(ObjectsAt(2, 1), 0u);
    EXPECT_TRUE(Line().empty());
}

} // namespace

} // namespace Zone_test
