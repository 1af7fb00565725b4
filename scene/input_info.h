// The per-step input summary of a scene core: direction trackers with key repeat for the keyboard and the
// sticks, the trigger, mouse-wheel notches and the cursor; the direction-key binding stacks and the small
// key operations the battle controller and the fast-forward check share.
#pragma once

#include "platform/d3dx9/d3dx9math.h"
#include "platform/windows.h"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace quillon::input_info {

// A table of four virtual-key codes.
using direction_keys_t = std::array<uint32_t, 4>;
// The arrow group's keys (left, up, right, down); only the top entry counts, none means the arrow keys.
extern std::vector<const direction_keys_t*> direction_key_bindings;
// The diagonal keys (up-left, up-right, down-right, down-left); none means the keypad.
extern std::vector<const direction_keys_t*> diagonal_key_bindings;

class input_inf_t {
  public:
    // The arrow group and the eight single-key directions (0 up, clockwise to 7 up-left).
    struct key_directions_t {
        uint16_t up = 0, right = 0, down = 0, left = 0;
        uint8_t single[8] = {};

        // From a 256-byte key-state array (non-zero = down).
        void read(const BYTE* keys);
        bool any_arrow() const { return up || right || down || left; }
        bool any_single() const;
    };

    struct direction_t {
        int32_t source = -1;     // -1 none, 1 keyboard, 2 stick
        int32_t direction8 = -1; // 0 up, 1 up-right, ... 7 up-left
        int32_t direction4 = -1; // 0, 2, 4, 6
        int32_t event = 0;       // 2 newly pressed, 1 repeat, -1 held, 0 nothing
        float angle = std::numeric_limits<float>::quiet_NaN(); // radians clockwise from up
        float magnitude = 0.0f;
        double next_repeat = std::numeric_limits<double>::infinity();

        void from_keys(const key_directions_t& current, const key_directions_t& previous);
        // Vectors of three floats: x first, y third.
        void from_stick(const float current[3], const float previous[3]);
        void reset();
    };

    template <class T> class updater_t {
      public:
        virtual ~updater_t() = default;
        virtual void update() = 0;
        T value{};
    };

    // The cursor: position in client pixels plus 0.5 (the pixel centre) and whether it is inside the layout
    // rectangle.
    class cursor_t : public updater_t<std::pair<D3DXVECTOR2, bool>> {
      public:
        explicit cursor_t(input_inf_t* owner) : owner(owner) {}
        // Reads the system pointer; a new position raises the owner's cursor revision.
        void update() override;
        float x() const { return value.first.x; }
        float y() const { return value.first.y; }
        bool inside() const { return value.second; }

        input_inf_t* owner;
        int32_t read_stamp = 0; // the owner's step counter when the pointer keeper last read it
    };

    input_inf_t() : cursor(this) {}
    input_inf_t(const input_inf_t&) = delete;
    input_inf_t& operator=(const input_inf_t&) = delete;

    // Refreshes trackers, trigger and wheel from the input state of the device layer.
    void update();

    cursor_t cursor;
    int32_t step_counter = 1;
    direction_t combined, keyboard, left_stick, right_stick;
    int32_t trigger_state = -1; // 2 active, -1 none
    float trigger_value = 0.0f; // -1..1
    int64_t wheel_total = 0;
    int32_t wheel_position = 0x7FFFFFFF; // not started
    int32_t wheel_notches = 0;
    int32_t update_counter = 0;
    int32_t cursor_revision = 0;
};

// (twin_key, the other-side twin of a modifier key, is the input layer's: app/DIApplication.h.)
// Erases the pair of that key from a vector sorted by key; true when one was erased.
bool erase_key(std::vector<std::pair<uint32_t, int32_t>>& pairs, uint32_t key);

} // namespace quillon::input_info
