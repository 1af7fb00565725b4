#include "app/Startup.h"

#include "app/Cursor.h"
#include "app/D3DApplication.h"
#include "app/D3DPlane.h"
#include "app/D3DSurface.h"
#include "app/D3DEffect.h"
#include "app/D3DFont.h"
#include "app/D3DTexture.h"
#include "app/ImageCache.h"
#include "app/InstanceGuard.h"
#include "app/DIApplication.h"
#include "app/DialogSupport.h"
#include "app/DirectSound.h"
#include "app/FrameHooks.h"
#include "app/GdiPlus.h"
#include "app/MainLoop.h"
#include "app/MainWindow.h"
#include "app/Music.h"
#include "app/ScriptHost.h"
#include "app/Settings.h"
#include "app/ShellServices.h"
#include "app/Volume.h"
#include "app/WndProc.h"
#include "platform/user/display.h"
#include "platform/win32/locale.h"
#include "platform/win32/heapwarm.h"
#include "platform/win32/startupmarks.h"
#include "platform/win32/time.h"
#include "qlib/FileName.h"
#include "qlib/LocalText.h"
#include "qlib/LocalizeInfo.h"
#include "qlib/PackArchive.h"
#include "qlib/RegistrySettings.h"
#include "qlib/SaveFile.h"
#include "qlib/SystemInformation.h"
#include "qlib/TextEncoding.h"
#include "qlib/VersionBlock.h"
#include "qlib/log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

PicturePlacement g_picture;
BYTE g_programEnding = 0;

namespace {
bool g_fontListener = false;
} // namespace

