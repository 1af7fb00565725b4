// A scenario player's surroundings for tests: a 1280 x 720 (or scaled) screen, the settings' defaults, both
// message windows and the scenario state reset, fake sprites and recorded interface sounds.
#pragma once

#include "tests/support/script/FakeSprite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scripttest {

// Puts the scenario player's system flags and snapshot state back to their values at program start (a
// shut-down of the game, as a test may run one, leaves them as a started game has them).
void ResetScenarioFlags();

class ScenarioFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The screen at `scale` times 1280 x 720 with the interface text size that start-up derives from it.
    void SetScreen(double scale);

    FakeSpriteFactory sprites;
    std::vector<std::string> sounds;
};

} // namespace scripttest
