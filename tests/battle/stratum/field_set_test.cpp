// Field sets: the piece rules, the variant rule, path splitting and entry lookup, and the dressing of floors
// over a fixture field set (files in a program folder, models recorded by a fake loader).
#include "battle/stratum/field_set.h"
#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldPerspective.h"
#include "graphics/mesh/Model.h"
#include "scene/has_3d.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

namespace field_set_test {

using namespace quillon;
using namespace quillon::stratum;

namespace {

// Loads every existing file as an empty model and records the file names, in order.
class RecordingModels : public IFieldModels {
  public:
    RecordingModels() { SetFieldModels(this); }
    ~RecordingModels() override { SetFieldModels(nullptr); }
    CModel* LoadModel(LPCWSTR path, FieldLoadRecord& record, int32_t, int32_t, uint32_t) override {
        std::u16string p = path;
        std::string name(p.begin() + ptrdiff_t(p.find_last_of(u'\\') + 1), p.end());
        if (name.size() > 2 && name.substr(name.size() - 2) == ".x")
            name.resize(name.size() - 2);
        if (failing.count(name))
            return nullptr;
        names.push_back(name);
        record.collectedFlags = 0x40;
        return new CModel();
    }
    void ReleaseModel(CModel* model) override { model->Release(); }
    std::vector<std::string> names;
    std::set<std::string> failing;
};

// The floor's 3D layer stand-in: a view with a field record and the model list.
struct Stage {
    core::view_t view;
    std::vector<CModel*> models;
    Stage() { view.loaded = std::make_unique<_FLDPERS>(); }
    ~Stage() {
        for (CModel* m : models)
            m->Release();
    }
    _FLDPERS& record() { return static_cast<_FLDPERS&>(*view.loaded); }
    D3DXVECTOR3 at(size_t i) const {
        return {models[i]->world._41, models[i]->world._42, models[i]->world._43};
    }
};

class FieldSetTest : public floortest::FloorTest {
  protected:
    void SetUp() override {
        FloorTest::SetUp();
        FieldState().renderFlags = 0;
    }
    // Writes the files of a field set "set" in folder "dun": pieces 0..14 with the given letters, corridor
    // floors 1..5 with a..d, the water piece and the environment, each as chosen.
    void write_set(const std::map<int, std::string>& pieces, bool corridors, bool water, bool env) {
        for (const auto& [p, letters] : pieces)
            for (char l : letters) {
                char name[64];
                std::snprintf(name, sizeof name, "mesh/map/dun/set_%02d%c.x", p, l);
                folder.Write(name, "x");
            }
        if (corridors)
            for (int p = 1; p <= 5; ++p)
                for (char l : std::string("abcd"))
                    folder.Write("mesh/map/dun/set_bg0" + std::to_string(p) + l + ".x", "x");
        if (water)
            folder.Write("mesh/map/dun/set_water01a.x", "x");
        if (env)
            folder.Write("mesh/map/dun/set_env.txt", "@camera 1 2 3 10 35 123\n");
    }
    std::map<int, std::string> every_piece(const std::string& letters = "ab") {
        std::map<int, std::string> pieces;
        for (int p = 0; p < 15; ++p)
            pieces[p] = letters;
        return pieces;
    }
    bool dress(Stage& stage, int32_t mode = 0, const floor_seed_t& seed = floortest::seed_of(5, 6, 7, 8)) {
        return held_floor()->load_field(stage.view, nullptr, stage.models, seed, mode, "dun\\set");
    }

