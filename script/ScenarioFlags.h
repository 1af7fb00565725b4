// The process-wide switches of the scenario player that scripts reach through the numbered system flags,
// and the save-point snapshot state. Window thread only. A flag counts as on when it holds exactly 1.
#pragma once

#include <cstdint>

namespace scenario {

extern int32_t loadEnable;           // 0 "LoadEnable", 1 at start
extern int32_t saveEnable;           // 1 "SaveEnable"
extern int32_t restartEnable;        // 2 "RestartEnable", 1 at start
extern int32_t autoMode;             // 3 "MsgAutoMode"
extern int32_t skipForbidden;        // 4 "DisableSkip"
extern int32_t logForbidden;         // 5 "DisableLog"
extern int32_t recordDisabled;       // 6 "DisableRecord"
extern int32_t systemMenuForbidden;  // 7 "DisableSystemMenu", 1 at start; scripts cannot set it
extern int32_t playerControlOff;     // 8 "DisableInput"
extern int32_t savePointDisabled;    // 11 "DisableSavePoint"
extern int32_t selectStopsSkip;      // 12 "DisableSelSkip"
extern int32_t screenshotUpload;     // 13 "SSUploadEnable"
extern int32_t skipActive;           // 14 "MsgSkipFlag": this frame skips
extern int32_t skipRender;           // 16 "SkipRender"
extern int32_t skipRenderCopy;       //    its second copy
extern int32_t currentMessageWindow; // 17 "MsgUpper"
extern int32_t faceRight;            // 18 "FaceRight"
extern int32_t dualWindows;          // 19 "MultiMsg"
extern int32_t cancelLoadSkip;       // 20 "CancelLoadSkip"
extern int32_t realtimeScene;        // 21 "EnableRealtimeScene"
extern double realtimeSceneStart;
extern double realtimeSceneLast;
extern int32_t autoVoiceWait;    // 22 "StrictWaitSkipped" reads whether it is -1
extern int32_t skipMode;         // 23 "MsgSkipMode"
extern int32_t ctrlSkipDisabled; // 24 "DisableCtrlSkip"
extern int32_t thumbnailMosaic;  // 25 "ThumbnailMosaic"
// Flags 9, 10 and 15 are the settings "AdvEffectEnable", "MovieSkip" and "MsgSkipLowCancel"; flag 26 is the
// log switch.

// Whether a scenario is being restored by replay after a load.
extern int32_t scenarioLoading;

// Save-point snapshot: the frame takes the save thumbnail at the end of the next frame while requested.
extern uint8_t snapshotRequest;
extern uint8_t snapshotArmed; // 1 at start
extern int32_t snapshotLocked;

} // namespace scenario
