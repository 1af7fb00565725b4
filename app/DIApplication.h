// The input state: keyboard, mouse and one game pad gathered into one record that the whole program reads
// once per step, with key-repeat stamps on the input clock.
#pragma once

#include "platform/dinput/dinput.h"
#include "platform/windows.h"

#include <cstdint>
#include <string>

// The keypad Enter key's code in the input state (the system gives this code only to pad keys).
constexpr int VK_NUMPAD_ENTER = 0xC3;

struct KeyboardInput {
    BYTE keys[256];
    BYTE raw;
};

struct MouseInput {
    int32_t dx, dy, wheel;
    BYTE buttons[8];
    BYTE raw;
    DWORD lastPosition;
    bool hasPosition;
};

struct MouseState {
    int32_t dx, dy, wheel;
    BYTE buttons[8];
};

// A pad state: the joystick state, the first POV as axis values and the stick merged with the POV.
struct PadState {
    DIJOYSTATE2 js;
    int32_t povX, povY;
    int32_t combinedX, combinedY;
};

struct XInputGamepadState {
    WORD buttons;
    BYTE leftTrigger, rightTrigger;
    SHORT lx, ly, rx, ry;
    DWORD buttonWord; // buttons, bit 16 left trigger > 30, bit 17 right trigger > 30
    int32_t combinedX, combinedY;
};

struct XInputPad {
    DWORD userIndex;
    XInputGamepadState current;
    XInputGamepadState previous;
    double repeat[32];
};

struct KeyInfo {
    BYTE prefix; // 0xE0 or 0
    UINT vk;
    DWORD scanWord; // scan code, bit 17 for an extended key
};

class DIApplication {
  public:
    static HRESULT Initialize();
    static void Release();
    // The one instance, or null.
    static DIApplication* Get();

    HRESULT SetMouseDevice();
    HRESULT SetKeyboardDevice();
    // True when the message was consumed (WM_INPUT). The message's parameters may change.
    bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    HRESULT Poll(DWORD mask = 7);
    HRESULT Refresh(bool clear);
    bool IsKeyTrigger(UINT vk) const;

    HRESULT SetPadDevice(const GUID* instance, DWORD userIndex);
    HRESULT SetPadRange();
    HRESULT SetAcquire(DWORD mask, bool acquire);
    bool IsPadButtonTrigger(UINT button) const;
    // Bits 16 and 17 of the pad's status word (its triggers held) as bits 0 and 1; 0 without a pad.
    DWORD GetPadFlags() const;
    void LogPad() const;

    static void BuildKeyTables();
    static UINT ScanToVirtualKey(UINT scan, UINT flags);
    static KeyInfo GetKeyInfo(LONG code);
    static std::u16string GetKeyName(LONG code, UINT vk);
    static std::u16string GetVirtualKeyName(UINT vk);
    std::u16string GetPadButtonName(int button, int style) const;

    // Adds the frame's step to the input clock.
    void AddTime(double dt) { clock_ += dt; }
    // Reads and clears the mark that a message changed the input.
    bool TakeChanged() {
        bool c = changed_ != 0;
        changed_ = 0;
        return c;
    }

    // The state the program reads.
    IDirectInput8A* directInput_ = nullptr;
    KeyboardInput* keyboard_ = nullptr;
    MouseInput* mouse_ = nullptr;
    IDirectInputDevice8A* pad_ = nullptr;
    XInputPad* xinput_ = nullptr;
    int32_t pollCount_ = 1;
    int32_t changed_ = 0;
    HWND window_ = nullptr;
    BYTE keys_[256] = {};
    BYTE previousKeys_[256] = {};
    double repeatDelay_ = 0.5;
    double repeatInterval_ = 0.04;
    double clock_ = 0;
    MouseState mouse_state_{};
    MouseState previousMouse_{};
    int32_t swapButtons_ = 0;
    int32_t wheelStep_ = 0, halfWheelStep_ = 0, halfWheelStepMinusOne_ = 0;
    PadState pad_state_{};
    PadState previousPad_{};
    DIDEVCAPS padCaps_{};
    int32_t padButtons_ = 0;
    int32_t rangeMin_ = -1000, rangeMax_ = 1000;
    int32_t threshold_ = 500;
    double keyRepeat_[256] = {};
    double mouseRepeat_[8] = {};
    double padRepeat_[128] = {};
    double stickRepeat_[4] = {};
    // Keys held since they went down as the window's full-screen shortcut (Alt+Return): the game sees them
    // only after they are let go.
    BYTE shortcutKeys_[256] = {};

  private:
    // `shortcut`: the key went down with Alt held as the window's full-screen shortcut.
    void KeyEvent(UINT vk, UINT scan, bool e0, bool released, bool shortcut = false);
    HRESULT PollPad();
    void RepeatStamps();
    static void ClearPad(PadState& p);
};

// A joystick record with nothing pressed: every byte 0 and the four POV values centred (0xFFFFFFFF).
void reset_joystick_state(DIJOYSTATE2* state);
// One extra poll of every device; when pad button 9 went down since the previous poll, asks the main window
// to open the system menu (WM_COMMAND 41020).
void poll_input_and_menu_button();

// The MK_ bits of the mouse buttons and modifier keys now.
WPARAM GetMouseKeyFlags();
// The left-hand twin of a right-hand modifier code, or the code itself.
void fold_right_modifier_key(BYTE* out, UINT vk);
namespace quillon::input_info {
// The other-side twin of a Windows, Shift, Ctrl or Alt key (low byte of the code), else 0.
uint32_t twin_key(uint32_t code);
} // namespace quillon::input_info

// Merges a stick with a second direction (POV or D-pad) within a range.
void MergeAxes(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t minimum, int32_t maximum, int32_t* outX,
               int32_t* outY);

// Where the key-name texts come from: by default the "keyboard" group by virtual key, then the built-in
// names, and the pad button texts by group ("pad_dinput", "pad_xinput"). Tests install their own; empty
// restores.
struct KeyNameSource {
    std::u16string (*keyText)(UINT vk) = nullptr;
    std::u16string (*padText)(const char* group, int id) = nullptr;
};
void SetKeyNameSource(const KeyNameSource& source);

// Set when the stored pad choice opened a pad at start-up.
extern BYTE g_padReady;
