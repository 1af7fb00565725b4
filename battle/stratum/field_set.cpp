// Field sets and the dressing of a floor with their model pieces.
#include "battle/stratum/field_set.h"

#include "battle/stratum/floor_t.h"
#include "data/MasterTables.h"
#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldPerspective.h"
#include "graphics/mesh/Model.h"
#include "platform/win32/paths.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "scene/has_3d.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

namespace quillon::stratum {

namespace {

constexpr int kFieldFolder = 21;
constexpr int kPieceCount = 15;
constexpr int kEdgePiece = 14;
constexpr int kFloorPiece = 5;

std::optional<field_entry_t> g_default_entry;

field_entry_t copy_of(const fieldinf_t& row) {
    field_entry_t entry;
    std::memcpy(entry.data(), row.data(), entry.size());
    return entry;
}

const field_entry_t& default_entry() {
    if (!g_default_entry) {
        std::optional<fieldinf_t> row = info::field_table().find(std::string_view());
        g_default_entry = row ? copy_of(*row) : field_entry_t{};
    }
    return *g_default_entry;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return out;
}

} // namespace

field_path_t split_field_path(std::string_view path) {
    const std::string whole(path);
    const char* name = PathFindFileNameA(whole.c_str());
    field_path_t out;
    out.name = name;
    std::string folder = whole.substr(0, size_t(name - whole.c_str()));
    while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    out.folder = folder.empty() ? out.name : folder;
    out.text = out.folder + "\\" + out.name;
    return out;
}

std::string field_key(std::string_view path) {
    return split_field_path(path).text;
}

field_entry_t find_field_entry(std::string_view text) {
    const std::string key = upper(text);
    std::optional<fieldinf_t> row = info::field_table().find(std::string_view(key));
    if (!row)
        return default_entry();
    field_entry_t entry = copy_of(*row);
    if (std::isnan(row->value()))
        std::memcpy(entry.data() + 20, default_entry().data() + 20, 8);
    return entry;
}

void clear_field_entry_cache() {
    g_default_entry.reset();
}

// ---- piece rules ----

int32_t wall_piece_plain(uint32_t open) {
    const bool n = open & nb_n, e = open & nb_e, s = open & nb_s, w = open & nb_w;
    const int orthogonal = int(n) + int(e) + int(s) + int(w);
    if (orthogonal == 1)
        return n ? 8 : e ? 4 : s ? 2 : 6;
    if (orthogonal == 2) {
        if (n && e)
            return 12;
        if (n && w)
            return 13;
        if (s && e)
            return 10;
        if (s && w)
            return 11;
        return 14;
    }
    if (orthogonal > 2)
        return 14;
    if (open & nb_se)
        return 1;
    if (open & nb_sw)
        return 3;
    if (open & nb_ne)
        return 7;
    if (open & nb_nw)
        return 9;
    return 14;
}

int32_t wall_piece_corridor(uint32_t open, uint32_t passage) {
    if (passage == 0)
        return wall_piece_plain(open);
    // Open toward `side` beside a passage `along` whose diagonal neighbour `corner` is open but no passage.
    auto turn = [&](uint32_t along, uint32_t corner) {
        return (open & along) && (open & corner) && (passage & along) && !(passage & corner);
    };
    if ((open & nb_w) && (turn(nb_s, nb_sw) || turn(nb_n, nb_nw)))
        return 6;
    if ((open & nb_e) && (turn(nb_s, nb_se) || turn(nb_n, nb_ne)))
        return 4;
    if ((open & nb_n) && (turn(nb_e, nb_ne) || turn(nb_w, nb_nw)))
        return 8;
    if ((open & nb_s) && (turn(nb_e, nb_se) || turn(nb_w, nb_sw)))
        return 2;
    return 14;
}

corridor_piece_t corridor_floor_piece(uint32_t closed, uint32_t room) {
    closed &= nb_n | nb_e | nb_s | nb_w;
    switch (closed) {
    case 0:
        return {5, 'a'};
    case nb_w:
        return {4, 'b'};
    case nb_e:
        return {4, 'a'};
    case nb_n:
        return {4, 'c'};
    case nb_s:
        return {4, 'd'};
    case nb_n | nb_w:
        return {3, 'a'};
    case nb_n | nb_e:
        return {3, 'b'};
    case nb_s | nb_w:
        return {3, 'c'};
    case nb_e | nb_s:
        return {3, 'd'};
    case nb_e | nb_w: {
        const bool n = room & nb_n, s = room & nb_s;
        return {2, n == s ? 'a' : n ? 'b' : 'c'};
    }
    case nb_n | nb_s: {
        const bool e = room & nb_e, w = room & nb_w;
        return {1, e == w ? 'a' : w ? 'b' : 'c'};
    }
    default:
        return {5, 'a'};
    }
}

int32_t variant_chooser_t::choose(int32_t piece, int32_t count) {
    if (mode_ >= 2) {
        if (count <= 1)
            return 0;
        if (Xorshift::canonical(engine_) < 0.5)
            return 0;
        return count <= 2 ? 1 : Xorshift::uniform_int(engine_, 1, count - 1);
    }
    int32_t v = Xorshift::uniform_int(engine_, 0, std::max(count, 1) - 1);
    if (mode_ >= 1 && count >= 2) {
        auto it = last_.find(piece);
        const int32_t last = it == last_.end() ? 0 : it->second;
        for (int redraw = 0; redraw < 3 && v == last; ++redraw)
            v = Xorshift::uniform_int(engine_, 0, count - 1);
        last_[piece] = v;
    }
    return v;
}

// ---- dressing a floor ----

namespace {

// Puts the pieces of one field set on the floor, keeping the result of the whole dressing.
class dresser_t {
  public:
    dresser_t(const field_path_t& path, std::vector<CModel*>& models) : path_(path), models_(models) {}

