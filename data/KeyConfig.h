// The key configuration: one keyboard key and one pad button per numbered action, the keyboard direction
// keys, the bindings that share a key or button, their display texts, and the file save910.dat that keeps
// them.
#pragma once

#include "qlib/qdlTaggedWriter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillon::data {

class KEYCFG {
  public:
    // One binding: byte 0 the virtual-key code, byte 1 the pad button number plus one (0: none), bytes 2-3
    // as a file gave them; and the bindings of other actions that share its key or button.
    struct overlapable_t {
        struct overlap_t {
            uint16_t code = 0;
            uint16_t reserved = 0;
        };
        uint32_t binding = 0;
        std::vector<std::shared_ptr<overlap_t>> keyboard_overlaps;
        std::vector<std::shared_ptr<overlap_t>> pad_overlaps;

        uint8_t key() const { return uint8_t(binding); }
        uint8_t pad() const { return uint8_t(binding >> 8); }
        // A binding of a key (a right-hand modifier stored as its left-hand twin) and a pad button (-1:
        // none).
        static overlapable_t of(uint8_t key, int pad_button);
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
