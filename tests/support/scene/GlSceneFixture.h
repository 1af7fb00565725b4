// D3DApplication on the headless GL device at 1280 x 720 (the layout rectangle the whole screen), with the
// back buffer's pixels read back.
#pragma once

#include "app/D3DApplication.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace scenetest {

class GlDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The back buffer's pixel as 0x00RRGGBB.
    uint32_t Pixel(int x, int y);

    IDirect3DDevice9Ex* d = nullptr;
    unsigned unsupportedBefore = 0;
};

// Every colour channel within the tolerance.
::testing::AssertionResult ColourNear(uint32_t actual, uint32_t expected, int tolerance = 1);

} // namespace scenetest