namespace {

IStartupServices g_defaultStartup;
IStartupServices* g_startup = &g_defaultStartup;

// Heap faulted in on a thread of its own while the GL driver loads: about what the window's GL context, the
// device's set-up and the title's first frame then take from it (the programs' compiling, the pictures decoded,
// converted and copied, the driver's texture storage).
constexpr size_t kHeapFaultedForTheStart = 48u << 20;

IDirect3DDevice9Ex* Device() {
    D3DApplication* app = D3DApplication::Get();
    return app ? app->device : nullptr;
}

// The registries of textures, planes, surfaces, effects and the image cache follow the device.
void InstallResourceHooks() {
    D3DResourceHooks hooks;
    hooks.planesLost = [] { D3DPlane::SurfacesLost(); };
    hooks.texturesLost = [] {
        D3DSurface::OnLostDevice();
        D3DEffect::OnLostDevice();
        D3DTexture::TakeDownAll();
    };
    hooks.texturesRestore = [] { return D3DTexture::RestoreAll(); };
    hooks.planesRestore = [] { return D3DPlane::SurfacesRestore(); };
    hooks.releasePlanes = [] { D3DPlane::ReleaseAll(); };
    hooks.releaseTextures = [] {
        D3DEffect::ReleaseAll();
        D3DSurface::ReleaseAll();
        D3DTexture::ReleaseAll();
    };
    hooks.clearTextureNames = [] { D3DTexture::ClearCacheNames(); };
    hooks.clearImageCache = [] {
        ImageCache::Instance().Clear();
        ImageCache::Instance().ReleaseFactory();
    };
    hooks.stopMeshLoader = StopMeshLoader();
    D3DFont::AddFontHooks(&hooks);
    SetD3DResourceHooks(hooks);
}

// Presentation parameters for the current screen state, filled by the display settings.
void PreparePresentParameters() {
    InitPresentParameters(&g_presentParameters, (UINT)g_screen.width, (UINT)g_screen.height, GetMainWindow(),
                          g_screen.windowed, true);
    DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
    g_presentParameters.Windowed = g_screen.windowed ? TRUE : FALSE;
    g_presentParameters.BackBufferWidth = (UINT)g_screen.width;
    g_presentParameters.BackBufferHeight = (UINT)g_screen.height;
}

DWORD StartupReadDword(const char16_t* name, DWORD def, bool* exists = nullptr) {
    DWORD v = def;
    bool ok = RegReadValue(u"main", name, &v, sizeof v) != 0;
    if (exists)
        *exists = ok;
    return ok ? v : def;
}

// The frame's services in the running program.
class GameFrameServices : public IFrameServices {
  public:
    bool DisguiseActive() override {
        const auto& f = GetLauncherShellServices().disguiseActive;
        return f && f();
    }
    bool DisguiseAllowsPresent() override {
        const auto& f = GetLauncherShellServices().disguiseDrawCover;
        return !f || f();
    }
    // Frames come at the display's rate: held there by the pacing, or by the present's own wait where the
    // display has a vertical blank and vsync is on.
    double MinFrameInterval() override {
        D3DApplication* app = D3DApplication::Get();
        if (!app || !app->device)
            return 0;
        D3DDISPLAYMODE mode{};
        const double rate = SUCCEEDED(app->device->GetDisplayMode(0, &mode)) ? mode.RefreshRate : 0.0;
        return DisplayFrameInterval(rate, D3D9PresentWaitsForVerticalBlank(app->device));
    }
    bool HasDevice() override { return g_startup->DeviceExists(); }
    HRESULT TestCooperativeLevel() override {
        IDirect3DDevice9Ex* d = Device();
        return d ? d->TestCooperativeLevel() : S_OK;
    }
    HRESULT BeginScene() override {
        IDirect3DDevice9Ex* d = Device();
        return d ? d->BeginScene() : E_FAIL;
    }
    HRESULT EndScene() override {
        IDirect3DDevice9Ex* d = Device();
        return d ? d->EndScene() : E_FAIL;
    }
    void ClearToBlack() override {
        if (IDirect3DDevice9Ex* d = Device())
            d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    }
    void SetOverlayStates() override {
        IDirect3DDevice9Ex* d = Device();
        if (!d)
            return;
        d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
        d->SetRenderState(D3DRS_ZENABLE, FALSE);
        d->SetRenderState(D3DRS_FOGENABLE, FALSE);
        SetBlendStates(d);
    }
    void UpdateSprites(double dt) override {
        if (const auto& update = GetSpriteFrameHooks().updateSprites)
            update(dt);
    }
    void DrawSprites() override {
        if (const auto& draw = GetSpriteFrameHooks().drawSprites)
            draw();
    }
    void UpdateMenus(double dt) override {
        if (const auto& update = GetMenuFrameHooks().updateMenus)
            update(dt);
    }
    void DrawMenus() override {
        if (const auto& draw = GetMenuFrameHooks().drawMenus)
            draw();
    }
    void UpdateWidgets(double dt) override {
        if (const auto& update = GetWidgetFrameHooks().updateWidgets)
            update(dt);
    }
    void DrawWidgets() override {
        if (const auto& draw = GetWidgetFrameHooks().drawWidgets)
            draw();
    }
    void AdvanceWidgetSerial() override {
        if (const auto& advance = GetWidgetFrameHooks().advanceWidgetSerial)
            advance();
    }
    void ClearBalloonMarks() override {
        if (const auto& clear = GetWidgetFrameHooks().clearBalloonMarks)
            clear();
    }
    void DrawBalloons() override {
        if (const auto& draw = GetWidgetFrameHooks().drawBalloons)
            draw();
    }
    void UpdatePlanes(double dt) override {
        CriticalSectionLock lk(GraphicsLock());
        D3DPlane::UpdatePass(dt);
    }
    void DrawPlaneOverlay() override {
        CriticalSectionLock lk(GraphicsLock());
        if (IDirect3DDevice9Ex* d = Device())
            SetBlendStates(d);
        D3DPlane::OverlayPass();
    }
    HRESULT Present() override {
        IDirect3DDevice9Ex* d = Device();
        return d ? d->PresentEx(nullptr, nullptr, nullptr, nullptr, 0) : E_FAIL;
    }
    void ResetDevice() override {
        if (D3DApplication* app = D3DApplication::Get())
            app->Reset(&g_presentParameters);
    }
    bool ScriptRunning() override { return scriptRunning || ScriptHost().ScriptRunning(); }
    bool ScenarioEndOfFrameRequested() override {
        return ScriptHost().SnapshotRequested() || ScriptHost().DeferredWorkPending();
    }
    void ScenarioEndOfFrameStep() override {
        if (ScriptHost().SnapshotRequested())
            ScriptHost().SnapshotForSave();
        ScriptHost().RunDeferredWork();
    }
    bool SystemMenuOpen() override {
        const auto& f = GetSystemMenuServices().systemMenuOpen;
        return f && f();
    }
    void SetCursorType(int type) override { ::SetCursorType(type); }
    void UpdateCursor(double dt) override {
        ::UpdateCursor(dt);
        CursorMover mover;
        mover.getPosition = [](POINT* pt) {
            if (!GetCursorPos(pt))
                return false;
            if (!IsScreenSpaceClient())
                ScreenToClient(GetMainWindow(), pt);
            return true;
        };
        mover.setPosition = [](int x, int y) {
            POINT pt{x, y};
            if (!IsScreenSpaceClient())
                ClientToScreen(GetMainWindow(), &pt);
            SetCursorPos(pt.x, pt.y);
        };
        UpdateCursorAutoMove(dt, g_settings.cursorAutoMove != 0, (int)g_settings.cursorSpeed, mover);
    }
    bool HasSoftwareCursor() override { return ::HasSoftwareCursor(); }
    void DrawFrameRate() override { DrawFrameRateOverlay(); }
    void DrawSoftwareCursor() override { ::DrawSoftwareCursor(); }

