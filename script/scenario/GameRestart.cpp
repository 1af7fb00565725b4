#include "script/scenario/GameRestart.h"

#include "app/D3DTexture.h"
#include "app/Music.h"
#include "app/Process.h"
#include "app/Settings.h"
#include "app/ShellServices.h"
#include "data/SaveImage.h"
#include "effects/Effect.h"
#include "qlib/SystemTimer.h"
#include "qlib/log.h"
#include "script/LuaScript.h"
#include "script/ScenarioFlags.h"
#include "script/live2d/LAppContext.h"
#include "script/live2d/Stands.h"
#include "script/scenario/BackVoices.h"
#include "script/scenario/ChoiceCommands.h"
#include "script/scenario/Links.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageLayout.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/PictureCommands.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ReadFlags.h"
#include "script/scenario/RecordedChoices.h"
#include "script/scenario/ScenarioInput.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/SceneObjects.h"
#include "script/scenario/SceneRunners.h"
#include "script/scenario/SoundCommands.h"
#include "script/scenario/TextPacing.h"
#include "ui/framemenu/FrameMenu.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace scenario {

uint8_t replayInterrupted = 0;
int32_t replayTargetPages = 0;
bool savePointWithoutLabel = true;
int32_t scenarioWorkDepth = 0;

namespace {

int32_t WheelRest() {
    return Input().wheelRest;
}

void ZeroReplayState() {
    scenarioLoading = 0;
    replayInterrupted = 0;
    replayTargetPages = 0;
    replayChoiceIndex = 0;
    replayTime = 0;
    pendingMusic = PendingMusic{};
}

size_t StackDepth() {
    Script* core = Script::Get();
    return core ? core->stack.size() : 0;
}

// The file of the top stack entry, or empty.
std::u16string TopScriptPath() {
    Script* core = Script::Get();
    if (!core || core->stack.empty())
        return {};
    return core->stack.back().path;
}

void DestroyFrameMenus() {
    // Deleting a menu takes it off the list at once; the guard only protects against a menu that refuses.
    for (size_t guard = CMenu::List().size() + 1; !CMenu::List().empty() && guard > 0; --guard)
        delete CMenu::List().front();
}

void ReleaseProcesses() {
    // Every process on the stack drops the reference the stack's owner holds, top first. A process that
    // another owner still holds stays until that owner lets it go.
    std::vector<CProcess*> stack = GetProcessStack();
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        const auto& now = GetProcessStack();
        if (std::find(now.begin(), now.end(), *it) == now.end())
            continue;
        (*it)->Hook();
        (*it)->Release();
    }
}

// The page the replay reached ends as the player's advance would end it.
void EndWaitingPage() {
    MessageWindow& w = CurrentWindow();
    if (!pageWaiting || w.state != 2)
        return;
    pageWaiting = 0;
    autoWaitMs = 0;
    autoWaitUntil = 0;
    if (autoVoiceWait != 0)
        autoVoiceWait = -1;
    if (dualWindows) {
        messageWindows[currentMessageWindow == 1 ? 0 : 1].lineCount = -1;
    } else {
        w.lineCount = -1;
        HideMessageWindows(true);
    }
    if (g_settings.voiceSkip && !VoicesEmpty())
        StopAllVoices();
}

// What the replayed script asked of the sounds, made audible: the last music, the looping sounds started
// again, the background-voice channels that have clips.
void RestoreSoundsAfterReplay() {
    if (pendingMusic.number != 0) {
        musicRestart = true;
        PlayMusicCommand(pendingMusic.number, pendingMusic.flags, pendingMusic.volume);
    } else {
        StopMusicCommand();
    }
}

void RestartLoopingSounds() {
    const std::vector<LoopingSound> copy = loopingSounds;
    StopLoopingSounds();
    for (const LoopingSound& r : copy)
        PlaySoundCommand(r.file, r.state == 0 ? std::u16string() : r.tag, r.volume, 1);
    for (auto& [number, channel] : backVoiceChannels)
        if (channel)
            channel->enabled = channel->candidates.empty() ? 0 : 1;
}

} // namespace

