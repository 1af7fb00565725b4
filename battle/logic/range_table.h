// The range table "btRange": cell offsets by range id and volume with their floor filters, the per-direction
// and line-only lists derived on first use, and the lookup of the entry a use asks for.
#pragma once

#include "battle/stratum/grid.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillon::battle::unit {
struct range_request_t;
}

namespace quillon::battle::logic {

// A cell offset (dx, dy) from the user's low corner.
using offset_t = stratum::grid_point;
using offset_list_t = std::vector<offset_t>;

// Marks a derived list that was built and found empty; it lies on no cell once placed.
constexpr offset_t range_marker{-32768, -32768};

// Range flags.
enum range_flag_t : uint32_t {
    range_all_sides = 0x00000002,
    range_chained = 0x00000100,
    range_floor = 0x00000200,
    range_same_room = 0x00000400,
    range_stepped = 0x00000800,
    range_modified = 0x00001000,
    range_farthest = 0x00002000,
    range_line_aim = 0x00004000,
    range_walls = 0x00008000,
    range_by_valets = 0x00010000,
    range_mirrored = 0x00020000,
};

struct rangeinf_t {
    struct offsets_t {
        std::unique_ptr<std::array<offset_list_t, 8>> per_dir; // directional entries only
        std::array<offset_list_t, 2> lists;                    // all offsets, line-only offsets
    };
    // Compared as unsigned numbers, volume first.
    struct key_t {
        int32_t id = 0;
        int32_t volume = 0;
        friend bool operator<(const key_t& a, const key_t& b) {
            if (a.volume != b.volume)
                return uint32_t(a.volume) < uint32_t(b.volume);
            return uint32_t(a.id) < uint32_t(b.id);
        }
    };
    using table_t = std::map<key_t, rangeinf_t>;

    int32_t id = 0;
    int32_t volume = 0;
    uint32_t flags = 0;
    std::shared_ptr<offsets_t> offsets;
    std::shared_ptr<offsets_t> line_cache; // the line-only copy, made on first use of index 1

    // The program-wide table, read from "btRange" on first use.
    static table_t& table();
    // Drops the table; the next lookup reads the file again.
    static void reset_table();
    // A table read from a document's bytes (a missing or unreadable one gives an empty table).
    static table_t read_table(const uint8_t* bytes, size_t size);

    // A copy of the offsets; option bit 0x01 removes the offsets the user itself covers at volume v.
    static std::shared_ptr<offsets_t> adjusted_copy(const offsets_t& offsets, uint32_t option, int32_t v);
    // Appends the offsets of one direction (index 0 all, 1 line-only); a plain entry's list whatever the
    // direction, a directional one's derived list (nothing for direction 8 or more).
    static void append_cells(rangeinf_t& entry, int32_t index, int32_t direction, offset_list_t& out);
    // The offsets of one direction sorted by (dy, dx) without duplicates; empty for no entry.
    static offset_list_t cells(rangeinf_t* entry, int32_t index, int32_t direction);
    // The merged list of every direction (a plain entry's list as read), empty for no entry or none.
    static offset_list_t all_cells(rangeinf_t* entry, int32_t index);

  private:
    offsets_t& offsets_for(int32_t index);
};

// The entry a request asks for at volume v (the largest volume up to v that the id has), with the
// "avalet" variants and the modifier raise; null when there is none.
rangeinf_t* find_range_entry(const unit::range_request_t& request, int32_t v);
rangeinf_t* find_range_entry(int32_t range_id, int32_t v);

// Registers the table's release with the game-state reset.
void install_range_services();

} // namespace quillon::battle::logic
