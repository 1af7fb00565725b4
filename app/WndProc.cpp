#include "app/WndProc.h"

#include "app/CommandIds.h"
#include "app/DialogSupport.h"
#include "app/MainLoop.h"
#include "app/MainMenu.h"
#include "app/Process.h"
#include "app/Settings.h"
#include "app/ShellServices.h"
#include "qlib/LocalText.h"
#include "qlib/RegistrySettings.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <map>
#include <thread>

WindowProcState g_wnd;

namespace {

// lParam of command CMD_MENU when the menu key asked for the menu (the mouse at the top edge sends 0).
constexpr LPARAM kMenuFromKey = 1;

IShellServices g_defaultShell;
IShellServices* g_shell = &g_defaultShell;
HWND g_mainWindow = nullptr;
IProgramDialog* g_programDialog = nullptr;
std::shared_ptr<INPUTTEXTINFO> g_textInput;
// Message box requests by id: messages carry the id, never a pointer.
std::map<LPARAM, MessageBoxRequest> g_boxes;
LPARAM g_nextBoxId = 1;
// The Application key opens the menu when it is let go, as a context-menu key does, and only when nothing was
// typed or pressed while it was held: held down it is the modifier of the developer words typed meanwhile.
struct MenuKeyState {
    bool held = false;
    bool used = false;
};
MenuKeyState g_menuKey;

DWORD WndProcReadDword(const char16_t* name, DWORD def) {
    DWORD v = def;
    RegReadValue(u"main", name, &v, sizeof v);
    return v;
}

void Refresh() {
    g_shell->InputRefresh(g_pause.paused != 0);
}

// Full screen asks before a command that leaves it; false when the player says no.
bool AskLeaveFullScreen(HWND hwnd) {
    if (g_shell->Windowed())
        return true;
    EnableDialogBox(true);
    int answer = MessageBoxW(hwnd, INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_LEAVE_FULL_SCREEN),
                             INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_TITLE_WARNING),
                             MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
    EnableDialogBox(false);
    if (answer != IDYES)
        return false;
    g_shell->ToggleDisplayMode();
    return true;
}

MenuStateInput CurrentMenuStateInput() {
    MenuStateInput in;
    in.windowed = g_shell->Windowed();
    in.disguiseActive = g_shell->DisguiseActive();
    in.canToggleDisguise = g_shell->CanToggleDisguise();
    in.fastForwardOn = g_shell->FastForwardOn();
    in.autoModeOn = g_shell->AutoModeOn();
    in.captureFormat = WndProcReadDword(u"CaptureFormat", 3);
    in.saveLoadFree = g_shell->IsSaveLoadFree();
    in.loadAllowed = g_shell->LoadAllowed();
    in.saveAllowed = g_shell->SaveAllowed();
    in.returnToTitleAllowed = g_shell->ReturnToTitleAllowed();
    in.systemMenuOpen = g_shell->SystemMenuOpen();
    in.quickSaveExists = g_shell->QuickSaveExists();
    in.quitConfirmationOpen = g_shell->IsQuitConfirmationOpen();
    in.scriptOnTop = IsTopProcess("Script");
    in.backlogBlocked = g_shell->BacklogBlocked();
    in.backlogCount = g_shell->BacklogCount();
    in.canOpenSystemMenu = g_shell->CanOpenSystemMenu();
    in.scenarioAllowsModes = g_shell->ScenarioAllowsModes();
    in.menusAllHidden = g_shell->MenusAllHidden();
    in.postingReady = WndProcReadDword(u"ConnectNetwork", 0) == 1 &&
                      RegValueExists(u"main", u"UserAccount") && g_shell->PostingAvailable();
    return in;
}

// A setting the window's menu changes takes effect at once, not only at the next start.
void SetCaptureFormat(DWORD value) {
    RegWriteDwordIfChanged(value, 3, u"main", u"CaptureFormat");
    g_settings.captureFormat = value;
}

