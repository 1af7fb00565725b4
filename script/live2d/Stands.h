// Standing characters of the scenario screen: pictures ("stand\<name>") or Live2D models placed in the fixed
// slots of the screen under the layer name "s_" + character, moved, replaced and faded out by the stand
// commands; the Live2D stands' look at the pointer, their voices on touch and their lip sync; the click areas
// and idle timers scripts attach to a layer. Window thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScenarioObject;

namespace live2d {

// One slot of the screen: x and y as fractions of the interface rectangle from its left and top, the scale
// (times the interface scale for pictures) and the draw priority.
struct StandSlot {
    float x, y, scale;
    int32_t priority;
};
// Slots 2 to 10; null for any other number (slot 1 means "where the character already stands").
const StandSlot* FindStandSlot(int slot);

// The character's stand ("s_" + character, the "s" in either case); with `looseMatch` a longer name also
// matches when the character is followed there by a letter and does not end in a digit. Null without one.
ScenarioObject* FindStand(const std::u16string& character, bool looseMatch);

// `_stand`: shows, moves, replaces (cross-fading the screen) or, with an empty picture, fades out and removes
// the character's stand picture. The character defaults to the picture name.
void ShowStand(const std::u16string& picture, int slot, float fadeSeconds, const std::u16string& character);
// `_l2d_stand`: the same with the Live2D model `model` (folder and settings of that name) as the stand; a new
// Live2D stand looks at the pointer.
void ShowL2DStand(const std::u16string& model, int slot, float fadeSeconds, const std::u16string& character);

// A click area of a layer: a global script function called when the left button is pressed inside the
// rectangle (interface pixels, centred at the layer position plus x, y; scaled by the layer's scale).
struct TouchArea {
    std::string function;
    int32_t x = 0, y = 0, w = 0, h = 0;
};
// An idle callback of a layer: called after `period` seconds without input.
struct IdleTimer {
    std::string function;
    double period = 0, remaining = 0;
};
struct LayerTouch {
    std::u16string layer;
    std::vector<TouchArea> areas;
    std::vector<IdleTimer> idlers;
};
extern std::vector<LayerTouch> layerTouches;
// The stand layer made last (what `_stand_touch` with an empty layer name means).
extern std::u16string lastStandLayer;

// `_stand_touch`: appends a click area to the layer's touch record (made when missing; "" = the stand layer
// made last). |x| and |y| below 1 are fractions of the 1280 x 720 base screen.
void AddStandTouch(const std::u16string& layer, const char* function, float x, float y, float w, float h);

// Lip sync: a voice whose name begins with `voiceCode` moves the mouth of the stand "s_" + `layer` (or of a
// Live2D object whose name does not begin with "s_").
struct LipSyncRow {
    const char16_t* voiceCode;
    const char16_t* layer;
};
extern const LipSyncRow kLipSyncTable[];

// Takes the frame's input once per frame before the updates below: whether the player used any key, button,
// the wheel, the stick or moved the pointer.
void NoteStandInput();
// Per frame (dt > 0 for the look-at timers): the Live2D stands' look-at and touch voices, and the layers'
// click areas and idle timers; both do nothing while a menu, the system menu or the backlog has the input.
// True when a character answered the frame's click (the click is then the character's alone).
bool UpdateL2DStands(double dt);
bool UpdateLayerTouches(double dt);
// Per frame from the scene update: each Live2D model with lip sync on opens its mouth to the level of the
// newest playing voice of its row (0 without one).
void UpdateLipSync();

// Forgets every layer touch record (leaving the scenario screen).
void ClearLayerTouches();
// Installs the per-frame stand updates into the scenario's hooks and the scene's model services.
void InstallStandHooks();

} // namespace live2d
