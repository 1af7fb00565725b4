#include "tests/launcher/SheetFixture.h"

#include "app/DialogSupport.h"
#include "app/DirectSound.h"
#include "app/Music.h"
#include "app/Settings.h"
#include "app/Volume.h"
#include "app/WndProc.h"
#include "launcher/settings/SettingsSheet.h"
#include "launcher/settings/SoundPage.h"
#include "platform/win32/wstring.h"
#include "platform/windows.h"

#include <cmath>
#include <fstream>

namespace testsupport {

std::vector<std::pair<UINT, WPARAM>> SheetTest::mainMessages, SheetTest::musicMessages;
std::vector<bool> SheetTest::dialogModes;
int SheetTest::boxAnswer = IDYES;
std::vector<std::string> SheetTest::boxes;

namespace {

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= WM_USER)
        SheetTest::mainMessages.emplace_back(msg, wParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK MusicProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg >= WM_USER)
        SheetTest::musicMessages.emplace_back(msg, wParam);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

HWND MakeWindow(const char* className, WNDPROC proc) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    RegisterClassExA(&wc);
    return CreateWindowExA(0, className, className, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
}

void Drain() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&m);
}

} // namespace

void SheetTest::SetUp() {
    LauncherTest::SetUp();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    g_settings = GameSettings();
    mainMessages.clear();
    musicMessages.clear();
    dialogModes.clear();
    boxes.clear();
    boxAnswer = IDYES;
    DialogBoxHooks hooks;
    hooks.setDialogBoxMode = [](bool enable) {
        dialogModes.push_back(enable);
        return S_OK;
    };
    hooks.log = [](const char*) {};
    SetDialogBoxHooks(hooks);
    SetMessageBoxHook([](LPCWSTR text, LPCWSTR caption, UINT type) {
        boxes.push_back(Utf16ToUtf8(caption ? caption : u"") + "|" + Utf16ToUtf8(text ? text : u""));
        return (type & 0xF) == MB_OK ? IDOK : boxAnswer;
    });
    mainWindow = MakeWindow("SheetTestMain", MainProc);
    musicWindow = MakeWindow("SheetTestMusic", MusicProc);
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_NE(musicWindow, nullptr);
    Drain();
    mainMessages.clear();
    musicMessages.clear();
    SetMainWindow(mainWindow);
    g_Music.hwnd = musicWindow;
    DirectSoundSetPumpMode(true);
    ASSERT_EQ(DirectSound::Initialize(mainWindow), S_OK);
    launcher::ForgetBackVoiceArchiveForTesting();
    launcher::ApplyRunningVolumes();
}

void SheetTest::TearDown() {
    if (g_pDirectSound) {
        g_pDirectSound->Release();
        DeleteDirectSound(g_pDirectSound);
        g_pDirectSound = nullptr;
    }
    DirectSoundSetPumpMode(false);
    g_Music.hwnd = nullptr;
    SetMainWindow(nullptr);
    DestroyWindow(musicWindow);
    DestroyWindow(mainWindow);
    Drain();
    SetDialogBoxHooks(DialogBoxHooks());
    g_settings = GameSettings();
    launcher::ApplyRunningVolumes();
    LauncherTest::TearDown();
}

INT_PTR SheetTest::RunSheet(int command, std::function<void(HWND sheet, HWND page)> act) {
    bool closing = false;
    driver.onIdle = [&](HWND sheet, int turn) {
        if (DialogName(sheet) != std::string("sheet")) {
            if (onOtherIdle)
                onOtherIdle(sheet, turn);
            return;
        }
        if (turn != 0)
            return;
        act(sheet, Page());
        if (IsWindow(sheet) && IsWindowVisible(sheet) && !closing) {
            closing = true;
            DialogCloseBox(sheet);
        }
    };
    launcher::OpenSettingsSheet(command);
    Drain();
    return driver.results.empty() ? -1 : driver.results.back();
}

HWND SheetTest::Page() {
    return launcher::CurrentSettingsPage();
}

void SheetTest::WriteSample(const std::string& relative) {
    // A second of a quiet 440 Hz tone, 16-bit mono at 22050 Hz.
    const int rate = 22050, frames = rate;
    std::string pcm;
    for (int i = 0; i < frames; ++i) {
        const int16_t v = (int16_t)(3000 * std::sin(2 * 3.14159265 * 440 * i / rate));
        pcm += (char)(v & 0xFF);
        pcm += (char)((v >> 8) & 0xFF);
    }
    auto u32 = [](uint32_t v) {
        return std::string{(char)v, (char)(v >> 8), (char)(v >> 16), (char)(v >> 24)};
    };
    auto u16 = [](uint16_t v) { return std::string{(char)v, (char)(v >> 8)}; };
    std::string wav = "RIFF" + u32(36 + (uint32_t)pcm.size()) + "WAVEfmt " + u32(16) + u16(1) + u16(1) +
                      u32(rate) + u32(rate * 2) + u16(2) + u16(16) + "data" + u32((uint32_t)pcm.size()) + pcm;
    home.write("game/" + relative, wav);
}

} // namespace testsupport