void ActivationChanged(HWND hwnd, bool active) {
    if (!g_shell->DeviceExists())
        return;
    bool windowed = g_shell->Windowed();
    if (!windowed) {
        if (g_wnd.closing)
            return;
        if (active && IsIconic(hwnd))
            ShowWindow(hwnd, SW_SHOW);
        if (!active)
            ShowWindow(hwnd, g_shell->DisguiseShowCommand(SW_SHOWMINIMIZED));
    }
    if (active)
        g_pause.gameRuns = 1;
    else
        g_pause.gameRuns =
            (WndProcReadDword(u"PauseInactive", 0) == 0 && windowed && !IsIconic(hwnd)) ? 1 : 0;
    RegWriteDword((!active && g_pause.gameRuns) ? 1 : 0, u"main", u"SafetyPause");
    if (!g_pause.gameRuns)
        g_pause.paused = 1;
    else if (!g_shell->DisguiseActive())
        g_pause.paused = 0;
    g_shell->PauseSound(g_pause.paused != 0);
    g_shell->PauseVoices(g_pause.paused != 0);
    g_shell->InputSetAcquire(7, active);
    if (active)
        Refresh();
}

void CloseNow(HWND hwnd) {
    g_wnd.closing = 1;
    g_wnd.ending = 1;
    if (g_shell->DeviceReady() && g_shell->Windowed()) {
        if (IsIconic(hwnd))
            ShowWindow(hwnd, SW_RESTORE);
        if (!IsWindowVisible(hwnd))
            ShowWindow(hwnd, SW_SHOWNA);
    }
    g_shell->SaveWindowRect();
    ShowWindow(hwnd, SW_HIDE);
    DestroyWindow(hwnd);
}

