// Face controllers on the headless device (where face textures load): faces built from a table, animated
// faces with merged frames, overrides by token, exclusive faces, fallbacks and the material's own texture.
#include "battle/interface/puppet/face_t.h"
#include "battle/interface/puppet/model_t.h"

#include "app/D3DTexture.h"
#include "graphics/field/FieldMap.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "tests/support/scene/GlSceneFixture.h"

namespace Faces_gl_test {

namespace {

using namespace quillon::puppet;
using face_t = implement_t::face_t;

const char kHead[] = R"(xof 0303txt 0032
template MeshMaterialName {
 <DC475F64-B932-4F21-95D2-9254B8D0157D>
 DWORD nMaterials;
 array STRING names[nMaterials];
}
Frame Root {
 Mesh Head { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;
  MeshTextureCoords { 3; 0;0;, 1;0;, 0;1;; }
  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { "base.png"; } } }
  MeshMaterialName { 1; "face"; }
 }
}
)";

class FacesTest : public scenetest::GlDeviceTest {
  protected:
    void SetUp() override {
        GlDeviceTest::SetUp();
        folder.Write("mesh/ENEMY/HEAD.x", kHead);
        for (const char* name : {"base", "t0", "t1", "t2", "t3"})
            folder.Picture(std::string("mesh/ENEMY/") + name + ".png", 4, 4, 0xFF000000u | uint32_t(name[1]));
        InstallFieldModels();
        model = load_model(wide_t(u"ENEMY\\HEAD"), 0, 0);
        ASSERT_NE(model, nullptr) << log.text();
        mesh = static_cast<D3DMesh*>(model->object->root->pMeshContainer);
        ASSERT_NE(mesh, nullptr);
    }
    void TearDown() override {
        faces.reset();
        if (model)
            model->Release();
        WaitSkinning();
        SetFieldModels(nullptr);
        SetModelFieldHooks({});
        D3DTexture::ReleaseAll();
        GlDeviceTest::TearDown();
    }
    static face_entry_t Static(const char16_t* name) {
        face_entry_t e;
        e.kind = face_entry_t::texture;
        e.name = wide_t(name);
        return e;
    }
    static face_entry_t Animated(std::vector<const char16_t*> names, std::vector<face_frame_t> frames) {
        face_entry_t e;
        e.kind = face_entry_t::animation;
        e.anime = std::make_unique<face_anime_t>();
        for (const char16_t* n : names)
            e.anime->textures.push_back(wide_t(n));
        e.anime->frames = std::move(frames);
        return e;
    }
    void Build(std::vector<face_entry_t> entries, const char* material = "face") {
        table.material = narrow_t(material);
        table.faces = std::move(entries);
        auto fallbacks = std::make_shared<const face_fallback_map_t>(face_fallback_map_t{{2, {0}}, {4, {3}}});
        faces = std::make_unique<face_t>(wide_t(u"ENEMY"), table, model->object, fallbacks);
    }
    // What the face material shows: the picture of an entry, or the model's own texture.
    D3DTexture* Shown() { return mesh->textures[0]; }
    D3DTexture* Picture(size_t face) { return faces->faces[face].picture.get(); }

    testsupport::ProgramFolder folder;
    testsupport::LogCapture log;
    CModel* model = nullptr;
    D3DMesh* mesh = nullptr;
    face_table_t table;
    std::unique_ptr<face_t> faces;
};

std::vector<face_entry_t> Entries(std::initializer_list<face_entry_t*> list) {
    std::vector<face_entry_t> out;
    for (face_entry_t* e : list)
        out.push_back(e ? std::move(*e) : face_entry_t());
    return out;
}

