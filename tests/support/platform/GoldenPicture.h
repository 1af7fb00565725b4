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

} // namespace testsupport
