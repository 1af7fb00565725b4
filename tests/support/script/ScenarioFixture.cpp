#include "tests/support/script/ScenarioFixture.h"

#include "app/MainWindow.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/FrameInput.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageLayout.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioInput.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/TextPacing.h"

#include <cmath>

namespace scripttest {

void ResetScenarioFlags() {
    using namespace scenario;
    loadEnable = restartEnable = systemMenuForbidden = 1;
    saveEnable = autoMode = skipForbidden = logForbidden = recordDisabled = playerControlOff = 0;
    savePointDisabled = selectStopsSkip = screenshotUpload = skipActive = skipRender = skipRenderCopy = 0;
    currentMessageWindow = faceRight = dualWindows = cancelLoadSkip = realtimeScene = 0;
    realtimeSceneStart = realtimeSceneLast = 0;
    autoVoiceWait = skipMode = ctrlSkipDisabled = thumbnailMosaic = scenarioLoading = 0;
    snapshotRequest = 0;
    snapshotArmed = 1;
    snapshotLocked = 0;
}

void ScenarioFixture::SetScreen(double scale) {
    g_screen.width = (int)std::lround(1280 * scale);
    g_screen.height = (int)std::lround(720 * scale);
    g_picture = ComputePicturePlacement(g_screen.width, g_screen.height);
    g_settings.interfaceTextSize = (int)(25 * scale);
}

void ScenarioFixture::SetUp() {
    g_settings = GameSettings{};
    SetScreen(1.0);
    ScenarioServices services;
    services.playSound = [this](const char* name) { sounds.push_back(name); };
    SetScenarioServices(services);
    using namespace scenario;
    ResetScenarioFlags();
    for (MessageWindow& w : messageWindows)
        w.Reset();
    ReleaseFrameButtons();
    for (int i = 0; i < 8; ++i) {
        frameButtonState[i] = 0;
        frameButtonEnabled[i] = 1;
    }
    frameShowRatio = 1.0;
    ResetFrameCaches();
    DestroyEnterCursor();
    ClearGlyphEvents();
    textDrawTime = -1;
    textColumns = 28;
    textDrawPoint = POINT{0x7FFFFFFF, 0};
    pageCounter = 0;
    recentText.clear();
    recentTextRestart = 0;
    pageWaiting = pageWaitingSaved = 0;
    autoWaitMs = autoWaitSaved = 0;
    autoWaitUntil = pageEndWait = 0;
    messageFadeTimer = 0;
    wheelAccum = 0;
    wheelBlockTimer = 0;
    inputBlockTimer = 0; // opening the backlog blocks the next input for a while
    enterCursorShown = true;
    enterCursorFollowsText = enterCursorPlain = false;
    Input() = ScenarioInput{};
    GetScenarioState().Clear();
}

void ScenarioFixture::TearDown() {
    // The backlog window and the message fonts go while the textures they hold are still alive: left for the
    // next test, they would let go of textures that another test's clean-up (D3DTexture::ReleaseAll) freed.
    GetScenarioState().Clear();
    scenario::MessageFontCache::Clear();
    scenario::DestroyEnterCursor();
    scenario::ReleaseFrameButtons();
    for (MessageWindow& w : scenario::messageWindows)
        w.Reset();
    SetScenarioServices({});
}

} // namespace scripttest