    std::u16string file(const char* suffix, int32_t number, char letter) const {
        char name[512];
        std::snprintf(name, sizeof name, "%s\\%s_%s%02d%c", path_.folder.c_str(), path_.name.c_str(), suffix,
                      number, letter);
        return tls_resource_path(kFieldFolder, name);
    }
    bool exists(const char* suffix, int32_t number, char letter) const {
        return FileExists(file(suffix, number, letter).c_str());
    }

    // Loads one piece with the field materials at a translation and appends it; false when it cannot be
    // loaded.
    bool place(const std::u16string& path, float x, float y, float z) {
        FieldLoadRecord record;
        CModel* model = FieldModels().LoadModel(path.c_str(), record, 0, 0, 0x110);
        if (!model)
            return false;
        // The first load of a mesh file adds its flags and water surface to the field.
        if (first_loads_.insert(path).second && !CFieldMap::FindByMeshName(path.c_str()))
            ApplyFieldFirstLoad(record);
        D3DXMATRIX translation;
        D3DXMatrixTranslation(&translation, x, y, z);
        model->SetMatrix(translation);
        models_.push_back(model);
        return true;
    }

  private:
    const field_path_t& path_;
    std::vector<CModel*>& models_;
    std::set<std::u16string> first_loads_;
};

} // namespace

bool floor_t::load_field(core::view_t& view, CFieldMap*, std::vector<CModel*>& models,
                         const floor_seed_t& seed, int32_t variant_mode, std::string_view path) {
    const field_path_t split = split_field_path(path);
    field_entry = find_field_entry(split.text);
    dresser_t dresser(split, models);
    bool result = true;

    // The environment; a set without one is seen from the standard battle angle.
    {
        char name[512];
        std::snprintf(name, sizeof name, "%s\\%s_env.txt", split.folder.c_str(), split.name.c_str());
        const std::u16string env = tls_resource_path(kFieldFolder, name);
        _FLDPERS* record = view.loaded ? dynamic_cast<_FLDPERS*>(view.loaded.get()) : nullptr;
        _FLDPERS scratch;
        _FLDPERS& target = record ? *record : scratch;
        if (!target.Load(env.c_str())) {
            target = _FLDPERS();
            target.cameraValues.pitch = 0.6981317f;
            target.cameraValues.distance = 70.0f;
            target.perspectiveValues.fov = 0.43633f;
            result = false;
        }
        if (!record && view.loaded)
            view.loaded->assign(target);
    }

    int32_t count[kPieceCount] = {};
    bool any_wall = false;
    for (int32_t p = 0; p < kPieceCount; ++p) {
        while (count[p] < 26 && dresser.exists("", p, char('a' + count[p])))
            ++count[p];
        any_wall = any_wall || count[p] > 0;
    }
    const bool corridors = dresser.exists("bg", 5, 'a');
    const bool shaped_corridors = dresser.exists("bg", 1, 'a');
    const bool water = dresser.exists("water", 1, 'a');
    if (!any_wall)
        return result;

    variant_chooser_t variants(seed_engine(seed), variant_mode);
    const float cx = float(width) * 0.5f, cy = float(height) * 0.5f - 1.0f;
    auto cell = [&](int32_t x, int32_t y) -> const ROGUE::SCell& {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return outside_cell();
        return map.cells[size_t(x) + size_t(y) * size_t(width)];
    };
    auto place_wall = [&](int32_t piece, int32_t x, int32_t y) {
        if (count[piece] == 0)
            piece = kEdgePiece;
        if (count[piece] == 0) {
            result = false;
            return;
        }
        const char letter = char('a' + variants.choose(piece, count[piece]));
        if (!dresser.place(dresser.file("", piece, letter), (float(x) - cx) * 5.0f, -0.05f,
                           (float(y) - cy) * -5.0f))
            result = false;
    };

    constexpr int32_t dx[8] = {0, 1, 1, 1, 0, -1, -1, -1}; // N, NE, E, SE, S, SW, W, NW
    constexpr int32_t dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
    for (int32_t y = 1; y <= height - 2; ++y) {
        for (int32_t x = 1; x <= width - 2; ++x) {
            const ROGUE::SCell& c = cell(x, y);
            uint32_t open = 0, passage = 0, room = 0;
            for (int k = 0; k < 8; ++k) {
                const ROGUE::SCell& n = cell(x + dx[k], y + dy[k]);
                if (n.open) {
                    open |= 1u << k;
                    if (n.kind == ROGUE::cell_room)
                        room |= 1u << k;
                    else if (n.kind != ROGUE::cell_wall)
                        passage |= 1u << k;
                }
            }
            const bool is_passage = c.open && c.kind != ROGUE::cell_wall && c.kind != ROGUE::cell_room;
            if (c.open && (!corridors || !is_passage)) {
                place_wall(kFloorPiece, x, y);
            } else if (c.open) {
                corridor_piece_t piece =
                    shaped_corridors ? corridor_floor_piece(~open, room) : corridor_piece_t{5, 'a'};
                const float X = (float(x) - cx) * 5.0f, Z = (float(y) - cy) * -5.0f;
                if (!dresser.place(dresser.file("bg", piece.piece, piece.letter), X, -0.05f, Z)) {
                    result = false;
                    dresser.place(dresser.file("bg", 5, 'a'), X, -0.05f, Z);
                }
            } else {
                place_wall(corridors ? wall_piece_corridor(open, passage) : wall_piece_plain(open), x, y);
            }
        }
    }

    // The border beyond the grid, in strips of edge pieces.
    int32_t left = 6, top = 5, right = 6, bottom = 2;
    const uint32_t flags = fieldinf_t(field_entry.data()).flags();
    if (flags & 0x10) {
        left = 7, top = 8, right = 7, bottom = 1;
    } else if (flags & 0x04) {
        left = 6, top = 7, right = 6, bottom = 1;
    }
    if (count[kEdgePiece] > 0) {
        auto strip = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
            for (int32_t y = y0; y < y1; ++y)
                for (int32_t x = x0; x < x1; ++x)
                    place_wall(kEdgePiece, x, y);
        };
        strip(1 - left, width - 1 + right, 1 - top, 1);
        strip(1 - left, width - 1 + right, height - 1, height - 1 + bottom);
        strip(1 - left, 1, 2 - top, height - 2 + bottom);
        strip(width - 1, width - 1 + right, 2 - top, height - 2 + bottom);
    }

    // Water on a coarse grid under the whole floor; a water piece that fails is simply left out.
    if (water) {
        const int32_t total_w = width + left + right, total_h = height + top + bottom;
        const std::u16string piece = dresser.file("water", 1, 'a');
        for (int32_t j = 0; j < (total_h + 5) / 6; ++j)
            for (int32_t i = 0; i < (total_w + 5) / 6; ++i)
                dresser.place(piece, (float(6 * i) - float(total_w) * 0.5f) * 5.0f, 0.0f,
                              (float(6 * j) - (float(total_h) * 0.5f - 1.0f)) * -5.0f);
    }
    return result;
}

std::function<bool(core::view_t&, CFieldMap*, std::vector<CModel*>&)>
field_loader(std::weak_ptr<floor_t> floor, const floor_seed_t& seed, int32_t variant_mode, std::string path) {
    return
        [floor, seed, variant_mode, path](core::view_t& view, CFieldMap* map, std::vector<CModel*>& models) {
            std::shared_ptr<floor_t> held = floor.lock();
            return held ? held->load_field(view, map, models, seed, variant_mode, path) : false;
        };
}

} // namespace quillon::stratum