bool GameSwitchMustWait() {
    return scenarioWorkDepth > 0 || Script::CallDepth > 0;
}

int CallLabel(const char16_t* scriptPath, const char* label) {
    Script::Init();
    wheelAccum = WheelRest();
    std::u16string path;
    if (scriptPath) {
        path = scriptPath;
    } else {
        path = TopScriptPath();
        if (path.empty())
            return 0;
    }
    return CallScript(path.c_str(), label ? label : "", ": CallScript:") ? 1 : 0;
}

bool RestartGame() {
    ShutdownGame();
    // A new game begins, and the save images still hold the game before it: a save made before the new game's
    // first save point would write that game. Without them it builds a fresh image of the new game, as a save
    // does at the program's start.
    quillon::data::reset_save_images();
    std::u16string path = ScriptFileName(u"trial");
    Script::Init();
    wheelAccum = WheelRest();
    if (path.empty()) {
        path = TopScriptPath();
        if (path.empty())
            return false;
    }
    if (ExecScript(path.c_str(), "restart"))
        return true;
    // Nothing runs after a failed start: the picture would stand still and no input would reach the game. A
    // main script without a restart label starts over at its title, as the program does at start.
    quillon::log_print_w(u"RestartGame: the label \"restart\" did not start; the game starts at \"top\". %s",
                         path.c_str());
    return ExecScript(path.c_str(), "top");
}

void LeaveScenarioScreen(bool releaseAll) {
    if (releaseAll)
        RemoveObjects(nullptr);
    ClearLinks();
    faceRight = 0;
    dualWindows = 0;
    currentMessageWindow = 0;
    for (MessageWindow& w : messageWindows)
        w.Reset();
    ReleaseFrameButtons();
    enterCursorFlags = 0;
    DestroyEnterCursor();
    MessageFontCache::Clear();
    if (releaseAll) {
        live2d::ResetLive2DScene();
        live2d::ClearLayerTouches();
    }
}

void ShutdownGame() {
    restartRequested = false;
    if (const auto& close = GetSystemMenuServices().closeSystemMenus)
        close();
    Script::Shutdown();
    LeaveScenarioScreen(true);

    snapshotText.clear();
    recentText.clear();
    ReleaseSnapshotTextures();
    thumbnailMosaicState = 0;
    pendingSaves.clear();
    GetScenarioState().Clear();

    ClearGlyphEvents();
    advancePending = false;
    pageEndWait = 0;
    textDrawTime = -1;
    textDrawPoint = POINT{0x7FFFFFFF, 0x7FFFFFFF};
    textColumns = 28;
    enterCursorShown = true;
    enterCursorFollowsText = false;
    enterCursorPlain = false;

    ReleaseProcesses();
    CEffect::ClearAll();
    if (const auto& reset = GetScenarioServices().resetGameState)
        reset();
    live2d::ClearLayerTouches();
    DestroyFrameMenus();

    backgroundColour = 0xFF000000u;
    loadEnable = saveEnable = restartEnable = 1;
    autoMode = skipForbidden = logForbidden = recordDisabled = systemMenuForbidden = playerControlOff = 0;
    savePointDisabled = selectStopsSkip = skipActive = skipRender = cancelLoadSkip = realtimeScene = 0;
    skipMode = ctrlSkipDisabled = thumbnailMosaic = 0;
    pageWaiting = pageWaitingSaved = 0;
    autoWaitMs = autoWaitSaved = 0;
    autoWaitUntil = 0;
    if (autoVoiceWait != 0)
        autoVoiceWait = -1;
    ResetChoicesAndLinks();
    frameShowRatio = g_settings.msgBtnAutoHide ? 0.0 : 1.0;
    scriptBusy = 0;
    wheelAccum = WheelRest();
    DestroyBackVoices();
    curtainTime = 0;
    curtainClosing = false;
    screenshotUpload = 0;

    StopMusic();
    StopAllVoices();
    StopLoopingSounds();
    Script::SetupState(true, true);
    ReadFlags().unread = false;
    ReadFlags().dirty = false;
    ReadFlags().lastIndex = -1;
    D3DTexture::ClearCacheNames();

    ResetRecordedChoices();
    pageCounter = 0;
    savePointWithoutLabel = true;
    ZeroReplayState();
}

