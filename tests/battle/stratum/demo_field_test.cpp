// The demo's cave field set as the build ships it in the game folder: its environment and every piece a
// generated floor needs load through the real file layer and mesh loader.
#include "graphics/field/FieldMap.h"
#include "graphics/field/FieldPerspective.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "qlib/FileName.h"
#include "scene/has_3d.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/graphics/SpriteFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace demo_field_test {

using namespace quillon;
using namespace quillon::stratum;

namespace {

class DemoField : public floortest::FloorTest {
  protected:
    void SetUp() override {
        FloorTest::SetUp();
        if (const char* old = std::getenv("VELMORRA_PROGRAM_DIR"))
            saved_ = old;
        setenv("VELMORRA_PROGRAM_DIR", VELMORRA_GAME_DIR, 1);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        InstallFieldModels();
    }
    void TearDown() override {
        WaitSkinning();
        SetFieldModels(nullptr);
        SetModelFieldHooks({});
        if (saved_.empty())
            unsetenv("VELMORRA_PROGRAM_DIR");
        else
            setenv("VELMORRA_PROGRAM_DIR", saved_.c_str(), 1);
        FloorTest::TearDown();
    }
    spritetest::FakeDeviceWorld world;
    testsupport::LogCapture log;

  private:
    std::string saved_;
};

} // namespace

TEST_F(DemoField, TheCaveDressesAGeneratedFloor) {
    rooms.set_demo_rows();
    ASSERT_TRUE(make_floor(floortest::seed_of(7, 7, 7, 7), nullptr, nullptr, 0, 2));
    floor_t& floor = *held_floor();
    core::view_t view;
    view.loaded = std::make_unique<_FLDPERS>();
    std::vector<CModel*> models;
    EXPECT_TRUE(floor.load_field(view, nullptr, models, floortest::seed_of(1, 2, 3, 4), 1, "cave\\cave"))
        << log.text();
    const size_t inner = size_t((floor.width - 2) * (floor.height - 2));
    EXPECT_GT(models.size(), inner);
    for (CModel* m : models) {
        EXPECT_NE(m->object, nullptr);
        m->Release();
    }
    const _FLDPERS& record = static_cast<const _FLDPERS&>(*view.loaded);
    EXPECT_FLOAT_EQ(record.cameraValues.distance, 90.0f);
    EXPECT_NE(FieldState().renderFlags & kFieldAlwaysRequested, 0u);
}

} // namespace demo_field_test