    bool scriptRunning = false;

  private:
    static void SetBlendStates(IDirect3DDevice9Ex* d) {
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }

  public:
    bool WindowMinimized() override { return GetMainWindow() && IsIconic(GetMainWindow()); }
    bool WindowVisible() override { return GetMainWindow() && IsWindowVisible(GetMainWindow()); }
    bool Windowed() override { return g_screen.windowed; }
    void PostToMainWindow(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (HWND w = GetMainWindow())
            PostMessageA(w, msg, wParam, lParam);
    }
    void AddInputClock(double dt) override {
        if (DIApplication* in = DIApplication::Get())
            in->AddTime(dt);
    }
    void PollInput() override {
        if (DIApplication* in = DIApplication::Get())
            in->Poll(7);
    }
    bool PadButton9WentDown() override {
        DIApplication* in = DIApplication::Get();
        return in && in->IsPadButtonTrigger(9);
    }
    bool ChangeDisplayMode(int mode) override { return ::ChangeDisplayMode(mode); }
    void SelectMessagePool() override { TRANS_CODE::select_pool(TRANS_CODE::pool_t::message); }
    void RecycleScratchText() override {
        TRANS_CODE::select_pool(TRANS_CODE::pool_t::frame);
        RefreshWorkStringBuffer();
    }
    bool TakeInputChanged() override {
        DIApplication* in = DIApplication::Get();
        return in && in->TakeChanged();
    }
    void WriteSafetyQuit(DWORD value) override { RegWriteDword(value, u"main", u"SafetyQuit"); }
};

// The main window's view of the rest of the program.
class GameShellServices : public IShellServices {
  public:
    bool DisguiseActive() override {
        const auto& f = GetLauncherShellServices().disguiseActive;
        return f && f();
    }
    LRESULT DisguiseFilter(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
        const auto& f = GetLauncherShellServices().disguiseFilter;
        return f ? f(hwnd, msg, wParam, lParam) : 1;
    }
    int DisguiseCloseDecision() override {
        const auto& f = GetLauncherShellServices().disguiseAskQuit;
        return f ? f() : 2;
    }
    int DisguiseShowCommand(int offered) override {
        const auto& f = GetLauncherShellServices().disguisePassValue;
        return f ? f(offered) : offered;
    }
    void DisguiseSizeChanged() override {
        if (const auto& f = GetLauncherShellServices().disguiseWindowMoved)
            f();
    }
    bool CanToggleDisguise() override {
        const auto& f = GetLauncherShellServices().disguiseAvailable;
        return f && f();
    }
    void ToggleDisguise() override {
        if (const auto& f = GetLauncherShellServices().toggleDisguise)
            f();
    }
    int DisguiseTypeFullScreen() override { return (int)g_settings.fullScreenDisguiseType; }
    // The scenario player answers through the script host.
    void ToggleFastForward() override { ScriptHost().ToggleFastForward(); }
    void ToggleAutoMode() override { ScriptHost().ToggleAutoMode(); }
    void OpenBacklog() override { ScriptHost().OpenBacklog(); }
    bool FastForwardOn() override { return ScriptHost().FastForwardOn(); }
    bool AutoModeOn() override { return ScriptHost().AutoModeOn(); }
    bool LoadAllowed() override { return ScriptHost().LoadAllowed(); }
    bool SaveAllowed() override { return ScriptHost().SaveAllowed(); }
    bool ReturnToTitleAllowed() override { return ScriptHost().ReturnToTitleAllowed(); }
    bool BacklogBlocked() override { return ScriptHost().BacklogBlocked(); }
    int BacklogCount() override { return ScriptHost().BacklogCount(); }
    bool ScenarioAllowsModes() override { return ScriptHost().ScenarioAllowsModes(); }
    void DumpScenarioState() override { ScriptHost().DumpScenarioState(); }
    // The frame menus see every message and never consume one.
    LRESULT MenusHandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (const auto& handle = GetMenuFrameHooks().menusHandleMessage)
            handle(msg, wParam, lParam);
        return 1;
    }
    bool MenusAllHidden() override {
        const auto& f = GetMenuFrameHooks().menusAllHidden;
        return f ? f() : true;
    }
    bool InputExists() override { return DIApplication::Get() != nullptr; }
    bool InputHandleMessage(HWND, UINT* msg, WPARAM* wParam, LPARAM* lParam) override {
        DIApplication* in = DIApplication::Get();
        return in && in->HandleMessage(*msg, *wParam, *lParam);
    }
    void InputRefresh(bool clear) override {
        if (DIApplication* in = DIApplication::Get())
            in->Refresh(clear);
    }
    void InputSetAcquire(int mask, bool acquire) override {
        if (DIApplication* in = DIApplication::Get())
            in->SetAcquire((DWORD)mask, acquire);
    }
    void PlayMenuSound(const char* name) override {
        std::u16string wide(name, name + std::strlen(name));
        LPCWSTR path = CreateFileName(8, wide.c_str());
        if (path && *path)
            DirectSound::PlayWave(quillon::sound::se_level(quillon::sound::g_sound_level) - 10000, path,
                                  0x80 /* DSBCAPS_CTRLVOLUME */, 1.0f);
    }
    void PauseSound(bool paused) override { PauseMusic(paused ? 1 : 0); }
    bool SaveScreenshot(char16_t* path, size_t capacity) override { return ::SaveScreenshot(path, capacity); }
    bool CursorHasPicture() override { return ::CursorHasPicture(); }
    void ShowSettingsSheet(int command) override {
        if (const auto& f = GetLauncherShellServices().openSettingsSheet)
            f(command);
    }
    void ShowVersionDialog() override {
        if (const auto& f = GetLauncherShellServices().showVersionDialog)
            f(GetMainWindow());
    }
    int ShowDisplayModeFailureDialog(bool windowFailed) override {
        const auto& f = GetLauncherShellServices().showModeFailedDialog;
        return f ? f(GetMainWindow(), windowFailed) : IDOK;
    }
    void ComposeSupportMail() override {
        if (const auto& f = GetLauncherShellServices().sendSupportMail)
            f(GetMainWindow());
    }
    void OpenPostingDialog(const char16_t* path) override {
        if (const auto& f = GetLauncherShellServices().openPostingDialog)
            f(GetMainWindow(), path);
    }
    void OpenUrl(const char* url) override {
        std::u16string wide(url, url + std::strlen(url));
        ShellExecuteW(GetMainWindow(), u"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    void OpenScreenshotFolder() override {
        std::u16string folder = CreateUserFileName(0, u"ss");
        if (!PathFileExistsW(folder.c_str()))
            SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        ShellExecuteW(GetMainWindow(), u"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    bool HardwareCursor() override { return CanUseHardwareCursor(); }
    void ShowHardwareCursor(bool show) override { ::ShowHardwareCursor(show, true); }
    void SetCursorType(int type) override { ::SetCursorType(type); }
    void RequestSaveLoad(int command, int direction, int quick) override {
        if (const auto& f = GetSystemMenuServices().requestSaveLoad)
            f(command, direction, quick);
    }
    void RestartGame() override { ScriptHost().RestartGame(); }
    void ConfirmReturnToTitle() override {
        if (const auto& f = GetSystemMenuServices().confirmReturnToTitle)
            f();
    }
    bool OpenSystemMenu() override {
        const auto& f = GetSystemMenuServices().openSystemMenu;
        return f ? f() : false;
    }
    bool SystemMenuOpen() override {
        const auto& f = GetSystemMenuServices().systemMenuOpen;
        return f ? f() : false;
    }
    bool IsQuitConfirmationOpen() override {
        const auto& f = GetSystemMenuServices().quitConfirmationOpen;
        return f ? f() : false;
    }
    bool CanOpenSystemMenu() override {
        const auto& f = GetSystemMenuServices().canOpenSystemMenu;
        return f ? f() : false;
    }
    bool IsSaveLoadFree() override {
        const auto& f = GetSystemMenuServices().saveLoadFree;
        return f ? f() : true;
    }
    bool QuickSaveExists() override {
        const auto& f = GetSystemMenuServices().quickSaveExists;
        return f ? f() : false;
    }
    // Without the in-game system menus, the quit confirmation is a Yes/No box over the game.
    void ConfirmQuit() override {
        if (const auto& f = GetSystemMenuServices().confirmQuit) {
            f();
            return;
        }
        if (quitOpen_)
            return;
        PlayMenuSound("se001");
        MessageBoxRequest box;
        box.owner = GetMainWindow();
        box.text = u"Quit the game?";
        box.caption = INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_TITLE_QUESTION);
        box.type = MB_YESNO | MB_ICONQUESTION;
        box.quitAnswer = IDYES;
        PostMessageBoxRequest(GetMainWindow(), box);
    }
    bool DeviceExists() override { return g_startup->DeviceExists(); }
    bool DeviceReady() override { return g_screen.deviceReady != 0; }
    bool Windowed() override { return g_screen.windowed; }
    bool ToggleDisplayMode() override { return ::ToggleDisplayMode(); }
    void SaveWindowRect() override { ::SaveWindowRect(); }
    void FitWindowToScreen() override {
        HWND hwnd = GetMainWindow();
        RECT r{0, 0, g_screen.width, g_screen.height};
        AdjustWindowRectForDpi(&r, kWindowStyle, TRUE, WS_EX_APPWINDOW, GetDpiForWindow(hwnd));
        RECT cur;
        GetWindowRect(hwnd, &cur);
        if (cur.right - cur.left != r.right - r.left || cur.bottom - cur.top != r.bottom - r.top)
            SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, r.right - r.left, r.bottom - r.top,
                         SWP_NOMOVE | SWP_FRAMECHANGED);
    }

  private:
    bool quitOpen_ = false;
};

GameFrameServices g_frameServices;
GameShellServices g_shellServices;

void LogStartLines() {
    const VS_FIXEDFILEINFO* v = GetModuleFileVersion();
    int major = v ? (int)HIWORD(v->dwProductVersionMS) : 0;
    int minor = v ? (int)LOWORD(v->dwProductVersionMS) : 0;
    int third = v ? (int)HIWORD(v->dwProductVersionLS) : 0;
    char letter = third > 0 && third <= 26 ? (char)('a' + third - 1) : ' ';
    std::string title = Utf16ToUtf8(GetAppTitle().c_str());
    quillon::log_print_u8("Product:         %s%s%s Ver.%d.%02d%c%s", title.c_str(), "", "", major, minor,
                          letter, "");
    SYSTEMTIME local{}, utc{};
    GetLocalTime(&local);
    GetSystemTime(&utc);
    TIME_ZONE_INFORMATION tz{};
    bool haveZone = GetTimeZoneInformation(&tz) != TIME_ZONE_ID_INVALID;
    int offset = -(int)tz.Bias;
    quillon::log_print_u8("%s", FormatLogTime(local, offset, haveZone, utc).c_str());
    quillon::log_print_w(u"ExecutePath:     %s", GetExecutablePath().c_str());
    quillon::log_print_w(u"WritePath:       %s", CreateUserFileName(0, u""));
    quillon::log_print_w(u"LogPath:         %s", GetLogFileName());
}

int Exit() {
    g_startup->ShutdownGame();
    g_startup->CloseScripts();
    g_startup->ReleaseProgramObjects();
    if (const auto& close = GetWidgetFrameHooks().closeTooltip)
        close();
    g_programEnding = 1;
    g_startup->StopLive2D();
    ReleaseCursor();
    ReleaseFrameRateFont();
    D3DFont::ReleaseAll();
    if (g_fontListener) {
        D3DApplication::RemoveResetListener(D3DFont::RestoreTextures, nullptr);
        g_fontListener = false;
    }
    SetDialogBoxHooks({});
    GDIPLUS::Uninitialize();
    DIApplication::Release();
    g_startup->ReleaseDevice();
    DestroyMusicWindow();
    if (g_pDirectSound) {
        DeleteDirectSound(g_pDirectSound);
        g_pDirectSound = nullptr;
    }
    SetFrameServices(nullptr);
    SetShellServices(nullptr);
    UnregisterMainWindowClass();
    return 0;
}

} // namespace

