// Field sets: the "btField" entry of a set, its path split into folder and name, and the rules that choose a
// model piece for every cell of a floor (wall pieces by the open pattern around a cell, corridor floors, and
// the variant letter of a piece).
#pragma once

#include "data/PresentationRows.h"
#include "qlib/Xorshift.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CFieldMap;
class CModel;

namespace quillon::core {
struct view_t;
}

namespace quillon::stratum {

class floor_t;
using floor_seed_t = std::array<uint8_t, 16>;
using field_entry_t = std::array<uint8_t, fieldinf_t::size>;

// A field-set path: its last component is the name, what comes before (without the trailing backslash) the
// folder; a path without a folder uses the name as its folder. `text` is "folder\name".
struct field_path_t {
    std::string folder;
    std::string name;
    std::string text;
};
field_path_t split_field_path(std::string_view path);
std::string field_key(std::string_view path);

// The entry of a set by its "folder\name" text (upper-cased, whole), with an unset value taken from the
// default entry (the row with the empty name); no row gives the default entry (all zero without one).
field_entry_t find_field_entry(std::string_view text);
// Forgets the remembered default entry (the game-state reset).
void clear_field_entry_cache();

// The eight neighbours of a cell as bits, clockwise from north.
enum neighbour_bit_t : uint32_t {
    nb_n = 1,
    nb_ne = 2,
    nb_e = 4,
    nb_se = 8,
    nb_s = 16,
    nb_sw = 32,
    nb_w = 64,
    nb_nw = 128,
};
// The wall piece (1..14) of a closed cell from its open neighbours, on a floor without corridor pieces.
int32_t wall_piece_plain(uint32_t open);
// The same on a floor with corridor pieces; `passage` marks the neighbours that are passage cells.
int32_t wall_piece_corridor(uint32_t open, uint32_t passage);

// A corridor floor piece and its fixed letter.
struct corridor_piece_t {
    int32_t piece;
    char letter;
    friend bool operator==(const corridor_piece_t&, const corridor_piece_t&) = default;
};
// The corridor floor of an open passage cell from its orthogonal neighbours: which are closed, and which of
// the open ones are rooms (the others being passages).
corridor_piece_t corridor_floor_piece(uint32_t closed, uint32_t room);

// The variant of a wall-family piece with `count` variants under a variant mode (below 2: any variant, with
// mode 1 avoiding the piece's last variant for up to three redraws; 2 and above: variant a half the time).
class variant_chooser_t {
  public:
    variant_chooser_t(const Xorshift::xorshift_t<128>& engine, int32_t mode) : engine_(engine), mode_(mode) {}
    int32_t choose(int32_t piece, int32_t count);

  private:
    Xorshift::xorshift_t<128> engine_;
    int32_t mode_;
    std::map<int32_t, int32_t> last_;
};

// The loader the 3D layer runs with its view, a fresh field map and its model list: dresses the floor while
// it lives (false once it is gone).
std::function<bool(core::view_t&, CFieldMap*, std::vector<CModel*>&)>
field_loader(std::weak_ptr<floor_t> floor, const floor_seed_t& seed, int32_t variant_mode, std::string path);

} // namespace quillon::stratum
