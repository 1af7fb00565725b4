#include "script/scenario/ScriptProcess.h"

#include "app/D3DApplication.h"
#include "app/DIApplication.h"
#include "app/MainLoop.h"
#include "app/MainWindow.h"
#include "app/Settings.h"
#include "app/ShellServices.h"
#include "app/WndProc.h"
#include "effects/Effect.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectView.h"
#include "qlib/SystemTimer.h"
#include "script/LuaScript.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/FrameInput.h"
#include "script/scenario/GameRestart.h"
#include "script/scenario/MessageBoxCallback.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageLayout.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ReadFlags.h"
#include "script/scenario/RecordedChoices.h"
#include "script/scenario/ScenarioInput.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/TextPacing.h"
#include "script/scenario/VariablePanel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace scenario;

namespace {

bool IsBinding(int n, bool (ScenarioInput::*test)(int) const) {
    int key = KeyBinding(n);
    return key && (Input().*test)(key);
}

bool SystemMenuIsOpen() {
    return systemMenuOpen || ShellServices().SystemMenuOpen();
}

// Ends the page on screen: the window's page is dismissed and the windows go at once.
void EndPage(bool hideAtOnce) {
    MessageWindow& w = CurrentWindow();
    w.lineCount = -1;
    pageWaiting = 0;
    if (hideAtOnce) {
        HideMessageWindows(true);
        if (g_settings.voiceSkip && !VoicesEmpty())
            StopAllVoices();
    }
}

void RefreshInput() {
    ShellServices().InputRefresh(Input().paused);
}

} // namespace

namespace scenario {

void ToggleSkipMode() {
    if (skipMode) {
        skipMode = 0;
    } else if (!playerControlOff && !skipForbidden) {
        skipMode = 1;
        if (autoMode)
            ToggleAutoMode();
    }
    SetFrameButtonState(SKIP, skipMode ? HELD : ENABLE);
    RefreshFrameButtons();
    UpdateModeIndicator();
}

void ToggleAutoMode() {
    if (autoMode) {
        autoMode = 0;
        pageWaiting = pageWaitingSaved;
        if (autoWaitSaved)
            autoWaitMs = 0;
    } else if (!playerControlOff) {
        autoMode = 1;
        skipMode = 0;
    }
    SetFrameButtonState(AUTO, autoMode ? HELD : ENABLE);
    RefreshFrameButtons();
    UpdateModeIndicator();
}

} // namespace scenario

CScriptProcess::CScriptProcess() : CProcess("Script") {
    pagesAtStart = pageCounter;
    // During a replay the list holds every answer to come; those taken so far were given before this label.
    answersAtStart = scenarioLoading ? std::min<size_t>(replayChoiceIndex, recordedChoices.size())
                                     : recordedChoices.size();
}

CScriptProcess::~CScriptProcess() = default;

CProcess* CreateScriptProcess() {
    return new CScriptProcess();
}

CScriptProcess* CScriptProcess::TopMost() {
    const auto& stack = GetProcessStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (*it && std::strcmp((*it)->GetName(), "Script") == 0)
            return dynamic_cast<CScriptProcess*>(*it);
    return nullptr;
}

