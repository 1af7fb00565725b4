// The notepad disguise and its restore question drawn with GTK under Xvfb.
#include "launcher/disguise/Disguise.h"
#include "launcher/disguise/Notepad.h"
#include "tests/launcher/LauncherFixture.h"
#include "tests/support/platform/GoldenPicture.h"

namespace Disguise_window_test {

namespace {

// The game without a window: the notepad takes its own size.
struct WindowlessHost : launcher::DisguiseHost {
    HWND MainWindow() override { return nullptr; }
    void DialogMode(bool) override {}
    bool ClearFrame() override { return true; }
    std::u16string AppTitle() override { return u"Demo Title"; }
};

class DisguiseWindowTest : public testsupport::LauncherTest {
  protected:
    DisguiseWindowTest() : LauncherTest(true) {}
    void SetUp() override {
        LauncherTest::SetUp();
        SetLanguages({{u"日本語", 0x0411}}, 0x0411);
        launcher::SetDisguiseHost(&host);
        launcher::ForgetPendingMemo();
    }
    void TearDown() override {
        launcher::SetDisguiseHost(nullptr);
        LauncherTest::TearDown();
    }
    void ExpectPicture(const std::string& file, const std::string& golden) {
        std::vector<uint32_t> argb;
        uint32_t w = 0, h = 0;
        ASSERT_TRUE(testsupport::ReadPng(file, &argb, &w, &h)) << golden;
        testsupport::ExpectGolden("launcher", golden, argb, w, h);
    }
    WindowlessHost host;
};

TEST_F(DisguiseWindowTest, NotepadAndQuestionPictures) {
    const std::string notepadFile = (home.path() / "notepad.png").string();
    const std::string questionFile = (home.path() / "question.png").string();
    HWND notepad = nullptr;
    bool saved = false;
    driver.onOpen = [&](HWND dialog, const std::string& name) {
        if (name != "disguise_notepad")
            return;
        notepad = dialog;
        DialogType(GetDlgItem(dialog, 1300), u"買い物\n・パン\n・牛乳");
        PostMessageW(dialog, WM_COMMAND, launcher::kCommandDisguise, 0);
    };
    driver.onIdle = [&](HWND dialog, int turn) {
        if (turn != 3 || testsupport::WindowText(dialog) != u"メモ帳")
            return;
        saved = SaveDialogPicture(notepad, notepadFile.c_str()) &&
                SaveDialogPicture(dialog, questionFile.c_str());
        DialogClick(GetDlgItem(dialog, IDYES));
    };
    EXPECT_TRUE(launcher::RunNotepadDisguise(launcher::MakeFullScreenNotepad));
    ASSERT_TRUE(saved);
    ExpectPicture(notepadFile, "disguise_notepad.png");
    ExpectPicture(questionFile, "disguise_question.png");
}

} // namespace

} // namespace Disguise_window_test
