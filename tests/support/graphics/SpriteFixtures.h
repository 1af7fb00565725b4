// Sprite test support: sprite files written by the sprc library, a temporary program folder that holds them
// with their pictures, and a D3DApplication on the recording fake device.
#pragma once

#include "app/D3DApplication.h"
#include "tests/support/platform/FakeDevice.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "tools/sprc/SpriteWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace spritetest {

// The bytes of a sprite file; the test fails when the writer refuses the source.
std::vector<uint8_t> SpriteBytes(const sprctool::SpriteSource& source);
// A source with one texture, the given cells and animations.
sprctool::SpriteSource Source(const std::string& magic, std::vector<sprctool::Cell> cells,
                              std::vector<sprctool::Animation> animations,
                              const std::string& texture = "sheet.png");

// A temporary program folder (VELMORRA_PROGRAM_DIR) with the file-name tables set up.
using ProgramFolder = testsupport::ProgramFolder;

// D3DApplication on the recording fake device (1280 x 720), released at the end.
class FakeDeviceWorld {
  public:
    FakeDeviceWorld();
    ~FakeDeviceWorld();
    testsupport::FakeDevice& device() { return *fake_->device; }

  private:
    testsupport::FakeDirect3D* fake_;
};

} // namespace spritetest
