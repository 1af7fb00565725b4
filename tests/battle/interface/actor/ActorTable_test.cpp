// The actor table: "btActor" rows read field by field, the puppets they make (names of sprite, model and
// effect figures, model file names, faces, the alpha factor) and the motion table.
#include "battle/interface/actor/actor_table.h"

#include "battle/interface/puppet/effect_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/puppet/puppet_loader.h"
#include "data/MasterTables.h"
#include "graphics/field/FieldMap.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/graphics/SpriteFixtures.h"
#include "tests/support/qlib/DataFixtures.h"

#include <cmath>

namespace ActorTable_test {

namespace {

using namespace quillon;
using namespace quillon::Interface;

using battletest::kActorLayout;

const char kHead[] = R"(xof 0303txt 0032
template MeshMaterialName {
 <DC475F64-B932-4F21-95D2-9254B8D0157D>
 DWORD nMaterials;
 array STRING names[nMaterials];
}
Frame Root {
 Mesh Head { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;
  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } }
  MeshMaterialName { 1; "face"; }
 }
}
)";

class ActorTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        files.set(u"btActor", testsupport::fld_from_json(kActorLayout, R"([
            {"race": 1, "kind": 83, "sprite_no": 7, "scale": 1.5, "flags2": 1},
            {"race": 2, "kind": 83, "sprite_no": 1234, "scale": 1.0},
            {"race": 3, "kind": 83, "sprite_no": -1, "scale": 1.0},
            {"race": 4, "kind": 81, "sprite_no": -1, "scale": 1.0},
            {"race": 5, "kind": 77, "model_name": "..\\MESH\\ENEMY\\ball", "folder_sign": 1, "scale": 2.0},
            {"race": 6, "kind": 77, "model_name": "slime", "folder_sign": -1, "scale": 1.0},
            {"race": 7, "kind": 77, "model_name": "slime", "folder_sign": "NaN", "scale": 1.0},
            {"race": 8, "kind": 69, "sprite_no": 12, "folder_sign": 0.5, "effect_param": 0.25, "scale": 3.0},
            {"race": 9, "kind": 77, "model_name": "head", "folder_sign": 0, "scale": 1.0, "flags2": 1},
            {"race": 10, "kind": 77, "model_name": "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", "standing_motion": "HUNGRYHUNGRY",
             "scale": 1.0, "width": "NaN", "hug_offset": [1, 2, 3, 4, 5], "flags": 200}
        ])"));
        files.set(u"btPuppet",
                  testsupport::tagged_from_json(R"({"M": {"ENEMY\\HEAD": {".f": ["face", "t0"]}}})"));
        info::invalidate_master_table(u"btActor");
        folder.Write("mesh/ENEMY/HEAD.x", kHead);
        InstallFieldModels();
    }
    void TearDown() override {
        info::invalidate_master_table(u"btActor");
        WaitSkinning();
        SetFieldModels(nullptr);
        SetModelFieldHooks({});
    }
    static actorinf_t Row(int32_t race) {
        std::optional<actorinf_t> row = actor_row(race);
        EXPECT_TRUE(row) << race;
        return *row;
    }
    static std::string Narrow(const basic_string_t<char16_t>& s) {
        std::string out;
        for (const char16_t* p = s.c_str(); *p; ++p)
            out += char(*p);
        return out;
    }
    // The record the puppet of a race was made for.
    bool MadeAs(int32_t race, int32_t kind, const char16_t* name) {
        auto [made, factor] = make_actor_puppet(nullptr, Row(race), false, 1.0f, 1.0f, false, false);
        return made && made->impl->kind == kind &&
               made->impl->record ==
                   &puppet::find_record(*made->impl->shared, kind, basic_string_t<char16_t>(name));
    }

    spritetest::ProgramFolder folder;
    spritetest::FakeDeviceWorld world;
    testsupport::FakeDataFiles files;
    testsupport::LogCapture log;
};

TEST_F(ActorTableTest, RowsReadTheirFields) {
    EXPECT_FALSE(actor_row(99));
    const actorinf_t row = Row(10);
    EXPECT_EQ(row.kind(), 'M');
    EXPECT_EQ(row.model_name(), "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345") << "a full field without a terminator";
    EXPECT_EQ(row.standing_motion(), "HUNGRYHUNGRY");
    EXPECT_TRUE(std::isnan(row.width()));
    EXPECT_EQ(row.hug_offset(4), 5.0f);
    EXPECT_EQ(row.flags(), 200);
    EXPECT_EQ(Row(8).effect_param(), 0.25f);
}

