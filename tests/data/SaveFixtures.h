// What the save tests share: a temporary home whose save folder the slots use, with the master data, an empty
// configuration and the save and slot state as at start; small BMP pictures; host paths of game paths.
#pragma once

#include "tests/data/TableFixtures.h"
#include "tests/support/platform/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace savetest {

class SaveFolderTest : public datatest::MasterDataTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // The host path of a slot's file (".dat", ".bmp", ...).
    static std::filesystem::path file(int slot, const char16_t* extension = u".dat");
    static std::filesystem::path native(const std::u16string& path);

    testsupport::TempDir home;
};

// A 24-bit bottom-up BMP (no colour table) of the size, every pixel black but the first byte `shade`.
std::vector<uint8_t> SmallBmp(uint32_t width, uint32_t height, uint8_t shade);

} // namespace savetest
