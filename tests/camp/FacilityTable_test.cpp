// The camp's facility table: every kind a way into the camp lists makes its facility with the flags that
// decide what runs below the camp, and a kind the table does not list makes none.
#include "camp/facilities.h"
#include "camp/facility_table.h"
#include "data/MasterTables.h"
#include "tests/support/camp/CampFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace FacilityTable_test {

namespace {

using namespace quillon;
using camp::facility_entry_t;

class FacilityTableTest : public camptest::CampTest {
  protected:
    void SetUp() override {
        CampTest::SetUp();
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
    }
    void TearDown() override {
        for (const auto& entry : info::master_tables())
            entry.table().invalidate();
        CampTest::TearDown();
    }
};

const char* Name(facility_entry_t entry) {
    return entry == facility_entry_t::script ? "script" : "battle";
}

// What a made facility is, read back: its type with the value the argument gave it, and its two flags.
std::string Described(const camp::facilitator_t& f) {
    std::string what;
    if (auto* c = dynamic_cast<const camp::camp_t*>(&f))
        what = std::string("camp") + (c->from_battle ? " over a battle" : "") +
               (c->report_result ? " reporting" : "");
    else if (auto* s = dynamic_cast<const camp::shop_t*>(&f))
        what = "shop " + std::to_string(s->mode);
    else if (dynamic_cast<const camp::refinery_t*>(&f))
        what = "refinery";
    else if (dynamic_cast<const camp::storage_t*>(&f))
        what = "storage";
    else if (auto* k = dynamic_cast<const camp::shortcut_t*>(&f))
        what = "shortcut " + std::to_string(k->slot);
    else
        what = "?";
    return what + ", still " + std::to_string(f.keep_battle_still) + ", script " +
           std::to_string(f.advance_script);
}

TEST_F(FacilityTableTest, EachEntryKindMakesItsFacility) {
    struct case_t {
        facility_entry_t entry;
        int32_t kind, argument;
        const char* made;
    };
    const case_t cases[] = {
        // A script waits under its facilities; the camp runs the script on under it.
        {facility_entry_t::script, 1, 0, "camp reporting, still 1, script 1"},
        {facility_entry_t::script, 2, 3, "shop 3, still 1, script 0"},
        {facility_entry_t::script, 3, 0, "refinery, still 1, script 0"},
        {facility_entry_t::script, 4, 0, "storage, still 1, script 0"},
        // Over a running battle the battle goes on below.
        {facility_entry_t::battle, 1, 0, "camp over a battle, still 0, script 0"},
        {facility_entry_t::battle, 10, 7, "shortcut 7, still 0, script 0"},
    };
    std::set<std::pair<facility_entry_t, int32_t>> listed;
    for (const camp::facility_row_t& row : camp::facility_table())
        listed.insert({row.entry, row.kind});
    EXPECT_EQ(listed.size(), std::size(cases)) << "a kind listed twice, or one this test does not know";
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(Name(c.entry)) + " kind " + std::to_string(c.kind));
        EXPECT_TRUE(listed.count({c.entry, c.kind}));
        const std::shared_ptr<camp::facilitator_t> made = camp::make_facility(c.entry, c.kind, c.argument);
        ASSERT_TRUE(made);
        EXPECT_EQ(Described(*made), c.made);
    }
}

TEST_F(FacilityTableTest, AKindTheTableDoesNotListMakesNone) {
    // The battle's kinds through the script's way in and the other way round, and kinds next to them.
    const std::pair<facility_entry_t, int32_t> cases[] = {
        {facility_entry_t::script, 0},  {facility_entry_t::script, 5},  {facility_entry_t::script, 10},
        {facility_entry_t::script, -1}, {facility_entry_t::battle, 0},  {facility_entry_t::battle, 2},
        {facility_entry_t::battle, 4},  {facility_entry_t::battle, 11}, {facility_entry_t::battle, -10},
    };
    for (const auto& [entry, kind] : cases)
        EXPECT_FALSE(camp::make_facility(entry, kind, 1)) << Name(entry) << " kind " << kind;
}

} // namespace

} // namespace FacilityTable_test
