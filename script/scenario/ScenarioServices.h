// What the scenario player asks of the parts of the program that are not built on it: sounds, the saves,
// the game state, voices and the backlog. Every empty member keeps the answer of a program without that
// part (no global save, no voice playing, a closed and empty backlog); sounds default to the shell's.
#pragma once

#include "platform/windows.h"

#include <cstdint>
#include <functional>
#include <string>

class D3DTexture;

struct ScenarioServices {
    // Plays an interface sound ("se001" accepted, "se002" cancelled, "se003" refused, "se004" hover) once
    // at the sound-effect level.
    std::function<void(const char* name)> playSound;
    // Restores the global-save variables into the script variables; false without a global save.
    std::function<bool()> loadGlobalSaveData;
    // Deletes a save's thumbnail picture.
    std::function<bool(int save)> deleteSaveImage;
    // Writes a save's thumbnail picture; 0 on success, 2 on failure.
    std::function<int(D3DTexture* thumbnail, int save, bool mosaic, const std::u16string& text)>
        writeSavePicture;
    // Resets the game state before a new game.
    std::function<void()> resetGameState;
    // Voices: whether any plays, whether the list is empty, and stopping them all.
    std::function<bool()> voicePlaying;
    std::function<bool()> voicesEmpty;
    std::function<void()> stopAllVoices;
    // Whether a voice was requested for the message on screen.
    std::function<bool()> voiceRequested;
    // The backlog window: whether it is open, opening it (true when it opened), and closing it.
    std::function<bool()> backlogOpen;
    std::function<bool()> openBacklog;
    std::function<void()> closeBacklog;
};
// The later parts of the scenario player the frame drives (stands, touches, links, the backlog, scene
// objects and their drawing, background voices, leaving the screen, the restart). Empty members do nothing;
// the scene drawing then fills the screen with the background colour.
struct ScenarioHooks {
    // Both answer true when a character took the frame's click (a touch voice, a click area).
    std::function<bool(double dt)> updateStands;
    std::function<bool(double dt)> updateLayerTouches;
    std::function<int()> linkCount;
    std::function<bool()> linkCancelLatch;
    std::function<void()> clearLinkCancelLatch;
    std::function<int(HWND, UINT, WPARAM, LPARAM)> linkMessage; // 0 consumed, 1 not (links only)
    // The backlog's input: the pointer, the frame time (made negligible while the backlog is active) and
    // the frame's blocked flag (set when the backlog took the input).
    std::function<void(POINT pointer, double& dt, bool& blocked)> backlogInput;
    std::function<void(double dt)> updateSceneObjects;
    std::function<void(double dt)> updateBackVoices;
    std::function<void(bool releaseStands)> leaveScenarioScreen;
    std::function<void()> restartGame;
    std::function<void()> drawScene;
    std::function<void()> drawBacklog;
    // Moves the pointer to a client point (by default the system cursor); true when it is in the client area.
    std::function<bool(POINT client)> movePointer;
    // Sends a key to the main window (the pad's keys for link selection); by default a posted WM_KEYDOWN.
    std::function<void(UINT key, LPARAM lParam)> postKey;
};
void SetScenarioHooks(ScenarioHooks hooks);
ScenarioHooks& GetScenarioHooks();

void SetScenarioServices(ScenarioServices services);
ScenarioServices& GetScenarioServices();

namespace scenario {
// The scene's background colour (_setbgcolor).
extern DWORD backgroundColour;
// The services with their defaults applied.
void PlaySound(const char* name);
bool BacklogOpen();
bool VoicesEmpty();
bool VoicePlaying();
// Stops every scenario voice (script/scenario/Voices.h).
void StopAllVoices();
} // namespace scenario