TEST_F(FacesTest, AnimatedFacesMergeRepeatedFramesAndANewControllerShowsFace5) {
    D3DTexture* own = Shown();
    ASSERT_NE(own, nullptr);
    face_entry_t f0 = Static(u"t0"), f5 = Animated({u"t0", u"t1"}, {{0.1, 0}, {0.1, 0}, {2.0, 1}, {0.0, 1}});
    Build(Entries({&f0, nullptr, nullptr, nullptr, nullptr, &f5}));
    ASSERT_TRUE(faces->usable());
    EXPECT_EQ(faces->default_texture.get(), own);
    const face_t::entry_t& five = faces->faces[5];
    ASSERT_EQ(five.kind, face_t::entry_t::frames);
    ASSERT_EQ(five.animation.size(), 2u);
    EXPECT_DOUBLE_EQ(five.animation[0].duration, 0.2);
    EXPECT_DOUBLE_EQ(five.animation[1].duration, 2.0);
    EXPECT_EQ(faces->shown, 5);
    EXPECT_EQ(Shown(), five.animation[0].texture.get());
    EXPECT_NE(Shown(), own);
    // One frame per step at most: 0.3 s moves on to the 2 s frame only.
    faces->step(0.3);
    EXPECT_EQ(Shown(), five.animation[1].texture.get());
    EXPECT_DOUBLE_EQ(faces->remaining, 1.9);
    faces->step(0.3);
    EXPECT_EQ(Shown(), five.animation[1].texture.get());
    // A face whose texture does not load is no face; a material the mesh lacks leaves the controller empty.
    face_entry_t missing = Static(u"nothing");
    Build(Entries({&missing}));
    EXPECT_FALSE(faces->faces[0].picture);
    Build(Entries({}), "other");
    EXPECT_FALSE(faces->usable());
    faces->refresh();
    EXPECT_EQ(faces->push_face(3) != nullptr, true) << "requests are accepted and do nothing";
}

TEST_F(FacesTest, OverridesByTokenExclusiveFacesAndFallbacks) {
    face_entry_t f0 = Static(u"t0"), f3 = Static(u"t3"), f5 = Static(u"t1"), f7 = Static(u"t2");
    Build(Entries({&f0, nullptr, nullptr, &f3, nullptr, &f5, nullptr, &f7}));
    EXPECT_EQ(Shown(), Picture(5));
    auto three = faces->push_face(3);
    EXPECT_EQ(Shown(), Picture(3));
    EXPECT_EQ(faces->push_face(3), three);
    // An exclusive request shows its face whatever the overrides say.
    faces->requested = 7;
    faces->exclusive = true;
    faces->refresh();
    EXPECT_EQ(Shown(), Picture(7));
    faces->requested = 5;
    faces->exclusive = false;
    faces->refresh();
    EXPECT_EQ(Shown(), Picture(3));
    three.reset();
    EXPECT_EQ(Shown(), Picture(3)) << "a static face changes back at the next refresh";
    faces->refresh();
    EXPECT_EQ(Shown(), Picture(5));
    // Face 2 is missing: its alternative 0 shows. Face 9 has none: the material's own texture.
    faces->requested = 2;
    faces->refresh();
    EXPECT_EQ(Shown(), Picture(0));
    faces->requested = 9;
    faces->refresh();
    EXPECT_EQ(Shown(), faces->default_texture.get());
    // Refreshing while face 4's alternative 3 shows ... face 4 itself is missing: 3 shows.
    faces->requested = 4;
    faces->refresh();
    EXPECT_EQ(Shown(), Picture(3));
}

TEST_F(FacesTest, AnAnimatedFaceReturnsToTheRequestWhenItsOverrideGoes) {
    face_entry_t f3 = Static(u"t3"), f5 = Animated({u"t0", u"t1"}, {{0.25, 0}, {0.05, 1}});
    Build(Entries({nullptr, nullptr, nullptr, &f3, nullptr, &f5}));
    faces->requested = 3;
    faces->refresh();
    auto five = faces->push_face(5);
    EXPECT_EQ(faces->shown, 5);
    five.reset();
    faces->step(0.0);
    EXPECT_EQ(faces->shown, 3) << "the animated face noticed its token went";
    // Kept as specified: a refresh while the requested face shows moves to its first alternative.
    face_entry_t f0 = Static(u"t0"), f2 = Static(u"t2");
    Build(Entries({&f0, nullptr, &f2}));
    faces->requested = 2;
    faces->refresh();
    EXPECT_EQ(Shown(), Picture(2));
    faces->refresh();
    EXPECT_EQ(Shown(), Picture(0));
}

} // namespace

} // namespace Faces_gl_test
