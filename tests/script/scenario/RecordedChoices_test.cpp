#include "script/scenario/RecordedChoices.h"

#include <gtest/gtest.h>

namespace RecordedChoices_test {

namespace {

TEST(RecordedChoicesTest, AnswersComeInOrderAndTheIndexMovesOnPastTheEnd) {
    scenario::ResetRecordedChoices();
    scenario::recordedChoices = {{1, 7}, {-1, -1}};
    scenario::RecordedChoice answer;
    ASSERT_TRUE(scenario::TakeRecordedChoice(answer));
    EXPECT_EQ(answer.first, 1);
    EXPECT_EQ(answer.second, 7);
    ASSERT_TRUE(scenario::TakeRecordedChoice(answer));
    EXPECT_EQ(answer.first, -1);
    EXPECT_EQ(answer.second, -1);
    answer = {5, 5};
    EXPECT_FALSE(scenario::TakeRecordedChoice(answer));
    EXPECT_EQ(answer.first, 5) << "a used-up list leaves the answer alone";
    EXPECT_EQ(scenario::replayChoiceIndex, 3u);
    scenario::ResetRecordedChoices();
    EXPECT_TRUE(scenario::recordedChoices.empty());
    EXPECT_EQ(scenario::replayChoiceIndex, 0u);
}

} // namespace

} // namespace RecordedChoices_test
