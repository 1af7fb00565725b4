#include "tests/support/app/WindowProgram.h"

#include "app/D3DApplication.h"
#include "app/MainLoop.h"
#include "app/MainWindow.h"
#include "app/Settings.h"
#include "app/WndProc.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/win32/paths.h"
#include "tests/support/platform/ProgramRunSeams.h"
#include "tests/support/qlib/ProgramHome.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace testsupport {

namespace {
bool (*g_tick)() = nullptr;
bool g_closedByTick = false;

void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD) {
    if (!g_tick || !g_tick())
        return;
    KillTimer(nullptr, id);
    g_closedByTick = true;
    PostMessageA(GetMainWindow(), WM_APP_CLOSE_NOW, 0, 0);
}
} // namespace

void ForgetEarlierProgramRuns() {
    ReleaseSingleInstanceLock();
    g_settings = GameSettings{};
    ForgetEarlierRuns();
}

pid_t ForkForProgramRun() {
    EXPECT_TRUE(StopVideo()) << "a window is still open";
    return fork();
}

bool RunProgramUntil(IStartupServices& startup, bool (*tick)(), void (*postDraw)(void*), unsigned tickMs) {
    ForgetEarlierProgramRuns();
    SetMessageBoxHook([](LPCWSTR, LPCWSTR, UINT type) { return (type & 0xF) == MB_YESNO ? IDYES : IDOK; });
    SetStartupServices(&startup);
    if (postDraw)
        AddPostDrawCallback(postDraw, nullptr);
    g_tick = tick;
    g_closedByTick = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, tickMs, &Tick);
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 1), 0);
    if (!g_closedByTick)
        KillTimer(nullptr, timer);
    g_tick = nullptr;
    if (postDraw)
        RemovePostDrawCallback(postDraw, nullptr);
    SetStartupServices(nullptr);
    SetMessageBoxHook(nullptr);
    return g_closedByTick;
}

bool SaveBackBuffer(const std::filesystem::path& picture) {
    IDirect3DSurface9* target = nullptr;
    if (FAILED(D3DApplication::Get()->device->GetRenderTarget(0, &target)) || !target)
        return false;
    const std::u16string path = GamePathFromHostPath(picture.string());
    const bool saved = SUCCEEDED(D3DXSaveSurfaceToFileW(path.c_str(), D3DXIFF_PNG, target, nullptr, nullptr));
    target->Release();
    return saved;
}

} // namespace testsupport