TEST_F(ActorTableTest, FiguresGetTheirPuppetNames) {
    EXPECT_TRUE(MadeAs(1, 'S', u"UNIT\\CH007"));
    EXPECT_TRUE(MadeAs(2, 'S', u"UNIT\\CH1234"));
    EXPECT_TRUE(MadeAs(3, 'S', u"BATTLE\\ITEM"));
    EXPECT_TRUE(MadeAs(4, 'Q', u"UNIT\\CH-01")) << "no item sprite for another letter";
    EXPECT_TRUE(MadeAs(5, 'M', u"MESH\\ENEMY\\BALL"));
    EXPECT_TRUE(MadeAs(8, 'E', u".EFFECT_12"));
    EXPECT_EQ(Narrow(actor_model_path(Row(5))), "MESH\\ENEMY\\BALL") << "the .. removes the folder word";
    EXPECT_EQ(Narrow(actor_model_path(Row(6))), "OBJ\\SLIME");
    EXPECT_EQ(Narrow(actor_model_path(Row(7))), "ENEMY\\SLIME");
    EXPECT_EQ(Narrow(actor_model_path(Row(10))), "ENEMY\\ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
}

TEST_F(ActorTableTest, PuppetsTakeTheRowsScaleEffectValuesAlphaAndFaces) {
    auto [sprite, none] = make_actor_puppet(nullptr, Row(1), false, 2.0f, 1.0f, true, false);
    EXPECT_EQ(sprite->impl->scale, 3.0f) << "unit scale x row scale";
    EXPECT_FALSE(none) << "alpha 1.0 gives no factor";
    EXPECT_FALSE(sprite->impl->face) << "faces are for model figures";
    auto [faded, factor] = make_actor_puppet(nullptr, Row(1), false, 1.0f, 0.999f, true, false);
    ASSERT_TRUE(factor);
    EXPECT_EQ(*factor, double(0.999f));
    faded->update_now(0.0);
    EXPECT_EQ(faded->impl->alpha, int32_t(255 * double(0.999f) + 0.5));

    auto [effect, ignored] = make_actor_puppet(nullptr, Row(8), true, 1.0f, 1.0f, false, false);
    auto* holder = dynamic_cast<puppet::effect_t*>(effect->impl->holder.get());
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->request.id, 12);
    EXPECT_TRUE(holder->world_time) << "in the field";
    EXPECT_EQ(holder->request.ValueFloat(), 0.5f);
    EXPECT_EQ(holder->request.Value2Float(), 0.25f);
    EXPECT_EQ(effect->impl->scale, 3.0f);

    auto [head, no_factor] = make_actor_puppet(nullptr, Row(9), false, 1.0f, 1.0f, false, false);
    ASSERT_TRUE(head->impl->face) << log.text();
    EXPECT_TRUE(head->impl->face->usable());
    EXPECT_EQ(Narrow(head->impl->face->folder), "ENEMY");
    EXPECT_EQ(head->impl->face->alternatives, face_fallbacks());
}

TEST(MotionTable, IdsNameMotionsAndFaces) {
    const struct {
        int32_t id;
        const char* name;
        int32_t face;
        bool flag;
    } cases[] = {{0, "", -1, false},      {1, "STAND", 6, false},   {2, "HUNGRY", 7, false},
                 {3, "HUNGRY", 6, false}, {4, "FREEZE", 1, false},  {5, "HUG", 5, false},
                 {7, "DEAD", 2, true},    {10, "CAST", 3, true},    {11, "DAMAGE", 0, true},
                 {12, "DAMAGE", 0, true}, {110, "DAMAGE", 0, true}, {111, "RUN", 5, false},
                 {112, "", -1, false},    {-1, "", -1, false}};
    for (const auto& c : cases) {
        const motion_entry_t& e = motion_table_entry(c.id);
        EXPECT_STREQ(e.name.c_str(), c.name) << c.id;
        EXPECT_EQ(e.face, c.face) << c.id;
        EXPECT_EQ(e.face_flag, c.flag) << c.id;
    }
    const puppet::face_fallback_map_t& fallbacks = *face_fallbacks();
    EXPECT_EQ(fallbacks.at(2), std::vector<int32_t>{0});
    EXPECT_EQ(fallbacks.at(4), std::vector<int32_t>{3});
    EXPECT_EQ(fallbacks.size(), 2u);
}

} // namespace

} // namespace ActorTable_test
