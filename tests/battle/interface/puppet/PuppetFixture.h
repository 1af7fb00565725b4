// Shared set-up of the puppet tests: a program folder with a hand-written model (frames for locaters, two
// animation sets) and a static prop, the recording fake device, the field's model loader, and the puppet data
// served from memory.
#pragma once

#include "graphics/field/FieldMap.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "tests/battle/interface/puppet/PuppetBody.h"
#include "tests/support/graphics/SpriteFixtures.h"
#include "tests/support/qlib/DataFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

namespace puppettest {

// Frames Root > (ArmL > HandL_TIP), arm_tip, Flat (a zero scale), with a triangle; "STAND" (1 s) and "DAMAGE"
// (0.5 s) move ArmL.
inline const char kBeast[] = R"(xof 0303txt 0032
Frame Root {
 FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
 Frame ArmL {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;; }
  Frame HandL_TIP {
   FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,2,0,1;; }
  }
 }
 Frame arm_tip {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,3,1;; }
 }
 Frame Flat {
  FrameTransformMatrix { 0,0,0,0, 0,0,0,0, 0,0,0,0, 0,0,0,1;; }
 }
 Mesh Body { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;
  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } } }
}
AnimTicksPerSecond { 100; }
AnimationSet STAND { Animation { {ArmL} AnimationKey { 2; 2; 0; 3; 1,0,0;;, 100; 3; 1,1,0;;; } } }
AnimationSet DAMAGE { Animation { {ArmL} AnimationKey { 2; 2; 0; 3; 1,0,0;;, 50; 3; 1,0,5;;; } } }
)";

// A static triangle.
inline const char kProp[] = R"(xof 0303txt 0032
Frame Root {
 Mesh Prop { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;;
  MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } } }
}
)";

class PuppetWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        folder.Write("mesh/ENEMY/BEAST.x", kBeast);
        folder.Write("mesh/PROP.x", kProp);
        InstallFieldModels();
        files.set(u"btPuppet",
                  testsupport::tagged_from_json(R"({"m": {"ENEMY\\BEAST": {".l": ["TIP", "nothing"]}}})"));
    }
    void TearDown() override {
        WaitSkinning();
        SetFieldModels(nullptr);
        SetModelFieldHooks({});
    }

    spritetest::ProgramFolder folder;
    spritetest::FakeDeviceWorld world;
    testsupport::FakeDataFiles files;
    testsupport::LogCapture log;
};

} // namespace puppettest
