// A launcher test's surroundings: settings, documents and the program folder in a temporary folder, the
// launcher's templates registered, dialogs driven without a display, and the shell's program replaced by a
// recorder of what it is asked to open.
#pragma once

#include "platform/dialog/dialog.h"
#include "tests/support/platform/DialogDriver.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class LauncherTest : public ::testing::Test {
  protected:
    explicit LauncherTest(bool showWindows = false) : driver(showWindows), showWindows_(showWindows) {}
    void SetUp() override;
    void TearDown() override;

    // What the shell was asked to open, in order (waits up to two seconds for `count` of them).
    std::vector<std::string> Opened(size_t count = 1);
    // The languages the localisation information offers during the test (caption, id), and the current one.
    void SetLanguages(const std::vector<std::pair<std::u16string, LANGID>>& languages, LANGID current);
    // A DWORD setting of section "main", or `fallback`.
    static DWORD Setting(const char16_t* name, DWORD fallback = 0xFFFFFFFF);

    TempDir home;
    DialogDriver driver;

  private:
    bool showWindows_;
    std::vector<std::pair<std::u16string, LANGID>> savedLanguages_;
    LANGID savedLangid_ = 0;
    int savedKind_ = 0;
};

// Percent-decoding of a URI part.
std::string PercentDecode(const std::string& text);

} // namespace testsupport