bool CScriptProcess::Update(double dt) {
    ScenarioWorkScope working;
    ReadScenarioInput();
    ScenarioInput& in = Input();
    ScenarioHooks& hooks = GetScenarioHooks();
    bool blocked = inputBlockTimer > 0;

    // 1. Timers and the wheel.
    if (inputBlockTimer > 0)
        inputBlockTimer -= dt;
    if (wheelBlockTimer > 0)
        wheelBlockTimer -= dt;
    if (g_settings.wheelEnable && in.wheelNotch > 0) {
        if (playerControlOff || blocked || SystemMenuIsOpen())
            wheelAccum = in.wheelRest;
        else
            wheelAccum += in.wheel;
    }

    // 2. Effects of the scenario's own time group.
    if (CEffectView* view = CEffectView::Get()) {
        view->Update();
        ApplyEffectLights();
        const int32_t mask = effectUpdateMask;
        effectUpdateMask = kEffectMaskScenario;
        CEffect::UpdateAll(dt);
        effectUpdateMask = mask;
        view->valid = 0;
    }

    // 3. Frame milliseconds.
    const uint32_t frameMs = dt <= 0 ? 0 : std::max<uint32_t>(1, (uint32_t)(dt * 1000));

    if (!in.otherWindowActive) {
        // 5. Developer word; a click on the open panel's close mark is the panel's.
        VariablePanel& panel = VariablePanel::Instance();
        if (g_screen.windowed && !panel.IsOpen() &&
            IsTypedWord(ReadTypedAccessWord(u"VariableWord", "wobtisun").c_str()))
            panel.Open();
        if (panel.IsOpen() && in.MousePressed(0) && panel.Click(in.pointer))
            blocked = true;

        // 6. The frame and the enter cursor.
        if (!enterCursor && !(enterCursorFlags & 1)) {
            if (!CurrentWindow().frameSprite)
                BuildMessageFrame();
            CreateEnterCursor();
        }

        // 7. The scene below: the first process that is neither "Script" nor "SystemMenu".
        const auto& stack = GetProcessStack();
        for (size_t i = stack.size(); i-- > 0;) {
            CProcess* p = stack[i];
            if (!p || !p->updateEnabled_)
                break;
            if (std::strcmp(p->GetName(), "Script") == 0 || std::strcmp(p->GetName(), "SystemMenu") == 0)
                continue;
            p->Update(dt);
            break;
        }

        // 8. Stands and touches; the device's transforms back to its record's.
        bool clickAnswered = hooks.updateStands && hooks.updateStands(dt);
        if (D3DApplication* app = D3DApplication::Get(); app && app->device) {
            app->device->SetTransform(D3DTS_PROJECTION, &app->projection);
            app->device->SetTransform(D3DTS_VIEW, &app->view);
            app->device->SetTransform(D3DTS_WORLD, &app->world);
        }
        if (hooks.updateLayerTouches && hooks.updateLayerTouches(dt))
            clickAnswered = true;
        // A character that answered a click has it alone: the click turns no page and presses no button.
        if (clickAnswered)
            in.previousMouse[0] = in.mouse[0];

        // 9. Pad keys while links exist.
        const int32_t threshold = in.StickThreshold();
        if (hooks.linkCount && hooks.linkCount() > 0) {
            if (!in.PadPressed(1) && !in.KeyDown(VK_SPACE) && !in.KeyDown(VK_ESCAPE) &&
                hooks.clearLinkCancelLatch)
                hooks.clearLinkCancelLatch();
            padKeyTimer = std::max(0.0, padKeyTimer - dt);
            uint16_t key = 0;
            if (in.PadPressed(0) || in.PadPressed(3))
                key = VK_RETURN;
            else if (in.PadPressed(1))
                key = VK_SPACE;
            else if (in.stickY <= -threshold)
                key = VK_UP;
            else if (in.stickY >= threshold)
                key = VK_DOWN;
            else if (in.stickX <= -threshold)
                key = VK_LEFT;
            else if (in.stickX >= threshold)
                key = VK_RIGHT;
            if (key != padKey) {
                padKeyTimer = 0;
                padKeyFirst = true;
            }
            if (key && (key != padKey || padKeyTimer == 0)) {
                const LPARAM lParam = padKeyFirst ? 0x4001 : 1;
                if (hooks.postKey)
                    hooks.postKey(key, lParam);
                else
                    PostMessageA(GetMainWindow(), WM_KEYDOWN, key, lParam);
                padKeyTimer = padKeyFirst ? in.repeatDelay : in.repeatInterval;
            }
            padKeyFirst = padKeyTimer == 0;
            padKey = key;
        }

        // 10. Pad skip toggle.
        if (!blocked && !SystemMenuIsOpen() && in.PadPressed(3)) {
            ToggleSkipMode();
            blocked = true;
        }

        // 11. Skipping this frame.
        const int32_t skipping = IsSkipHeld() ? 1 : 0;
        if (skipping != skipActive)
            blocked = true;
        skipActive = skipping;
        if (skipActive) {
            if (autoMode) {
                ToggleAutoMode();
                blocked = true;
            }
            messageFadeTimer = 0;
        } else {
            messageFadeTimer -= (float)dt;
            if (messageFadeTimer < 0)
                messageFadeTimer = 0;
        }

        // 12. Pointer.
        const POINT pointer = in.pointer;
        bool inClient = in.pointerInClient;

        // 13. Input latch.
        if (inputLatched) {
            bool held = false;
            for (int vk : {VK_LEFT, VK_NUMPAD4, VK_RIGHT, VK_NUMPAD6, VK_UP, VK_NUMPAD8, VK_DOWN, VK_NUMPAD2})
                held = held || in.KeyDown(vk);
            for (int vk : {VK_RETURN, VK_NUMPAD_ENTER, VK_ESCAPE, VK_BACK})
                held = held || in.KeyPressed(vk);
            held =
                held || IsBinding(4, &ScenarioInput::KeyPressed) || IsBinding(5, &ScenarioInput::KeyPressed);
            held = held || std::abs(in.stickX) >= threshold || std::abs(in.stickY) >= threshold;
            for (int b : {0, 3, 1, 2})
                held = held || in.PadPressed(b);
            if (!held)
                inputLatched = false;
        }
        // Nothing happens until the player has let go of every key.
        if (inputLatched)
            blocked = true;

        // 14. Frame buttons and the backlog.
        UpdateFrameSlide(pointer, dt);
        if (!inputLatched) {
            if (hooks.backlogInput)
                hooks.backlogInput(pointer, dt, blocked);
            HandleFrameInput(blocked, pointer, dt, inClient);
        }

        // 15. The cancel label.
        if (!playerControlOff && pageWaiting && !cancelLabel.empty()) {
            bool cancel = (in.MousePressed(1) && inClient) || in.KeyPressed(VK_ESCAPE) ||
                          in.KeyPressed(VK_BACK) || in.KeyPressed(VK_SPACE) ||
                          IsBinding(5, &ScenarioInput::KeyPressed) || in.PadPressed(1) || in.PadPressed(2);
            if (cancel) {
                if (CScriptProcess* top = TopMost())
                    top->cancelInput = true;
                PlaySound("se002");
                pageWaiting = 0;
                wheelAccum = in.wheelRest;
                RefreshInput();
                blocked = true;
            }
        }

        // 16. Stick edge.
        bool stickDown = false;
        if (in.stickY < threshold) {
            stickReleased = true;
        } else if (stickReleased) {
            stickDown = true;
            stickReleased = false;
        }

        // 17. Advance.
        if (!playerControlOff && !blocked && !SystemMenuIsOpen() && !BacklogOpen()) {
            MessageWindow& w = CurrentWindow();
            const bool wheelAdvance =
                in.mainWindowActive && wheelAccum < -in.wheelNotch && wheelBlockTimer <= 0;
            bool advance = wheelAdvance;
            if (!advance) {
                advance = stickDown || advancePending || (in.MousePressed(0) && inClient);
                if (w.state != 2)
                    advance = advance || in.KeyPressed(VK_ESCAPE) || in.KeyPressed(VK_BACK) ||
                              IsBinding(5, &ScenarioInput::KeyPressed);
                advance = advance || in.KeyPressed(VK_RETURN) || in.KeyPressed(VK_NUMPAD_ENTER) ||
                          IsBinding(4, &ScenarioInput::KeyPressed) || in.KeyPressed(VK_DOWN) ||
                          in.KeyPressed(VK_NUMPAD2) || IsBinding(1, &ScenarioInput::KeyPressed) ||
                          in.PadPressed(0) || in.PadPressed(3);
            }
            if (!advance) {
                if (in.mainWindowActive && wheelAccum > in.wheelNotch && wheelBlockTimer <= 0)
                    wheelAccum = in.wheelRest;
            } else {
                MovePointerBesideFrameButton(pointer, inClient);
                advancePending = false;
                if (pageWaiting) {
                    if (w.state == 2) {
                        if (AreGlyphEventsDone()) {
                            w.lineCount = -1;
                            pageWaiting = 0;
                            autoWaitMs = 0;
                            autoWaitUntil = 0;
                            if (autoVoiceWait != 0)
                                autoVoiceWait = -1;
                            HideMessageWindows(true);
                            if (g_settings.voiceSkip && !VoicesEmpty())
                                StopAllVoices();
                            if (!in.MouseDown(0))
                                ShellServices().SetCursorType(0);
                        } else {
                            for (GlyphEvent& e : glyphEvents)
                                if (e.time >= 0)
                                    e.time = 0;
                            if (wheelAdvance) {
                                advancePending = true;
                            } else if (pageEndWait > 0) {
                                autoWaitMs = autoMode && g_settings.msgAutoNoVoiceToSkip
                                                 ? 0
                                                 : (uint32_t)(pageEndWait * 1000);
                                pageEndWait = 0;
                            }
                        }
                    } else {
                        ShowMessageWindows();
                        SetEnterCursorVisible(true);
                    }
                }
                if (!(g_settings.msgSkipLowCancel && choiceRunning))
                    skipMode = 0;
                blocked = true;
                wheelAccum = in.wheelRest;
                if (autoVoiceWait != 0 && autoWaitUntil != 0) {
                    autoWaitUntil = 0;
                    autoVoiceWait = -1;
                }
            }
        }

        // 18. Text reveal.
        glyphClock += dt;
        if (!AreGlyphEventsDone() && PrepareMessageTexture())
            FireDueGlyphEvents(glyphClock);
        // The arrow belongs to a revealed page in a shown window: hidden by the player (Escape, a right
        // click) or by the backlog, the page keeps its arrow hidden until the window comes back.
        SetEnterCursorVisible(AreGlyphEventsDone() && CurrentWindow().state == 2);

        // 19. Page cancel.
        if (!playerControlOff && !blocked && !SystemMenuIsOpen() &&
            (CurrentWindow().lineCount > 0 || BacklogOpen())) {
            bool cancel = (in.MousePressed(1) && inClient) || in.KeyPressed(VK_SPACE) ||
                          in.KeyPressed(VK_ESCAPE) || IsBinding(5, &ScenarioInput::KeyPressed) ||
                          in.PadPressed(1);
            if (cancel) {
                if (skipMode || autoMode) {
                    skipMode = 0;
                    if (autoMode)
                        ToggleAutoMode();
                } else if (BacklogOpen()) {
                    if (auto& close = GetScenarioServices().closeBacklog)
                        close();
                    PlaySound("se002");
                } else if (pageWaiting) {
                    if (CurrentWindow().state == 2)
                        HideMessageWindows(false);
                    else
                        ShowMessageWindows();
                    SetEnterCursorVisible(CurrentWindow().state == 2);
                    if (g_settings.voiceSkip && !VoicesEmpty())
                        StopAllVoices();
                    skipMode = 0;
                    autoMode = 0;
                }
            }
        }

        // 20. The script step.
        curtainTime = skipActive ? 0 : std::max(0.0, curtainTime - dt);
        messageBoxCloseDelay = std::max(0.0, messageBoxCloseDelay - dt);
        playMilliseconds += frameMs;
        if (playerControlOff || skipForbidden)
            skipMode = 0;
        bool step = curtainTime <= 0 && scriptBusy == 0 && ShellServices().MenusAllHidden() &&
                    !SystemMenuIsOpen() && !BacklogOpen();
        if (step && autoMode && autoWaitMs != 0) {
            if (VoicePlaying())
                step = false;
            else
                StopAllVoices();
        }
        if (step) {
            if (skipActive) {
                autoWaitMs = 0;
                autoWaitUntil = 0;
                if (autoVoiceWait != 0)
                    autoVoiceWait = -1;
            } else if (autoWaitMs > frameMs) {
                autoWaitMs -= frameMs;
                step = false;
            } else {
                if (autoWaitMs != 0) {
                    pageWaiting = 0;
                    (dualWindows ? messageWindows[currentMessageWindow == 1 ? 0 : 1] : CurrentWindow())
                        .lineCount = -1;
                    autoWaitMs = 0;
                }
                if (autoWaitUntil != 0) {
                    if (SystemTimer::now() < autoWaitUntil) {
                        step = false;
                    } else {
                        autoWaitUntil = 0;
                        autoVoiceWait = 0;
                    }
                }
            }
        }
        if (step && pageWaiting) {
            step = false;
            if (autoMode) {
                pageWaiting = 0;
                autoWaitMs = autoWaitSaved = g_settings.msgAutoInterval;
                ModeIndicatorOn();
            } else if (skipActive) {
                if (BacklogOpen()) {
                    if (auto& close = GetScenarioServices().closeBacklog)
                        close();
                } else {
                    EndPage(true);
                    ShellServices().SetCursorType(0);
                }
            }
        }
        if (step) {
            pageWaitingSaved = 0;
            autoWaitSaved = 0;
            if (textUnread)
                SaveReadFlagsIfChanged();
            NotifyVariablePanel();
            if (Script::Get())
                RunScript();
        }
    }

    // 21. Every frame.
    if (hooks.updateSceneObjects)
        hooks.updateSceneObjects(dt);
    if (D3DApplication::Get() && D3DApplication::Get()->device)
        D3D_SetRenderTarget(nullptr);
    UpdateSnapshotState();
    if (hooks.updateBackVoices)
        hooks.updateBackVoices(dt);
    if (!IsTopProcess("Script") && !IsTopProcess("SystemMenu")) {
        if (hooks.leaveScenarioScreen)
            hooks.leaveScenarioScreen(!IsTopProcess("Camp"));
        inputLatched = true;
    }
    if (restartRequested) {
        restartRequested = false;
        if (hooks.restartGame)
            hooks.restartGame();
        else
            ShellServices().RestartGame();
    }
    return true;
}

int CScriptProcess::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    ScenarioWorkScope working;
    if (Input().paused || g_pause.paused)
        return 1;
    switch (msg) {
    case WM_KEYDOWN:
        if (playerControlOff)
            return 0;
        if (wParam != VK_RETURN && wParam != VK_ESCAPE && wParam != VK_SPACE && wParam != VK_LEFT &&
            wParam != VK_RIGHT && wParam != VK_UP && wParam != VK_DOWN)
            return 1;
        [[fallthrough]];
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MOUSEWHEEL: {
        auto& link = GetScenarioHooks().linkMessage;
        if (link)
            link(hwnd, msg, wParam, lParam);
        return 0;
    }
    default:
        return 1;
    }
}