bool ReplayStep() {
    EndWaitingPage();
    autoMode = 0;
    skipMode = 0;
    wheelAccum = WheelRest();
    replayTime = 0;
    const bool ran = RunScript();
    const double n = std::trunc(replayTime / 0.1);
    if (n >= 0) {
        const int32_t steps = (int32_t)std::min<double>(n, kReplayCatchUpSteps);
        for (int32_t i = 0; i <= steps; ++i)
            UpdateSceneObjects(0.1);
    }
    return ran;
}

bool RestoreByReplay() {
    if (!Script::Get())
        return false;
    const int32_t steps = pageCounter;
    if (steps == 0)
        return true;
    // Every sound the replayed script starts stays silent; the sounds already playing keep their level.
    const int32_t limit = SoundVolumeLimit();
    SetStoredSoundVolumeLimit(-10000);
    pageCounter = 0;
    ZeroReplayState();
    scenarioLoading = 1;
    replayTargetPages = steps;

    bool cut = false;
    const double start = SystemTimer::now();
    uint32_t idle = 0;
    int32_t lastPages = pageCounter;
    size_t lastDepth = StackDepth();
    while (pageCounter < steps) {
        const bool ran = ReplayStep();
        if (replayInterrupted)
            break;
        if (CurrentWindow().lineCount > 0) {
            ScenarioState& state = GetScenarioState();
            if (pageCounter < steps) {
                // A page passed on the way: it leaves no backlog entry.
                recordDisabled = 1;
                state.Commit();
                recordDisabled = 0;
                if (!state.BacklogOpen())
                    state.current.Clear();
            } else {
                state.Commit();
                ShowMessageWindowsNow();
            }
        }
        if (pageCounter >= steps)
            break;
        if (!ran || StackDepth() == 0) {
            quillon::log_print("Replay: the script stopped at page %d of %d.", (int)pageCounter, (int)steps);
            cut = true;
            break;
        }
        if (pageCounter != lastPages || StackDepth() != lastDepth) {
            idle = 0;
            lastPages = pageCounter;
            lastDepth = StackDepth();
        } else if (++idle >= kReplayIdleSteps) {
            quillon::log_print("Replay: no page after %u steps at page %d of %d.", idle, (int)pageCounter,
                               (int)steps);
            cut = true;
            break;
        }
        if (SystemTimer::now() - start > kReplaySeconds) {
            quillon::log_print("Replay: cut after %.0f seconds at page %d of %d.", kReplaySeconds,
                               (int)pageCounter, (int)steps);
            cut = true;
            break;
        }
    }
    scenarioLoading = 0;
    replayTargetPages = 0;
    RestoreSoundsAfterReplay();
    SetSoundVolumeLimit(limit);
    RestartLoopingSounds();
    return !cut;
}

bool ResumeFromSave(uint32_t steps, const int32_t* pairs, size_t pairCount) {
    ResetRecordedChoices();
    for (size_t i = 0; i < pairCount; ++i)
        recordedChoices.push_back(RecordedChoice{pairs[2 * i], pairs[2 * i + 1]});
    pageCounter = (int32_t)std::min<uint32_t>(steps, 0x7FFFFFFF);
    const bool done = RestoreByReplay();
    if (!done)
        quillon::log_print("Replay: the loaded game stops at page %d of %u.", (int)pageCounter, steps);
    return done;
}

uint32_t ResumeStepCount() {
    if (!savePointWithoutLabel || scenarioLoading)
        return 0;
    return pageCounter > 0 ? (uint32_t)pageCounter : 0;
}

} // namespace scenario
