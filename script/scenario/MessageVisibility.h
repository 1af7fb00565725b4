// Showing and hiding the message windows with their 0.2-second fade, the draw callback of the message planes
// that performs it, the save snapshot (the thumbnail of the scenario screen and when the screen is calm
// enough to take it), the set-up of the script state, voice settings rows and the split of ruby tokens.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class D3DPlane;
class D3DTexture;

namespace scenario {

// Hidden windows come back (with dual windows, those hidden by a hide command); the current one shows.
void HideMessageWindows(bool immediate);
void ShowMessageWindows();
void ShowMessageWindowsNow();
// The draw callback of the message planes; the code (0 shadow, 1 mask, 2 word, 5 back) is its user data.
int MessagePlaneCallback(D3DPlane* plane, double dt, void* code);
void RefreshMessagePlanes();
void FadeMessageBackPlanes();
// The back plane's colour for a fade amount x (1 transparent, 0 visible).
DWORD BackPlaneColour(double x);
// The fade amount of the current window.
double FadeAmount();

// Snapshot.
extern BYTE sceneAnimating, textCleared, savesDue;
extern BYTE textClearedMark;
extern std::vector<int32_t> pendingSaves;
extern std::u16string snapshotText;
extern BYTE thumbnailMosaicState;
D3DTexture* Thumbnail();
bool CaptureThumbnail();
void SnapshotForSave();
void UpdateSnapshotState();
bool WriteSaveThumbnail(int32_t save);
// Lets the thumbnail textures go (before the device goes).
void ReleaseSnapshotTextures();
// What makes the scene busy for the snapshot: timed changes of at most 3 s on screen, and the battle.
struct SnapshotProbe {
    bool (*sceneAnimating)() = nullptr; // scene objects with short tracks
    bool (*battleBusy)() = nullptr;     // a battle that is not calm
};
void SetSnapshotProbe(SnapshotProbe probe);

// Voice settings rows of the voice table; the number of rows walked.
int SetVoiceRowSettings(int controlId, int volume, bool enabled);

// A brace token split into its base and its ruby.
struct RubySplit {
    enum Kind { None, Mark, Pair } kind = None;
    std::u16string first, second;
    bool hasSecond = false;
};
RubySplit SplitRubyToken(char16_t closing, const std::u16string& token);

} // namespace scenario
