// Reference pictures of pixel tests: compared with a tolerance, written anew only on request
// (VELMORRA_UPDATE_GOLDEN=1; look at them before committing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The reference picture `name` under tests/<folder>/golden/ of the source tree.
std::string GoldenPath(const std::string& folder, const std::string& name);
bool WritePng(const std::string& path, const std::vector<uint32_t>& argb, uint32_t w, uint32_t h);
// Alpha is set to opaque on reading.
bool ReadPng(const std::string& path, std::vector<uint32_t>* argb, uint32_t* w, uint32_t* h);
// Compares 0xAARRGGBB pixels (alpha ignored) with the reference picture: a pixel differs when a channel is
// more than `tolerance` apart; at most one pixel in 200 may differ. Missing references fail.
void ExpectGolden(const std::string& folder, const std::string& name, const std::vector<uint32_t>& argb,
                  uint32_t w, uint32_t h, int tolerance = 24);
// A window test's screenshot file (any picture format) of width x height: kept at VELMORRA_KEEP_SCREENSHOT
// when that is set, and its area (x0, y0, w, h) compared with the reference picture as ExpectGolden does.
void ExpectGoldenScreenshotArea(const std::string& screenshot, uint32_t width, uint32_t height,
                                const std::string& folder, const std::string& name, uint32_t x0, uint32_t y0,
                                uint32_t w, uint32_t h, int tolerance = 24);

} // namespace testsupport
