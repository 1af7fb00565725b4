// A temporary program folder: VELMORRA_PROGRAM_DIR points at it (the old value comes back at the end) and
// the file-name tables are set up, so data files and pictures written below it are found by the game.
#pragma once

#include "tests/support/platform/TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class ProgramFolder {
  public:
    ProgramFolder();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;
    // Writes a file below the folder ("sprite/pelo.spr").
    void Write(const std::string& relative, const std::string& bytes);
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes);
    // A flat picture of w x h pixels (PNG with alpha).
    void Picture(const std::string& relative, uint32_t w, uint32_t h, uint32_t argb = 0xFFFFFFFF);
    const TempDir& dir() const { return dir_; }

  private:
    TempDir dir_;
    std::string saved_;
    bool hadSaved_ = false;
};

} // namespace testsupport
