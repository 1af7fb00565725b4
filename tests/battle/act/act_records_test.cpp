// Records of the act side: a handle's life notes (the first value kept, the rest replaced, the changes
// summed, shared by copies), a dropped thing, and orders that hold nothing.
#include "battle/act/act_records.h"
#include "battle/act/state_orders.h"
#include "battle/act/unit_orders.h"

#include <gtest/gtest.h>

#include <cmath>

namespace act_records_test {

namespace {

namespace act = quillon::battle::act;

TEST(ActRecords, LifeNotesKeepTheFirstValueAndSumTheChanges) {
    act::unit_t handle;
    EXPECT_FALSE(handle.hp_ex);
    handle.note_hp(-5.0, 1, 40.0, 35.0, 50.0);
    ASSERT_TRUE(handle.hp_ex);
    const act::unit_t copy = handle;
    handle.note_hp(-7.5, 2, 35.0, 27.5, 50.0);
    EXPECT_DOUBLE_EQ(handle.hp_ex->first, 40.0);
    EXPECT_DOUBLE_EQ(handle.hp_ex->second, 27.5);
    EXPECT_DOUBLE_EQ(handle.hp_ex->third, 50.0);
    EXPECT_DOUBLE_EQ(handle.hp_ex->change, -12.5);
    EXPECT_EQ(handle.hp_ex->value, 2);
    EXPECT_FALSE(handle.hp_ex->flag);
    EXPECT_EQ(copy.hp_ex, handle.hp_ex) << "copies share the notes";
    // A first value never set is taken from the next note.
    handle.hp_ex->first = std::nan("");
    handle.note_hp(0.0, 3, 9.0, 9.0, 50.0);
    EXPECT_DOUBLE_EQ(handle.hp_ex->first, 9.0);
}

TEST(ActRecords, ADroppedThingAndEmptyOrders) {
    auto owner = std::make_shared<int>(1);
    auto object = std::make_shared<int>(2);
    act::drop_entry_t entry(3, 4, 5, owner, std::move(object), {6, 7});
    EXPECT_EQ(entry.kind, 3);
    EXPECT_EQ(entry.owner.lock(), owner);
    EXPECT_FALSE(object) << "the object is moved in";
    EXPECT_EQ(*std::static_pointer_cast<int>(entry.object), 2);
    EXPECT_EQ(entry.words, (std::pair<int32_t, int32_t>{6, 7}));
    EXPECT_EQ(entry.further.first, nullptr);
    // Orders holding nothing are destroyed without fuss; a discard of nothing is not ready.
    auto discard = std::make_shared<act::discard_t>();
    EXPECT_FALSE(discard->ready());
    discard->objects.push_back(std::make_shared<int>(0));
    EXPECT_TRUE(discard->ready());
    discard.reset();
    std::make_shared<act::del_unit_actor_t>().reset();
}

} // namespace

} // namespace act_records_test