    testsupport::ProgramFolder folder;
    RecordingModels models;
};

} // namespace

TEST_F(FieldSetTest, WallPiecesFollowTheOpenNeighbours) {
    const struct {
        uint32_t open;
        int32_t piece;
    } plain[] = {
        {nb_n, 8},
        {nb_e | nb_ne, 4},
        {nb_s, 2},
        {nb_w | nb_nw | nb_sw, 6},
        {nb_n | nb_e, 12},
        {nb_n | nb_w, 13},
        {nb_s | nb_e, 10},
        {nb_s | nb_w, 11},
        {nb_n | nb_s, 14},
        {nb_e | nb_w, 14},
        {nb_n | nb_e | nb_s, 14},
        {nb_se | nb_nw, 1},
        {nb_sw | nb_ne, 3},
        {nb_ne | nb_nw, 7},
        {nb_nw, 9},
        {0, 14},
    };
    for (const auto& c : plain) {
        EXPECT_EQ(wall_piece_plain(c.open), c.piece) << c.open;
        EXPECT_EQ(wall_piece_corridor(c.open, 0), c.piece) << "no passage neighbour: " << c.open;
    }
    const struct {
        uint32_t open, passage;
        int32_t piece;
    } corridor[] = {
        // A passage turning past the wall's corner: the open side toward the room.
        {nb_w | nb_s | nb_sw, nb_s, 6},
        {nb_w | nb_n | nb_nw, nb_n, 6},
        {nb_e | nb_s | nb_se, nb_s, 4},
        {nb_e | nb_n | nb_ne, nb_n, 4},
        {nb_n | nb_e | nb_ne, nb_e, 8},
        {nb_n | nb_w | nb_nw, nb_w, 8},
        {nb_s | nb_e | nb_se, nb_e, 2},
        {nb_s | nb_w | nb_sw, nb_w, 2},
        // The earlier rule wins; a diagonal passage, or a corner cell that is a passage too, matches none.
        {nb_w | nb_s | nb_sw | nb_e | nb_se, nb_s, 6},
        {nb_w | nb_s | nb_sw, nb_s | nb_sw, 14},
        {nb_se, nb_se, 14},
        {nb_n, nb_n, 14},
    };
    for (const auto& c : corridor)
        EXPECT_EQ(wall_piece_corridor(c.open, c.passage), c.piece) << c.open << "/" << c.passage;
}

TEST_F(FieldSetTest, CorridorFloorsFollowTheClosedSidesAndTheRoomsAround) {
    const struct {
        uint32_t closed, room;
        corridor_piece_t piece;
    } cases[] = {
        {0, 0, {5, 'a'}},
        {nb_w, 0, {4, 'b'}},
        {nb_e, 0, {4, 'a'}},
        {nb_n, 0, {4, 'c'}},
        {nb_s, 0, {4, 'd'}},
        {nb_n | nb_w, 0, {3, 'a'}},
        {nb_n | nb_e, 0, {3, 'b'}},
        {nb_s | nb_w, 0, {3, 'c'}},
        {nb_e | nb_s, 0, {3, 'd'}},
        {nb_e | nb_w, 0, {2, 'a'}},
        {nb_e | nb_w, nb_n | nb_s, {2, 'a'}},
        {nb_e | nb_w, nb_n, {2, 'b'}},
        {nb_e | nb_w, nb_s, {2, 'c'}},
        {nb_n | nb_s, 0, {1, 'a'}},
        {nb_n | nb_s, nb_w, {1, 'b'}},
        {nb_n | nb_s, nb_e, {1, 'c'}},
        {nb_n | nb_e | nb_s, 0, {5, 'a'}},
        {nb_n | nb_e | nb_s | nb_w, 0, {5, 'a'}},
        {nb_ne | nb_sw, 0, {5, 'a'}}, // diagonals do not count
    };
    for (const auto& c : cases)
        EXPECT_EQ(corridor_floor_piece(c.closed, c.room), c.piece) << c.closed << "/" << c.room;
}

TEST_F(FieldSetTest, VariantsAvoidTheLastLetterInModeOneAndFavourTheFirstInModeTwo) {
    const Xorshift::xorshift_t<128> seed = seed_engine(floortest::seed_of(3, 1, 4, 1));
    // Mode 0: a plain draw per piece.
    {
        variant_chooser_t chooser(seed, 0);
        Xorshift::xorshift_t<128> e = seed;
        for (int i = 0; i < 20; ++i)
            EXPECT_EQ(chooser.choose(5, 3), Xorshift::uniform_int(e, 0, 2));
        EXPECT_EQ(chooser.choose(5, 1), 0);
    }
    // Mode 1: each piece redraws its last variant up to three times.
    {
        variant_chooser_t chooser(seed, 1);
        Xorshift::xorshift_t<128> e = seed;
        std::map<int32_t, int32_t> last;
        int repeats = 0;
        for (int i = 0; i < 200; ++i) {
            const int32_t piece = i % 3;
            int32_t v = Xorshift::uniform_int(e, 0, 1);
            int redraws = 0;
            while (v == last[piece] && redraws < 3) {
                v = Xorshift::uniform_int(e, 0, 1);
                ++redraws;
            }
            repeats += v == last[piece];
            last[piece] = v;
            ASSERT_EQ(chooser.choose(piece, 2), v) << i;
        }
        EXPECT_GT(repeats, 0) << "four equal draws in a row do happen";
        EXPECT_LT(repeats, 30);
    }
    // Mode 2: variant a below one half; above it b with two variants, else one of the others.
    {
        variant_chooser_t chooser(seed, 2);
        Xorshift::xorshift_t<128> e = seed;
        for (int i = 0; i < 50; ++i) {
            const double u = Xorshift::canonical(e);
            const int32_t expected = u < 0.5 ? 0 : Xorshift::uniform_int(e, 1, 3);
            ASSERT_EQ(chooser.choose(7, 4), expected) << i;
        }
        EXPECT_EQ(chooser.choose(7, 1), 0);
    }
}

TEST_F(FieldSetTest, PathsSplitIntoFolderAndNameAndEntriesAreFoundByName) {
    const struct {
        const char* path;
        const char *folder, *name, *text;
    } cases[] = {
        {"dun\\set", "dun", "set", "dun\\set"}, {"a\\b\\set", "a\\b", "set", "a\\b\\set"},
        {"set", "set", "set", "set\\set"},      {"dun\\\\set", "dun", "set", "dun\\set"},
        {"dun/set", "dun", "set", "dun\\set"},
    };
    for (const auto& c : cases) {
        field_path_t split = split_field_path(c.path);
        EXPECT_EQ(split.folder, c.folder) << c.path;
        EXPECT_EQ(split.name, c.name) << c.path;
        EXPECT_EQ(split.text, c.text) << c.path;
        EXPECT_EQ(field_key(c.path), c.text);
    }

    // Without a default row the default entry is all zero.
    EXPECT_EQ(find_field_entry("dun\\set"), field_entry_t{});
    rooms.set_field_rows(R"([{"id": 1, "name": "DUN\\SET", "value": "NaN", "values": [4, 5, 6], "flags": 16},
        {"id": 2, "name": "", "value": 2.5, "values": [7, 8, 9]}, {"id": 3, "name": "dun\\wet", "value": 1.5},
        {"id": 4, "name": "abcdefghijklmnop"}])");
    const field_entry_t set = find_field_entry("Dun\\Set");
    const fieldinf_t row(set.data());
    EXPECT_EQ(row.id(), 1);
    EXPECT_EQ(row.value(), 2.5) << "an unset value comes from the default entry";
    EXPECT_EQ(row.value_word(0), 4);
    EXPECT_EQ(row.flags(), 16u);
    EXPECT_EQ(fieldinf_t(find_field_entry("DUN\\WET").data()).value(), 1.5);
    EXPECT_EQ(fieldinf_t(find_field_entry("nothing").data()).id(), 2);
    // A text longer than any name matches no row by its first characters.
    const std::string long_text = "abcdefghijklmnop" + std::string(300, 'q');
    EXPECT_EQ(fieldinf_t(find_field_entry(long_text).data()).id(), 2);
    EXPECT_EQ(fieldinf_t(find_field_entry("abcdefghijklmnop").data()).id(), 4);
}