LRESULT Command(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    int cmd = LOWORD(wParam);
    bool noDisguise = !g_shell->DisguiseActive();
    switch (cmd) {
    case CMD_QUICK_LOAD:
        if (noDisguise)
            g_shell->RequestSaveLoad(CMD_LOAD_SLOT_FIRST, 1, -1);
        return 0;
    case CMD_QUICK_SAVE:
        if (noDisguise)
            g_shell->RequestSaveLoad(CMD_SAVE_SLOT_FIRST, -1, -1);
        return 0;
    case CMD_RETURN_TO_TITLE:
        if (noDisguise)
            g_shell->ConfirmReturnToTitle();
        return 0;
    case CMD_EXIT:
        g_wnd.closing = 1;
        SendMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case CMD_DISPLAY_MODE:
        if (noDisguise) {
            g_shell->SaveWindowRect();
            g_shell->ToggleDisplayMode();
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case CMD_SCREENSHOT:
    case CMD_SCREENSHOT_POST: {
        g_shell->PlayMenuSound("se005");
        char16_t path[MAX_PATH] = {};
        bool saved = g_shell->SaveScreenshot(path, MAX_PATH);
        if (cmd == CMD_SCREENSHOT_POST && saved && WndProcReadDword(u"ConnectNetwork", 0) == 1 &&
            RegValueExists(u"main", u"UserAccount") && g_shell->PostingAvailable()) {
            EnableDialogBox(true);
            g_shell->OpenPostingDialog(path);
            EnableDialogBox(false);
        }
        return 0;
    }
    case CMD_CAPTURE_JPEG:
        SetCaptureFormat(1);
        return 0;
    case CMD_CAPTURE_PNG:
        SetCaptureFormat(3);
        return 0;
    case CMD_CAPTURE_BMP:
        SetCaptureFormat(0);
        return 0;
    case CMD_SCREENSHOT_FOLDER:
        if (noDisguise && AskLeaveFullScreen(hwnd))
            g_shell->OpenScreenshotFolder();
        return 0;
    case CMD_SETTINGS_SYSTEM:
    case CMD_SETTINGS_SOUND:
    case CMD_SETTINGS_MESSAGE:
    case CMD_SETTINGS_OTHER:
    case CMD_SETTINGS_VOICE:
    case CMD_SETTINGS_SHEET:
        if (noDisguise) {
            g_shell->ShowSettingsSheet(cmd);
            Refresh();
        }
        return 0;
    case CMD_FRAME_RATE:
        if (noDisguise) {
            g_wnd.frameRateOverlay = !g_wnd.frameRateOverlay;
            g_shell->ToggleFrameRateOverlay();
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case CMD_FAST_FORWARD:
        if (noDisguise)
            g_shell->ToggleFastForward();
        return 0;
    case CMD_AUTO_MODE:
        if (noDisguise)
            g_shell->ToggleAutoMode();
        return 0;
    case CMD_BACKLOG:
        if (noDisguise)
            g_shell->OpenBacklog();
        return 0;
    case CMD_SYSTEM_MENU:
        if (noDisguise && g_shell->SystemMenuKeyAllowed())
            g_shell->PlayMenuSound(g_shell->OpenSystemMenu() ? "se001" : "se003");
        return 0;
    case CMD_SUPPORT_MAIL:
        if (AskLeaveFullScreen(hwnd))
            g_shell->ComposeSupportMail();
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case CMD_DISGUISE:
    case CMD_DISGUISE_OFF:
        if (cmd == CMD_DISGUISE_OFF && noDisguise)
            return 0;
        if (g_shell->CanToggleDisguise()) {
            g_shell->ToggleDisguise();
            if (!g_shell->DisguiseActive()) {
                g_pause.paused = 0;
                CloseImeIfOpen(hwnd);
            }
        }
        g_shell->InputRefresh(true);
        return 0;
    case CMD_VERSION:
        if (noDisguise) {
            EnableDialogBox(true);
            g_shell->ShowVersionDialog();
            EnableDialogBox(false);
            Refresh();
        }
        return 0;
    case CMD_RESTART:
        g_shell->RestartGame();
        return 0;
    case CMD_MENU: {
        // There is no menu bar: in a window the menu key shows the window's menu as the in-game list too.
        bool fromKey = lParam == kMenuFromKey;
        if (fromKey && !g_shell->Windowed())
            EnsureFullScreenMenu();
        HMENU menu = g_shell->Windowed() ? (fromKey ? GetMenu(hwnd) : nullptr) : FullScreenMenu();
        if (menu) {
            g_shell->PlayMenuSound("se001");
            EnableDialogBox(true);
            POINT pt{};
            if (fromKey)
                ClientToScreen(hwnd, &pt);
            else
                GetCursorPos(&pt);
            TrackPopupMenuEx(menu, (fromKey ? TPM_LEFTALIGN : TPM_CENTERALIGN) | TPM_NOANIMATION, pt.x, pt.y,
                             hwnd, nullptr);
            EnableDialogBox(false);
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    case CMD_MENU_BACK:
        g_shell->PlayMenuSound("se002");
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case CMD_SETTINGS:
        if (!noDisguise)
            return 0;
        if (GetKeyState(VK_RETURN) & 0x8000) {
            PostMessageA(hwnd, WM_COMMAND, wParam, lParam);
            return 0;
        }
        {
            MSG m;
            while (PeekMessageA(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
            }
        }
        g_shell->ShowSettingsSheet(cmd);
        Refresh();
        return 0;
    case CMD_BATTLE_TEXT: {
        DWORD visible = WndProcReadDword(u"BtlTextVisible", 1) ? 0 : 1;
        RegWriteDwordIfChanged(visible, 1, u"main", u"BtlTextVisible");
        g_settings.btlTextVisible = visible;
        PostMessageA(hwnd, WM_APP_SETTINGS_CHANGED, 0, 0);
        return 0;
    }
    default:
        break;
    }
    if (!noDisguise)
        return 0;
    LRESULT result = 0;
    if (OpenWebLink(hwnd, msg, wParam, lParam, &result))
        return result;
    int direction = HIWORD(wParam) == kSaveLoadDirectionSave   ? -1
                    : HIWORD(wParam) == kSaveLoadDirectionLoad ? 1
                                                               : 0;
    g_shell->RequestSaveLoad(cmd, direction, 0);
    return 0;
}

// First stage: before the menus and the top process see the message. Returns true when it answered.
bool FirstStage(HWND hwnd, UINT& msg, WPARAM& wParam, LPARAM& lParam, LRESULT* result) {
    if (g_shell->DisguiseActive() && g_shell->DisguiseFilter(hwnd, msg, wParam, lParam) == 0) {
        *result = 0;
        return true;
    }
    if (g_shell->InputExists() && g_shell->InputHandleMessage(hwnd, &msg, &wParam, &lParam)) {
        *result = 1;
        return true;
    }
    switch (msg) {
    case WM_CREATE:
        g_wnd.closing = 0;
        PostMessageA(hwnd, WM_APP_CREATED, 0, 0);
        break;
    case WM_DESTROY:
        g_wnd.closing = 1;
        break;
    case WM_SIZE:
        if (wParam == SIZE_RESTORED) {
            SendMessageA(hwnd, WM_APP_ACTIVATION, 1, 0);
            PostMessageA(hwnd, WM_APP_FIT_WINDOW, 0, 0);
        } else if (wParam == SIZE_MINIMIZED) {
            SendMessageA(hwnd, WM_APP_ACTIVATION, 0, 0);
        }
        break;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
            g_menuKey = {}; // its release goes to another window
        if (LOWORD(wParam) == WA_CLICKACTIVE)
            g_wnd.swallowNextClick = 1;
        if (LOWORD(wParam) != WA_INACTIVE && !g_shell->DisguiseActive())
            CloseImeIfOpen(hwnd);
        break;
    case WM_ACTIVATEAPP:
        SendMessageA(hwnd, WM_APP_ACTIVATION, wParam ? 1 : 0, 0);
        break;
    case WM_GETMINMAXINFO:
        if (lParam) {
            auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
            mmi->ptMaxSize = {0x7FFFFFFF, 0x7FFFFFFF};
            mmi->ptMaxTrackSize = {0x7FFFFFFF, 0x7FFFFFFF};
        }
        *result = 0;
        return true;
    case WM_NCMOUSEMOVE:
        if (g_shell->HardwareCursor()) {
            g_shell->ShowHardwareCursor(false);
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        }
        *result = 0;
        return true;
    case WM_SYSCOMMAND: {
        UINT sc = (UINT)(wParam & 0xFFF0);
        if (sc == SC_SCREENSAVE || sc == SC_MONITORPOWER) {
            *result = 0;
            return true;
        }
        if (!g_shell->Windowed() && !IsIconic(hwnd) && IsWindowVisible(hwnd) && sc != SC_CLOSE &&
            sc != SC_MOUSEMENU) {
            *result = 0;
            return true;
        }
        break;
    }
    case WM_MOUSEMOVE:
        if (g_shell->CursorHasPicture()) {
            ShowCursor(FALSE);
            if (g_shell->HardwareCursor())
                g_shell->ShowHardwareCursor(true);
        }
        if (!g_shell->Windowed() && GET_Y_LPARAM(lParam) <= 0 && !(wParam & (MK_LBUTTON | MK_RBUTTON)) &&
            (!g_shell->DisguiseActive() || g_shell->DisguiseTypeFullScreen() == 1)) {
            EnsureFullScreenMenu();
            PostMessageA(hwnd, WM_COMMAND, CMD_MENU, 0);
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        if (g_wnd.swallowNextClick) {
            g_wnd.swallowNextClick = 0;
            Refresh();
            *result = 0;
            return true;
        }
        break;
    case WM_ENTERSIZEMOVE:
        g_pause.paused = 1;
        break;
    case WM_EXITSIZEMOVE:
        if (!g_shell->DisguiseActive())
            g_pause.paused = 0;
        break;
    case WM_IME_NOTIFY:
        if (wParam == IMN_OPENSTATUSWINDOW || wParam == IMN_SETOPENSTATUS)
            PostMessageA(hwnd, WM_APP_CLOSE_IME, 0, 0);
        break;
    case WM_DPICHANGED:
        PostMessageA(hwnd, WM_APP_FIT_WINDOW, 0, 0);
        break;
    case WM_APP_CLOSE_NOW:
        g_wnd.closing = 1;
        break;
    case WM_APP_FIT_WINDOW:
        if (g_shell->Windowed())
            g_shell->FitWindowToScreen();
        g_shell->DisguiseSizeChanged();
        break;
    case WM_APP_ACTIVATION:
        ActivationChanged(hwnd, wParam != 0);
        break;
    case WM_APP_ACQUIRE_INPUT:
        if (g_shell->InputExists()) {
            SetTimer(nullptr, 0, 10, [](HWND, UINT, UINT_PTR id, DWORD) {
                if (!g_pause.gameRuns)
                    return;
                g_shell->InputSetAcquire(7, true);
                Refresh();
                KillTimer(nullptr, id);
            });
        }
        *result = 0;
        return true;
    case WM_APP_CLOSE_IME:
        if (!g_shell->DisguiseActive())
            CloseImeIfOpen(hwnd);
        *result = 1;
        return true;
    default:
        break;
    }
    return false;
}

} // namespace

void SetShellServices(IShellServices* services) {
    g_shell = services ? services : &g_defaultShell;
}
IShellServices& ShellServices() {
    return *g_shell;
}

HWND GetMainWindow() {
    return g_mainWindow;
}
void SetMainWindow(HWND hwnd) {
    g_mainWindow = hwnd;
}

void CloseImeIfOpen(HWND) {
    // Text input is opened only by the parts that want typed text; the window itself keeps it closed.
}

const char* WebLinkAddress(int command) {
    switch (command) {
    case CMD_HOME_PAGE:
        return "https://orvendale.example/";
    case CMD_PRODUCT_PAGE:
        return "https://orvendale.example/velmorra2/";
    case CMD_STORE_PAGE:
    case CMD_STORE_PAGE_2:
    case CMD_STORE_PAGE_3:
    case CMD_STORE_PAGE_4:
        return "https://orvendale.example/store/";
    default:
        return nullptr;
    }
}

bool OpenWebLink(HWND hwnd, UINT, WPARAM wParam, LPARAM, LRESULT* result) {
    const char* url = WebLinkAddress(LOWORD(wParam));
    if (!url)
        return false;
    if (result)
        *result = 0;
    if (g_shell->DisguiseActive())
        return true;
    if (!AskLeaveFullScreen(hwnd))
        return true;
    g_shell->OpenUrl(url);
    return true;
}

std::shared_ptr<INPUTTEXTINFO> RequestTextInput(const std::u16string& first, const std::u16string& second) {
    if (g_textInput && g_textInput->state == 0)
        g_textInput->state = 4;
    g_textInput = std::make_shared<INPUTTEXTINFO>();
    g_textInput->first = first;
    g_textInput->second = second;
    if (g_mainWindow)
        PostMessageA(g_mainWindow, WM_APP_TEXT_INPUT, 0, 0);
    return g_textInput;
}

std::shared_ptr<INPUTTEXTINFO> CurrentTextInputRequest() {
    return g_textInput;
}

void PostMessageBoxRequest(HWND hwnd, MessageBoxRequest request) {
    LPARAM id = g_nextBoxId++;
    g_boxes[id] = std::move(request);
    PostMessageA(hwnd, WM_APP_MESSAGE_BOX, 0, id);
}

bool IsTypedWord(const char* word) {
    if (!word) {
        std::memset(g_wnd.typed, 0, sizeof g_wnd.typed);
        return false;
    }
    size_t have = std::strlen(g_wnd.typed), want = std::strlen(word);
    if (have < want)
        return false;
    const char* tail = g_wnd.typed + (have - want);
    for (size_t i = 0; i < want; ++i) {
        char a = tail[i], b = word[i];
        if (a >= 'A' && a <= 'Z')
            a = (char)(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = (char)(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    std::memset(g_wnd.typed, 0, sizeof g_wnd.typed);
    return true;
}

std::string ReadTypedAccessWord(const char16_t* name, const char* builtIn) {
    char16_t buf[64] = {};
    DWORD size = 0;
    if (RegReadValue(u"main", name, buf, sizeof buf - sizeof(char16_t), &size) && size >= 2) {
        std::string word;
        for (size_t i = 0; i < size / 2 && buf[i]; ++i)
            word += buf[i] < 0x80 ? (char)buf[i] : '?';
        if (!word.empty())
            return word;
    }
    return builtIn ? builtIn : "";
}

void SetProgramDialog(IProgramDialog* dialog) {
    g_programDialog = dialog;
}

bool ProgramDialogActive() {
    return g_programDialog != nullptr;
}

LRESULT CALLBACK MainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The end of the session (logging off, the system stopping the program) takes the orderly way out at
    // once: no confirmation, whatever the disguise, the input layer or an open menu would do with other
    // messages.
    if (msg == WM_QUERYENDSESSION)
        return TRUE;
    if (msg == WM_ENDSESSION) {
        if (wParam)
            CloseNow(hwnd);
        return 0;
    }
    LRESULT result = 0;
    if (FirstStage(hwnd, msg, wParam, lParam, &result))
        return result;
    if (g_programDialog && g_programDialog->HandleMessage(hwnd, msg, wParam, lParam))
        return 0;

    if (g_shell->MenusHandleMessage(msg, wParam, lParam) == 0)
        return 0;
    if (CProcess* top = GetTopProcess(); top && top->WndProc(hwnd, msg, wParam, lParam) == 0)
        return 0;

    switch (msg) {
    case WM_DESTROY:
        g_wnd.ending = 1;
        g_wnd.windowDestroyed = 1;
        PostQuitMessage(0);
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        if (g_pause.mainLoopStarted)
            RunFrameOnce(false);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_CLOSE: {
        if (g_shell->DisguiseActive()) {
            int decision = g_shell->DisguiseCloseDecision();
            if (decision == 1)
                return 0;
            if (decision != 2) {
                CloseNow(hwnd);
                return 0;
            }
        }
        if (IsIconic(hwnd))
            ShowWindow(hwnd, SW_RESTORE);
        if (!IsWindowVisible(hwnd))
            ShowWindow(hwnd, SW_SHOW);
        g_shell->ConfirmQuit();
        g_wnd.closing = 0;
        return 0;
    }
    case WM_SYSKEYDOWN:
        // F10 (and Shift+F10) opens the menu when no accelerator took the key.
        if (wParam == VK_F10 && !g_shell->DisguiseActive()) {
            PostMessageA(hwnd, WM_COMMAND, CMD_MENU, kMenuFromKey);
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_KEYDOWN:
        if (wParam == VK_APPS) {
            if (!(lParam & (LPARAM(1) << 30)))
                g_menuKey = {true, false};
            return 0;
        }
        if (g_menuKey.held)
            g_menuKey.used = true;
        if (wParam == VK_PAUSE && !g_shell->DisguiseActive()) {
            g_pause.singleStepRequest = 0;
            g_pause.paused = !g_pause.paused;
            return 0;
        }
        if (wParam == VK_SPACE && g_pause.paused && !g_shell->DisguiseActive()) {
            g_pause.singleStepRequest = 1;
            g_pause.paused = 0;
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_KEYUP:
        if (wParam == VK_APPS) {
            const bool open = g_menuKey.held && !g_menuKey.used;
            g_menuKey = {};
            if (open && !g_shell->DisguiseActive())
                PostMessageA(hwnd, WM_COMMAND, CMD_MENU, kMenuFromKey);
            return 0;
        }
        if (wParam == VK_SNAPSHOT && (GetKeyState(VK_SHIFT) & 0x8000)) {
            g_shell->DumpScenarioState();
            return 0;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_CHAR: {
        if (g_menuKey.held)
            g_menuKey.used = true;
        size_t n = std::strlen(g_wnd.typed);
        if (n >= 79) {
            std::memmove(g_wnd.typed, g_wnd.typed + 1, n - 1);
            n -= 1;
        }
        g_wnd.typed[n] = (char)(wParam & 0xFF);
        g_wnd.typed[n + 1] = 0;
        return 0;
    }
    case WM_COMMAND:
        return Command(hwnd, msg, wParam, lParam);
    case WM_INITMENUPOPUP: {
        HMENU whole = g_shell->Windowed() ? GetMenu(hwnd) : FullScreenMenu();
        ApplyMenuState(whole ? whole : (HMENU)wParam, (HMENU)wParam,
                       ComputeMenuState(CurrentMenuStateInput()));
        if (const auto& f = GetSystemMenuServices().menuPopup)
            f(whole, (HMENU)wParam);
        return 0;
    }
    case WM_ENTERMENULOOP:
        g_pause.paused = 1;
        g_shell->InputSetAcquire(7, false);
        return 0;
    case WM_EXITMENULOOP:
        if (!g_shell->DisguiseActive())
            g_pause.paused = 0;
        g_shell->InputRefresh(true);
        return 0;
    case WM_APP_CLOSE_NOW:
        CloseNow(hwnd);
        return 0;
    case WM_APP_WAIT:
        if (lParam) {
            for (WPARAM i = 0; i < (wParam + 79) / 80 && GetForegroundWindow() == hwnd; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(80));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(wParam));
        }
        return 0;
    case WM_APP_MESSAGE_BOX: {
        auto it = g_boxes.find(lParam);
        if (it == g_boxes.end())
            return 0;
        MessageBoxRequest box = std::move(it->second);
        g_boxes.erase(it);
        EnableDialogBox(true);
        int answer = MessageBoxW(box.owner, box.text.c_str(), box.caption.c_str(), box.type);
        if (answer == box.quitAnswer)
            PostMessageA(hwnd, WM_APP_CLOSE_NOW, 0, 0);
        EnableDialogBox(false);
        return 0;
    }
    case WM_APP_DISPLAY_MODE_FAILED:
        EnableDialogBox(true);
        if (g_shell->ShowDisplayModeFailureDialog(lParam == 1) == IDNO)
            PostMessageA(hwnd, WM_APP_CLOSE_NOW, 0, 0);
        EnableDialogBox(false);
        return 0;
    case WM_APP_TEXT_INPUT:
        if (g_textInput) {
            g_textInput->state = 1;
            EnableDialogBox(true);
            g_shell->ShowTextInputDialog();
            EnableDialogBox(false);
            g_textInput->state = 3;
        }
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
