// D3DApplication on the headless GL device at 1280 x 720 (the layout rectangle the whole screen), with the
// back buffer's pixels read back.
#pragma once

#include "app/D3DApplication.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace scenetest {

class GlDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The back buffer's pixel as 0x00RRGGBB.
    uint32_t Pixel(int x, int y);
    // A w x h block of the back buffer from (x0, y0), row by row, as opaque 0xFFRRGGBB (one read-back).
    std::vector<uint32_t> Region(int x0, int y0, int w, int h);

    IDirect3DDevice9Ex* d = nullptr;
    unsigned unsupportedBefore = 0;
};

// Every colour channel within the tolerance.
::testing::AssertionResult ColourNear(uint32_t actual, uint32_t expected, int tolerance = 1);

} // namespace scenetest
