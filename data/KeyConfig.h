// The key configuration: one keyboard key and one pad button per numbered action, the keyboard direction
// keys, the bindings that share a key or button with the per-frame tests that let one press fire only one of
// them, the assignment check of the key screen, their display texts, and the file save910.dat that keeps
// them.
#pragma once

#include "qlib/qdlTaggedWriter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillon::data {

// Which devices a binding test may read: the keyboard, and the pad only while no pad modifier (a held
// trigger) is active.
struct device_pair_t {
    bool keyboard = false;
    bool pad = false;

    // (k, k and the input layer reports no pad flags).
    static device_pair_t from(bool keyboard_allowed);
};

// Device kinds of the binding tests.
constexpr int device_keyboard = 1;
constexpr int device_pad = 2;
constexpr int device_both = -1;

class KEYCFG {
  public:
    // One binding: byte 0 the virtual-key code, byte 1 the pad button number plus one (0: none), bytes 2-3
    // as a file gave them; and the records it shares with the bindings of other actions on the same key or
    // button.
    struct overlapable_t {
        // A shared key or button: 0 idle, 1 armed (it went down while nothing had used it), 2 used (taken
        // until it is released).
        struct overlap_t {
            uint16_t code = 0;
            uint16_t state = 0;
        };
        // What one poll found: the binding fired, and it fired on the release of a shared key.
        struct press_t {
            bool fired = false;
            bool on_release = false;
            friend bool operator==(const press_t&, const press_t&) = default;
        };

        uint32_t binding = 0;
        std::vector<std::shared_ptr<overlap_t>> keyboard_overlaps;
        std::vector<std::shared_ptr<overlap_t>> pad_overlaps;

        uint8_t key() const { return uint8_t(binding); }
        uint8_t pad() const { return uint8_t(binding >> 8); }
        // The 1-based pad button as the tests read it: 0 or negative is none.
        int32_t pad_button() const { return int8_t(binding >> 8); }
        // A binding of a key (a right-hand modifier stored as its left-hand twin) and a pad button (-1:
        // none).
        static overlapable_t of(uint8_t key, int pad_button);

        // ---- per-frame tests ----
        // Whether the binding fired this frame. A key it shares fires on its release, and only for the first
        // binding polled in that frame; force fires at once ({true, false}). Every record returns to idle
        // after a fire; otherwise held shared keys arm and released ones go idle.
        press_t& poll_press(press_t& out, const device_pair_t& pair, bool force);
        // One device: {fired, the binding shares a key of that device}.
        press_t press_by_device(int device, bool allowed) const;
        // Reset: the device's records go idle; else held (and allowed) records arm and the others go idle.
        void update_overlaps(int device, bool allowed, bool reset);
        // Newly pressed on an allowed device; when not, every shared key or button that is down is used.
        bool pressed_consuming(const device_pair_t& pair);
        // Held on the device (1, 2, or -1 either) or forced; when not, the held shared keys of the device are
        // used.
        bool held_by_device(int device, const device_pair_t& pair, bool force);
        // Every record of the device (-1 both) takes the state.
        void set_overlap_states(int device, uint16_t state);
        // Records not used yet become used when the device is allowed and their key is held, else idle.
        void mark_held_overlaps(int device, const device_pair_t& pair);
        // mark_held_overlaps for the keyboard, then the pad: keys held from before count as used.
        void consume_all_held(const device_pair_t& pair);

      private:
        std::vector<std::shared_ptr<overlap_t>>& overlaps(int device);
        // Every record of the device whose key or button is down and not used yet becomes used.
        void use_held(int device);
    };
    struct pair_t {
        overlapable_t first;
        overlapable_t second;
    };

    overlapable_t action_1;
    overlapable_t action_2;
    uint32_t direction_keys = 0; // left, up, right, down
    uint32_t spare_keys = 0;
    overlapable_t action_3;
    overlapable_t action_4;
    overlapable_t action_5;
    overlapable_t action_6;
    overlapable_t action_6_alt;
    overlapable_t action_7;
    pair_t actions_8_9;
    pair_t actions_10_11;
    overlapable_t action_12;
    overlapable_t action_13;
    overlapable_t action_14;
    overlapable_t number_keys[10];

    // The process-wide configuration, loaded on first use.
    static KEYCFG& instance();
    static KEYCFG blank();
    static KEYCFG defaults();
    void assign(const KEYCFG& source);

    // Reads save910.dat; false when the defaults were taken.
    bool load();
    // Writes save910.dat; false when it could not be written.
    bool save() const;
    void rebuild_overlaps();

    // What the key screen may do with a keyboard key for an action: status -1 no key, 0 not assignable, 1
    // assignable; the ids of the actions already using the key (50-53 the direction keys, 54-57 the
    // diagonals), sorted, without duplicates or the asker.
    struct assignment_t {
        int32_t status = 0;
        std::vector<int32_t> conflicts;
        friend bool operator==(const assignment_t&, const assignment_t&) = default;
    };
    assignment_t check_key_assignment(int32_t id, uint32_t key) const;
    // Adds the ids of the bindings whose key (device 1) or pad button (device 2) is `code`: ids 1-5 ask the
    // first group, 6-14 and 100-109 the second, any other both. The list is then sorted, without duplicates
    // or `id`. True when it is empty.
    bool conflicts_of(std::vector<int32_t>& out, int device, int32_t id, uint32_t code) const;
    // Appends, in binding order, the ids of the second group's bindings and shortcuts using `code`.
    void entries_using(int device, uint32_t code, std::vector<int32_t>& out) const;
    // Re-arms every binding and shortcut with the pair made from the keyboard flag, so that shared keys
    // still held count as used; false.
    bool rearm_all(bool keyboard_allowed);

    using accept_t = std::function<bool(const void*)>;
    // The names of every binding of an action on one device (kind 1 keyboard, 2 pad), joined by " / ".
    std::u16string& binding_text(std::u16string& out, int kind, int32_t id, const accept_t& accept) const;
    // The display name of a key (blanks removed in languages that do not divide words by them).
    static std::u16string binding_name(uint32_t vk);

    // The file's path.
    static std::u16string file_path();
    // The bytes save() writes.
    tagged_bytes_t encode() const;

    struct binding_ref_t {
        int32_t id;
        int group; // 1 first, 2 second
        overlapable_t* binding;
    };
    // The bindings in walk order.
    std::vector<binding_ref_t> bindings();
    std::vector<binding_ref_t> bindings() const { return const_cast<KEYCFG*>(this)->bindings(); }

    // Applies the bytes of a file; false (and nothing changed) when they are not three columns of the
    // accepted shape.
    bool apply(const uint8_t* data, size_t size);

  private:
    struct row_t {
        int32_t id;
        uint32_t* word;
    };
    std::vector<row_t> rows();
};

} // namespace quillon::data