bool IStartupServices::CreateDirect3D(bool prefer9On12) {
    return D3DApplication::Create(prefer9On12);
}

HRESULT IStartupServices::SetDevice() {
    D3DApplication* app = D3DApplication::Get();
    if (!app)
        return E_FAIL;
    InstallResourceHooks();
    PreparePresentParameters();
    return app->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL);
}

bool IStartupServices::DeviceExists() {
    return Device() != nullptr;
}

bool IStartupServices::DeviceCanMipMap() {
    D3DApplication* app = D3DApplication::Get();
    return !app || (app->caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP) != 0;
}

void IStartupServices::LogVideoMemory() {
    if (D3DApplication* app = D3DApplication::Get())
        app->LogVideoMemory();
}

void IStartupServices::ClearBackBuffer() {
    if (IDirect3DDevice9Ex* d = Device())
        d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
}

HRESULT IStartupServices::OpenPad(DIApplication* in) {
    HRESULT pad = in->SetPadDevice(nullptr, (DWORD)-1);
    if (FAILED(pad) || pad == S_FALSE)
        pad = in->SetPadDevice(nullptr, 0);
    return pad;
}

void IStartupServices::ReleaseDevice() {
    D3DApplication::Release();
}

int IStartupServices::ShowLanguageDialog(LANGID* chosen) {
    // Without the dialog: the installed language that matches the environment, else the first one.
    const auto& info = INTERNATIONAL::LocalizeInfoEx::instance();
    LANGID user = GetUserDefaultLangID();
    for (const auto& [caption, id] : info.languages)
        if (id == user) {
            *chosen = id;
            return IDOK;
        }
    for (const auto& [caption, id] : info.languages)
        if ((id & 0x3FF) == (user & 0x3FF)) {
            *chosen = id;
            return IDOK;
        }
    *chosen = info.languages.empty() ? 0x0409 : info.languages.front().second;
    return IDOK;
}

