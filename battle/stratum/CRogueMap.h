// The random floor generator's map: the block layout (rooms, junctions, void and the sides between blocks),
// the cell grid carved from it, the saved floor image and the debug pictures.
#pragma once

#include "qlib/Xorshift.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class D3DTexture;
struct ID3DXLine;

namespace ROGUE {

class CRogueMap;

// The radar's textures and drawing values (see battle/stratum/radar.h). A copy of a map starts without
// textures of its own; the textures go, and the device-reset registration ends, with the map.
struct radar_state_t {
    D3DTexture* picture = nullptr; // "RadarMap"
    D3DTexture* mask = nullptr;    // "OpenMap", absent when not wanted
    // The mask as painted, in the texture's A4R4G4B4 layout: changes are painted here and only the changed
    // rectangle is sent to the texture.
    std::vector<uint16_t> mask_pixels;
    int32_t px = 0; // pixels per cell
    uint8_t mask_wanted = 0;
    uint8_t centred = 0;
    float scale = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    ID3DXLine* line = nullptr;     // told of device loss and reset when present; nothing makes one
    CRogueMap* listener = nullptr; // the map registered for device resets

    radar_state_t() = default;
    radar_state_t(const radar_state_t&) {}
    radar_state_t& operator=(const radar_state_t&) { return *this; }
    ~radar_state_t();
    // Drops both textures.
    void release();
};

enum cell_kind_t : int32_t { cell_wall = 1, cell_passage = 2, cell_room = 3 };

// One cell (25 bytes in the saved image, field by field).
struct SCell {
    int32_t block = -1; // the generator block the cell was carved for; -1 for wall
    int32_t kind = cell_wall;
    int32_t room = 0;  // 1-based room number; -1 for passages; 0 for generated walls
    uint8_t open = 0;  // can be stood on
    int32_t radar = 0; // bit 0 walked, bit 1 seen, bit 2 revealed
    int32_t spare1 = 0;
    int32_t spare2 = 0;
    friend bool operator==(const SCell&, const SCell&) = default;
};
constexpr size_t cell_image_size = 25;

enum block_kind_t : int32_t { block_undecided = 0, block_void = 1, block_junction = 2, block_room = 3 };
// Side codes: undecided, inside one rectangle (or opened toward a room block), closed, forced open.
enum side_code_t : int32_t { side_undecided = 0, side_inside = 3, side_closed = 9, side_forced = 10 };
// Sides in their index order; the opposite of s is (s + 2) mod 4.
enum side_t : int32_t { side_left = 0, side_up = 1, side_right = 2, side_down = 3 };

// One block of the layout (60 bytes in the saved image).
struct SBlock {
    int32_t kind = block_undecided;
    int32_t rect = 0;  // 0 undecided; the 1-based rectangle number of a room block; -1 otherwise
    int32_t label = 0; // scratch of the searches
    int32_t side[4] = {0, 0, 0, 0};
    int32_t tip[4][2] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}}; // door or junction cell (x, y) per side
    SBlock() = default;
    SBlock(int32_t k, int32_t r) : kind(k), rect(r) {}
    friend bool operator==(const SBlock&, const SBlock&) = default;
};
constexpr size_t block_image_size = 60;

// A rectangle x, y, width, height (blocks or cells).
struct SRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    friend bool operator==(const SRect&, const SRect&) = default;
};

// Layouts beyond these sizes are refused by the generator (a parameter row asking for them fails).
constexpr int32_t max_block_span = 16;
constexpr int32_t max_cell_span = 1024;
// Rounds after which a repeated layout or room placement gives up.
constexpr int max_rounds = 1000;

class CRogueMap {
  public:
    // ---- block layout ----
    int32_t nc = 0;             // block columns
    int32_t nr = 0;             // block rows
    std::vector<SBlock> blocks; // row-major
    std::vector<SRect> rects;   // block rectangles; number k is rects[k - 1]

    // ---- cells ----
    int32_t W = 0;
    int32_t H = 0;
    std::vector<SCell> cells;      // row-major
    std::vector<SRect> room_rects; // one cell rectangle per block rectangle
    // The cell columns and rows of the block columns and rows as the last SetTip laid them out (not saved):
    // first cell and width; one separator follows each.
    std::vector<int32_t> col_x, col_w, row_y, row_h;

    // The radar of the map's cells.
    radar_state_t radar;

    // The engine of every draw; the recipe loads it from the floor seed.
    quillon::Xorshift::xorshift_t<128> random;

    // A uniform integer in [0, 2147483647] and in [lo, hi].
    int32_t draw();
    int32_t draw(int32_t lo, int32_t hi);

    // Lays out kinds and rectangles (widths and heights in blocks); false when the minimum count of
    // rectangles cannot fit or is never reached.
    bool SplitRect(int32_t min_rects, int32_t max_rects, int32_t columns, int32_t rows, int32_t min_width,
                   int32_t min_height, int32_t max_width, int32_t max_height);
    // Decides every side; true when the blocks form one group and no side is undecided.
    bool SetPass();
    void InitSides();
    int32_t CountGroups();
    void FloodFill(int32_t x, int32_t y, int32_t n);
    // Block sides of a rectangle equal to `code`; -1 for a number outside 1..count.
    int32_t CountRectSides(int32_t rect, int32_t code) const;
    bool IsDeadEndBlock(int32_t index) const;
    bool IsDeadEndRect(int32_t rect) const;
    bool IsDeadEndAt(int32_t x, int32_t y) const;
    bool BridgeDeadEnds();
    std::vector<std::vector<int32_t>> FindBridges(int32_t x, int32_t y, int32_t n, bool end_test);
    int32_t StepDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // The block picture in the log, and its lines (none without blocks).
    void DumpBlocks();
    std::vector<std::string> BlockLines();

    // Carves the cells (sizes in cells: minimum and maximum block, minimum room); false on an empty block
    // grid, a grid too large or a room that cannot be placed.
    bool SetTip(int32_t min_block_w, int32_t min_block_h, int32_t max_block_w, int32_t max_block_h,
                int32_t min_room_w, int32_t min_room_h);
    // Writes the cell into the rectangle spanned by two corners (inclusive, either order), inside the grid.
    void FillCells(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const SCell& cell);
    bool GetRoomTips(int32_t room, std::vector<std::pair<int32_t, int32_t>>& tips) const;
    bool GetRoomBounds(int32_t room, int32_t& x_min, int32_t& y_min, int32_t& x_max, int32_t& y_max) const;

    // Appends the saved floor image.
    bool WriteImage(std::vector<uint8_t>& out) const;
    // Reads a saved floor image into this map (the engine untouched); false with the reason when a count
    // runs past the bytes, a block count is not columns x rows or the cell count is not W x H.
    bool ReadImage(const uint8_t* data, size_t size, std::string& why);

    // ---- block helpers ----
    bool in_blocks(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < nc && y < nr; }
    SBlock& block(int32_t x, int32_t y) { return blocks[size_t(x) + size_t(y) * size_t(nc)]; }
    const SBlock& block(int32_t x, int32_t y) const { return blocks[size_t(x) + size_t(y) * size_t(nc)]; }
    // The rectangle of a number, or null outside 1..count.
    const SRect* rect_of(int32_t rect) const;
    // A block that is a dead end: its rectangle for a room block, else the block itself.
    bool IsDeadEndUnit(int32_t index) const;
    // The cell at (x, y) inside the grid, else null.
    SCell* cell(int32_t x, int32_t y);
};

// The cell templates of the generator.
SCell wall_cell();
SCell room_cell(int32_t block, int32_t room);
SCell passage_cell(int32_t block);

} // namespace ROGUE