TEST_F(FieldSetTest, VariantsAreCountedFromAWithoutGaps) {
    ASSERT_TRUE(make_floor(floortest::seed_of(1, 2, 3, 4), nullptr, nullptr, 1, 0)); // 21 x 15 room
    std::map<int, std::string> pieces = every_piece("a");
    pieces[5] = "abc";
    pieces[14] = "ac";
    write_set(pieces, false, false, true);
    Stage stage;
    EXPECT_TRUE(dress(stage));
    std::set<std::string> floors, edges;
    for (const std::string& name : models.names) {
        if (name.rfind("set_05", 0) == 0)
            floors.insert(name);
        if (name.rfind("set_14", 0) == 0)
            edges.insert(name);
    }
    EXPECT_EQ(floors, (std::set<std::string>{"set_05a", "set_05b", "set_05c"}));
    EXPECT_EQ(edges, (std::set<std::string>{"set_14a"}));
    EXPECT_EQ(stage.record().cameraValues.distance, 123.0f) << "the environment was read";
    EXPECT_EQ(FieldState().renderFlags, 0x40u | kFieldAlwaysRequested);
}

TEST_F(FieldSetTest, MissingEnvironmentAndPiecesMakeTheResultFalse) {
    ASSERT_TRUE(make_floor(floortest::seed_of(1, 2, 3, 4), nullptr, nullptr, 1, 0));
    {
        // No wall piece at all: only the environment, here missing: the standard view.
        Stage stage;
        stage.record().cameraValues.distance = 999.0f;
        EXPECT_FALSE(dress(stage));
        EXPECT_TRUE(stage.models.empty());
        EXPECT_EQ(stage.record().cameraValues.pitch, 0.6981317f);
        EXPECT_EQ(stage.record().cameraValues.distance, 70.0f);
        EXPECT_EQ(stage.record().perspectiveValues.fov, 0.43633f);
        EXPECT_EQ(stage.record().cameraValues.yaw, _FLDPERS().cameraValues.yaw);
    }
    {
        // Only the edge piece: every wall-family cell falls back to it; a failing load makes the result
        // false.
        write_set({{14, "a"}}, false, false, true);
        Stage stage;
        EXPECT_TRUE(dress(stage));
        for (const std::string& name : models.names)
            EXPECT_EQ(name, "set_14a");
        models.failing.insert("set_14a");
        Stage failing;
        EXPECT_FALSE(dress(failing));
        EXPECT_TRUE(failing.models.empty());
    }
}