void SetStartupServices(IStartupServices* services) {
    g_startup = services ? services : &g_defaultStartup;
}

PicturePlacement ComputePicturePlacement(int width, int height) {
    PicturePlacement p;
    double s = std::min(width / 1280.0, height / 720.0);
    int w = (int)(1280 * s), h = (int)(720 * s);
    int x = (width - w) / 2, y = (height - h) / 2;
    p.rect = {x, y, x + w, y + h};
    p.aspect = h ? (double)w / h : 16.0 / 9.0;
    return p;
}

std::string FormatLogTime(const SYSTEMTIME& local, int offsetMinutes, bool haveZone, const SYSTEMTIME& utc) {
    char buf[96];
    if (haveZone) {
        int a = std::abs(offsetMinutes);
        std::snprintf(buf, sizeof buf, "Time:            %04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d",
                      local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond,
                      offsetMinutes < 0 ? '-' : '+', a / 60, a % 60);
    } else {
        std::snprintf(buf, sizeof buf, "Time:            %04d-%02d-%02dT%02d:%02d:%02dZ", utc.wYear,
                      utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond);
    }
    return buf;
}

int WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const char16_t* const userRoot = u"Orvendale\\velmorra_2_trial";
    SetupFileNameTables(userRoot);
    // Before anything of the user's is touched: a second copy ends here, changing nothing of the first.
    const InstanceGuard guard = GuardInstance(userRoot);
    if (guard.lock == InstanceLock::HeldElsewhere)
        return 0;
    // The run starts as a fresh process does: the window procedure, the pause state, the frame counters and
    // the screen state of an earlier run in this process (which ended closing, with its clock reading and
    // its frame serial) do not carry over.
    g_wnd = WindowProcState{};
    g_pause = PauseState{};
    g_frame = FrameCounters{};
    g_screen = ScreenState{};
    g_programEnding = 0;

    // Crash guard: the last run did not end in order.
    if (StartupReadDword(u"SafetyQuit", 0) != 0) {
        if (StartupReadDword(u"SafetyPause", 0) != 0) {
            g_settings.pauseInactive = 1;
            RegWriteDword(1, u"main", u"PauseInactive");
        }
        if (g_startup->ShowSafetyDialog() == IDCANCEL)
            return 0;
    }

    platform::StartupMark("entry");
    SaveFile(GetLogFileName(), nullptr, 0, 0);
    OpenPackArchives(CreateFileName(0, u"*.pak"));
    platform::StartupMark("archives-opened");
    ScreenMode size = ChooseDefaultScreenSize();
    g_screen.width = size.width;
    g_screen.height = size.height;
    LogSystemInformation();
    LogStartLines();
    // Another thread faults in the heap that the window, the device's set-up and the title's first frame will
    // take, while this one goes on: a fresh page faulted in on first touch costs tens of microseconds on some
    // virtual machines, and the way to the first frame takes thousands. The thread is made before the driver's
    // loading starts, which would make it wait.
    platform::HeapPrefault startHeap(kHeapFaultedForTheStart);
    // The GL driver's libraries load beside the rest of the start-up until the main window needs them. Not
    // before the archives' threads are started, nor before this thread's first log line: a thread made while
    // a library loads waits for the load, and so does the first line of a thread, which registers the release
    // of its line buffers at the thread's end.
    platform::PreloadGraphicsDriver();
    // Settings trouble from before the log existed, and what the instance guard found.
    StartSettingsReports();
    LogInstanceGuard(guard);

    const auto& info = INTERNATIONAL::LocalizeInfoEx::instance();
    quillon::log_print_w(u"Locale           %s", info.tag.c_str());
    if (!info.error.empty())
        quillon::log_print("\nError: Localize information load error.\n       %s\n", info.error.c_str());
    for (const std::string& warning : info.warnings)
        quillon::log_print("Warning: localize.json: %s.", warning.c_str());

    g_settings.d3d9On12 = 0; // no 9-on-12 layer here
    if (!g_startup->CreateDirect3D(false))
        return Exit();

    ReadGameSettings(g_settings);
    if (RegValueExists(u"main", u"EnableImageCache"))
        EnableImageCache = (int32_t)g_settings.enableImageCache;
    VolumeSettings vol;
    vol.master = g_settings.masterVolume;
    vol.sound = g_settings.soundVolume;
    vol.music = g_settings.musicVolume;
    vol.voice = g_settings.voiceVolume;
    vol.back = g_settings.backVolume;
    vol.masterMute = g_settings.masterMute;
    vol.soundMute = g_settings.soundMute;
    vol.musicMute = g_settings.musicMute;
    vol.voiceMute = g_settings.voiceMute;
    vol.backMute = g_settings.backMute;
    ApplyVolumeSettings(vol);

    // Language.
    if (info.languages.size() == 1) {
        if (info.languages[0].second != 0)
            RegWriteDword(info.languages[0].second, u"main", u"Language");
    } else if (info.languages.size() > 1) {
        DWORD lang = StartupReadDword(u"Language", 0);
        if (lang == 0 || lang > 0xFFFF) {
            LANGID chosen = 0;
            if (g_startup->ShowLanguageDialog(&chosen) == IDCANCEL)
                return Exit();
            RegWriteDword(chosen, u"main", u"Language");
        }
    }

    LoadCursorTable();

    // Network consent, asked once.
    bool haveConsent = false;
    g_settings.connectNetwork = StartupReadDword(u"ConnectNetwork", 0, &haveConsent);
    if (!haveConsent) {
        g_settings.connectNetwork = g_startup->AskNetworkConsent() ? 1 : 0;
        RegWriteDword(g_settings.connectNetwork, u"main", u"ConnectNetwork");
    }
    bool haveAuto = false;
    g_settings.autoUpdate = StartupReadDword(u"AutoUpdate", 0, &haveAuto);
    if (!haveAuto) {
        g_settings.autoUpdate = g_settings.connectNetwork;
        RegWriteDword(g_settings.autoUpdate, u"main", u"AutoUpdate");
    }
    g_settings.userAccount.clear();
    {
        std::vector<BYTE> account(0x8400);
        DWORD got = 0;
        if (RegReadValue(u"main", u"UserAccount", account.data(), (DWORD)account.size(), &got) && got)
            g_settings.userAccount.assign(account.begin(), account.begin() + got);
    }
    if (g_settings.connectNetwork && g_settings.autoUpdate && g_startup->UpdateEndsProgram())
        return Exit();
    if (!g_startup->ShaderCompilerPresent())
        return Exit();
    platform::StartupMark("settings-read");
    if (g_startup->ShowLauncher() == IDCANCEL)
        return Exit();
    platform::StartupMark("launcher-closed");

    g_settings.interfaceTextSize = (int)(25 * std::min(g_screen.width / 1280.0, g_screen.height / 720.0));
    g_startup->ReadMessageFontSetting();

    RegWriteDword(1, u"main", u"SafetyQuit");
    SetFrameServices(&g_frameServices);
    SetShellServices(&g_shellServices);
    // Making the window would only wait for the driver's libraries: the heap is faulted in until they have
    // loaded, and then goes to the window's GL context, the device and the first frame, while the rest of it
    // is faulted in on.
    platform::WaitForGraphicsDriverPreload();
    startHeap.HandOver();
    HWND hwnd = CreateMainWindow();
    if (!hwnd)
        return Exit();
    platform::StartupMark("window");
    DisplayDeviceHooks displayHooks;
    displayHooks.exists = [] { return Device() != nullptr; };
    displayHooks.testCooperativeLevel = []() -> HRESULT {
        IDirect3DDevice9Ex* d = Device();
        return d ? d->TestCooperativeLevel() : S_OK;
    };
    displayHooks.canRunWindowed = [] {
        D3DApplication* app = D3DApplication::Get();
        return !app || (app->supportFlags & 2) != 0;
    };
    displayHooks.reset = [] {
        D3DApplication* app = D3DApplication::Get();
        if (!app || !app->device)
            return true;
        PreparePresentParameters();
        return SUCCEEDED(app->Reset(&g_presentParameters));
    };
    SetDisplayDeviceHooks(displayHooks);
    ApplyWindowMode(g_screen.windowed ? 0 : 1);
    PlaceWindowOnMonitor();

    if (quillon::log_enabled)
        quillon::log_print("\r\n[DirectSound]");
    DirectSound::Initialize(hwnd);
    CreateMusicWindow(hwnd);

    if (quillon::log_enabled)
        quillon::log_print("\r\n[Direct3D]");
    if (FAILED(g_startup->SetDevice())) {
        MessageBoxW(hwnd, INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_DEVICE_FAILED),
                    INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_TITLE_ERROR), MB_ICONERROR);
        return Exit();
    }
    if (!g_startup->DeviceCanMipMap())
        g_settings.mipMap = 0;
    g_startup->LogVideoMemory();
    g_startup->ClearBackBuffer();
    g_picture = ComputePicturePlacement(g_screen.width, g_screen.height);
    g_screen.deviceReady = 1;
    platform::StartupMark("device");

    if (quillon::log_enabled)
        quillon::log_print("\r\n[Input]");
    DIApplication::Initialize();
    if (DIApplication* in = DIApplication::Get()) {
        in->window_ = hwnd;
        in->SetMouseDevice();
        in->SetKeyboardDevice();
        g_padReady = 0;
        HRESULT pad = g_startup->OpenPad(in);
        g_padReady = SUCCEEDED(pad) ? 1 : 0;
        quillon::log_print("Mouse: %s", in->mouse_->raw ? "RawInput" : "WindowsMessage");
        if (in->swapButtons_)
            quillon::log_print("  Swap the left and right buttons.");
        quillon::log_print("Keyboard: %s", in->keyboard_->raw ? "RawInput" : "WindowsMessage");
        in->LogPad();
        quillon::log_print("");
    }

    if (!GDIPLUS::Initialize() || !g_startup->DeviceExists())
        return Exit();
    if (const auto& load = GetMenuFrameHooks().loadWindowFrame)
        load();
    D3DApplication::AddResetListener(D3DFont::RestoreTextures, nullptr);
    g_fontListener = true;
    SetCursorType(0);
    DialogBoxHooks dialogHooks;
    dialogHooks.setDialogBoxMode = [](bool enable) -> HRESULT {
        IDirect3DDevice9Ex* d = Device();
        return d ? d->SetDialogBoxMode(enable ? TRUE : FALSE) : S_OK;
    };
    dialogHooks.applyCursorType = [](int type) {
        g_cursor.applied = type;
        UpdateCursor(0);
    };
    dialogHooks.disguiseActive = [] { return ShellServices().DisguiseActive(); };
    SetDialogBoxHooks(dialogHooks);
    g_settings.textureFilterMin = StartupReadDword(u"TextureFilterMin", 1);
    g_settings.textureFilterMag = StartupReadDword(u"TextureFilterMag", 1);
    MoveWindowToDeviceMonitor();

    platform::StartupMark("graphics-services");
    g_startup->StartLive2D();
    g_startup->ReadSaveSlotList();
    g_startup->SetupScripts();
    platform::StartupMark("scripts-set-up");
    g_frameServices.scriptRunning = g_startup->StartScripts();
    platform::StartupMark("scripts-started");

    HACCEL accelerators = LoadMainAccelerators();
    RunMessageLoop(hwnd, accelerators);
    if (accelerators)
        DestroyAcceleratorTable(accelerators);
    return Exit();
}
