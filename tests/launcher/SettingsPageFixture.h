// The launcher's settings tab in a test: a fake Direct3D with one display of three modes (a second one ready
// to add), message boxes answered and recorded, and runs of the launcher that open the tab and act on the
// page.
#pragma once

#include "tests/launcher/LauncherFixture.h"
#include "tests/support/platform/FakeDevice.h"

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

class SettingsPageTest : public LauncherTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Runs the launcher, opens the settings tab and acts on the page; the launcher leaves on the first turn
    // of its loop at which `finished` holds (at once without it).
    int OnPage(DialogDriver& d, std::function<void(HWND page)> act, std::function<bool()> finished = {});
    int OnPage(std::function<void(HWND page)> act, std::function<bool()> finished = {}) {
        return OnPage(driver, act, finished);
    }
    static FakeDirect3D* fake();

    FakeDirect3D::Adapter secondAdapter;
    // The answer of question boxes (boxes with only OK answer IDOK), and every box shown as "caption|text".
    static int boxAnswer;
    static std::vector<std::string> boxes;
};

} // namespace testsupport