TEST_F(FieldSetTest, BordersWaterAndPositionsOfAOneRoomFloor) {
    rooms.set_records({{1, 5, 5, 1, 1, 2, 2, 9, 9, 10, 10, 13, 13, 6, 6, 3, 2}});
    ASSERT_TRUE(make_floor(floortest::seed_of(1, 2, 3, 4), nullptr, nullptr, 1, 1)); // 7 x 7 grid
    write_set(every_piece("a"), false, true, true);
    const struct {
        uint32_t flags;
        int32_t left, top, right, bottom;
    } margins[] = {{0, 6, 5, 6, 2}, {0x10, 7, 8, 7, 1}, {0x04, 6, 7, 6, 1}, {0x14, 7, 8, 7, 1}};
    for (const auto& m : margins) {
        rooms.set_field_rows(R"([{"id": 1, "name": "DUN\\SET", "flags": )" + std::to_string(m.flags) + "}]");
        models.names.clear();
        Stage stage;
        ASSERT_TRUE(dress(stage));
        const int32_t W = 7, H = 7;
        const size_t inner = size_t((W - 2) * (H - 2));
        const size_t strips = size_t((W - 2 + m.left + m.right) * (m.top + m.bottom)) +
                              size_t((m.left + m.right) * (H - 4 + m.top + m.bottom));
        const int32_t total_w = W + m.left + m.right, total_h = H + m.top + m.bottom;
        const size_t water = size_t(((total_w + 5) / 6) * ((total_h + 5) / 6));
        ASSERT_EQ(stage.models.size(), inner + strips + water) << m.flags;
        // The first cell (1, 1), the first border cell (1 - left, 1 - top), the first water point.
        const float cx = 3.5f, cy = 2.5f;
        EXPECT_EQ(stage.at(0), D3DXVECTOR3((1 - cx) * 5.0f, -0.05f, (1 - cy) * -5.0f));
        EXPECT_EQ(stage.at(inner),
                  D3DXVECTOR3((float(1 - m.left) - cx) * 5.0f, -0.05f, (float(1 - m.top) - cy) * -5.0f));
        EXPECT_EQ(stage.at(inner + strips),
                  D3DXVECTOR3(-float(total_w) * 0.5f * 5.0f, 0.0f, (float(total_h) * 0.5f - 1.0f) * 5.0f));
        EXPECT_EQ(models.names.back(), "set_water01a");
        // The side strips start one row below the top strip's first row and overlap it near the corners.
        const size_t top_strip = size_t((W - 2 + m.left + m.right) * m.top);
        const size_t bottom_strip = size_t((W - 2 + m.left + m.right) * m.bottom);
        EXPECT_EQ(stage.at(inner + top_strip + bottom_strip),
                  D3DXVECTOR3((float(1 - m.left) - cx) * 5.0f, -0.05f, (float(2 - m.top) - cy) * -5.0f));
    }
}

TEST_F(FieldSetTest, GeneratedFloorsGetTheirGoldenPieces) {
    write_set(every_piece("ab"), true, true, true);
    rooms.set_demo_rows();
    const struct {
        const char* name;
        uint32_t key;
        int32_t mode;
    } floors[] = {{"field_demo1_a", 1, 0}, {"field_demo3_b_mode2", 3, 2}};
    const floor_seed_t seeds[] = {floortest::seed_of(0x9E3779B9u, 0x7F4A7C15u, 0xF39CC060u, 0x5CEDC834u),
                                  floortest::seed_of(0xDEADBEEFu, 0x01234567u, 0x89ABCDEFu, 0xCAFEF00Du)};
    for (size_t f = 0; f < 2; ++f) {
        ASSERT_TRUE(make_floor(seeds[f], nullptr, nullptr, 0, floors[f].key));
        models.names.clear();
        Stage stage;
        ASSERT_TRUE(dress(stage, floors[f].mode, seeds[f]));
        floor_t& floor = *held_floor();
        // One token per inner cell, row by row, then the border and water pieces in order with positions.
        std::ostringstream out;
        size_t i = 0;
        for (int32_t y = 1; y <= floor.height - 2; ++y) {
            for (int32_t x = 1; x <= floor.width - 2; ++x, ++i) {
                const D3DXVECTOR3 p = stage.at(i);
                EXPECT_EQ(p.x, (float(x) - float(floor.width) * 0.5f) * 5.0f);
                EXPECT_EQ(p.z, (float(y) - (float(floor.height) * 0.5f - 1.0f)) * -5.0f);
                out << (x > 1 ? " " : "") << models.names[i].substr(4);
            }
            out << "\n";
        }
        for (; i < stage.models.size(); ++i) {
            const D3DXVECTOR3 p = stage.at(i);
            out << models.names[i].substr(4) << " " << p.x << " " << p.y << " " << p.z << "\n";
        }
        floortest::ExpectGoldenText(std::string(floors[f].name) + ".txt", out.str());
        release_floor();
    }
}

} // namespace field_set_test
