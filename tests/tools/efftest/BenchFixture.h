// The effect test harness's test set-up: a temporary program folder (with the demo files a test copies from
// the game folder and the character sprites it writes), a D3DApplication on the recording fake device, the
// field models installed, and the object list, the shared environment and the effects emptied around each
// test.
#pragma once

#include "effects/Effect.h"
#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldPerspective.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "tests/support/graphics/SpriteFixtures.h"
#include "tests/support/qlib/LogCapture.h"
#include "tools/efftest/BenchInput.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "tools/efftest/TestObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace efftest {

// Writes sprite/NAME.spr whose animations are the motions with the suffixes _1 and _3, `frameMs` per frame,
// four frames each; with a sheet (a white picture) only when asked (the recording device loads no pictures).
void WriteCharacterSprite(const testsupport::TempDir& folder, const std::string& name,
                          const std::vector<std::string>& motions, int frameMs = 100, bool withSheet = false);
// Copies a file of the built game folder (the demo data) into a program folder.
void CopyDemoFile(const testsupport::TempDir& folder, const std::string& relative);

// The input a test hands the bench; ReadBenchInput answers it while a BenchTest runs.
lumenta::BenchInput& FakeInput();
// Moves the current keys, buttons and pad buttons into the previous ones (a frame went by).
void NextInputFrame();

class BenchTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    testsupport::FakeDevice& device() { return world.device(); }

    testsupport::ProgramFolder folder;
    spritetest::FakeDeviceWorld world;
    testsupport::LogCapture log;
};

} // namespace efftest
