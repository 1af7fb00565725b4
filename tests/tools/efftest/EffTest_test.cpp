// The bench over the demo field and its walkable surface on the recording device, with the input faked: the
// scene it sets up, the step it takes (fast forward, the longest step), the pre-run that ignores held keys,
// walking on the surface and off it, the camera following the character, the wait for released keys after
// the scenario had the top, the choice between sprite and model, refused names, placed meshes and the
// tear-down.
#include "tools/efftest/EffTest.h"

#include "app/D3DApplication.h"
#include "effects/Effect.h"
#include "tests/tools/efftest/BenchFixture.h"
#include "tools/efftest/ModelObj.h"
#include "tools/efftest/SpriteObj.h"

#include <cmath>

namespace EffTest_test {

namespace {

using namespace lumenta;
using efftest::FakeInput;
using efftest::NextInputFrame;

constexpr double kFrame = 1.0 / 60.0;

// An effect that records the steps the bench hands the framework.
class StepProbe : public CEffect {
  public:
    StepProbe() : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1) {}
    bool Update(double dt) override {
        last = dt;
        return true;
    }
    double last = -1;
};

class BenchSetupTest : public efftest::BenchTest {
  protected:
    void SetUp() override {
        BenchTest::SetUp();
        for (const char* f : {"mesh/map/demo01.x", "mesh/map/demo01.txt", "mesh/map/demo01_env.txt",
                              "mesh/map/demo01wayB.x", "mesh/figure.x"})
            efftest::CopyDemoFile(folder.dir(), f);
        efftest::WriteCharacterSprite(folder.dir(), "hero", {"STAND", "RUN", "ATTACK0", "CAST0"});
        process = new EffTestProc();
        MoveProcessToTop(process);
        bench = process->game.get();
    }
    void TearDown() override {
        while (CProcess* p = GetTopProcess())
            delete p;
        EffTestHandle = nullptr;
        BenchTest::TearDown();
    }
    // A camera behind the origin looking along +z (screen right is world +x).
    void LookAlongZ() {
        const D3DXVECTOR3 eye(0, 10, -10), at(0, 0, 0), up(0, 1, 0);
        D3DApplication::Get()->SetView(&eye, &at, &up);
    }
    // Puts the character (and the walker under it) at a point of the surface.
    void PlaceHero(float x, float z) {
        ASSERT_TRUE(bench->collision);
        ASSERT_GE(bench->collision->Place(&bench->walker, D3DXVECTOR3(x, 0, z)), 0);
        Hero()->SetPosition(bench->walker.position);
    }
    std::shared_ptr<CObject> Hero() { return bench->player.lock(); }
    void Frames(int n, double dt = kFrame) {
        for (int i = 0; i < n; ++i) {
            bench->Update(dt);
            NextInputFrame();
        }
    }

    EffTestProc* process = nullptr;
    CEffTest* bench = nullptr;
};

TEST_F(BenchSetupTest, SetupBuildsFieldCharacterAndCamera) {
    ASSERT_TRUE(bench->Setup(u"map\\demo01", u"hero")) << log.text();
    const auto& list = ObjectList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]->tag, kTagMap);
    EXPECT_EQ(list[0]->desc.kind, kObjectField);
    EXPECT_EQ(list[1]->tag, kTagPlayer);
    EXPECT_EQ(list[1]->desc.kind, kObjectSprite);
    EXPECT_EQ(list[2]->tag, kTagCamera);
    EXPECT_EQ(std::static_pointer_cast<CCameraObj>(list[2])->GetTargetTag(), kTagPlayer);
    const SObjectDesc& d = list[1]->desc;
    EXPECT_EQ(d.directionMode, 4);
    EXPECT_EQ(d.radius, 2.0f);
    EXPECT_EQ(d.height, 8.0f);
    EXPECT_EQ(d.scale, 1.0f);
    EXPECT_EQ(list[1]->GetDirection(), 4);
    EXPECT_EQ(std::static_pointer_cast<CSpriteObj>(list[1])->animTemplate, "STAND_%d");
    ASSERT_TRUE(bench->collision);
    EXPECT_EQ(bench->walker.radius, 0.1f);
    EXPECT_EQ(bench->walker.height, 4.0f);
    EXPECT_EQ(list[1]->GetPosition(), bench->walker.position);
    EXPECT_EQ(bench->inputEnabled, 1);
    // The environment of the field is the shared one: its camera now looks at the character.
    const auto& record = FieldEnvironment().cameraValues;
    EXPECT_FLOAT_EQ(record.distance, 160.0f);
    EXPECT_FLOAT_EQ(record.y, bench->walker.position.y + 2.6666667f);
}

TEST_F(BenchSetupTest, TheStepIsFourTimesFasterWithCtrlButNeverLongerThanATwelfth) {
    ASSERT_TRUE(bench->Setup(u"map\\demo01", u"hero"));
    auto* probe = new StepProbe();
    bench->Update(0.0); // an effect's first step is 0
    const struct {
        bool ctrl, pad;
        double dt, step;
    } cases[] = {{false, false, 0.05, 0.05},
                 {true, false, 0.01, 0.04},
                 {true, false, 1.0, 1.0 / 12},
                 {false, true, 0.02, 0.08},
                 {false, false, 1.0, 1.0 / 12}};
    for (const auto& c : cases) {
        FakeInput().keys[VK_LCONTROL] = c.ctrl ? 0x80 : 0;
        FakeInput().hasPad = c.pad;
        FakeInput().padButtons[2] = c.pad ? 0x80 : 0;
        bench->Update(c.dt);
        EXPECT_DOUBLE_EQ(probe->last, c.step) << "dt " << c.dt;
    }
}

TEST_F(BenchSetupTest, ThePreRunIgnoresHeldKeys) {
    FakeInput().keys[VK_UP] = 0x80;
    FakeInput().keys[VK_ESCAPE] = 0x80;
    ASSERT_TRUE(bench->Setup(u"map\\demo01", u"hero"));
    EXPECT_EQ(Hero()->GetPosition(), bench->walker.position);
    EXPECT_EQ(bench->pressPos.x, -1);
    EXPECT_TRUE(IsTopProcess("EffTest"));
}

TEST_F(BenchSetupTest, WalkingFollowsTheSurfaceAtTwentyFourUnitsASecond) {
    ASSERT_TRUE(bench->Setup(u"map\\demo01", u"hero"));
    LookAlongZ();
    PlaceHero(2, 2);
    FakeInput().keys[VK_UP] = 0x80;
    D3DXVECTOR3 before = Hero()->GetPosition();
    for (int i = 0; i < 5; ++i) {
        bench->Update(kFrame);
        const D3DXVECTOR3 now = Hero()->GetPosition();
        EXPECT_NEAR(now.z - before.z, 0.4f, 1e-3) << i;
        EXPECT_NEAR(now.x, before.x, 1e-4);
        before = now;
    }
    EXPECT_EQ(Hero()->GetPosition(), bench->walker.position);
    EXPECT_EQ(std::static_pointer_cast<CSpriteObj>(Hero())->animTemplate, "RUN_%d");
    // Facing the way it walks: +z is yaw 0.
    EXPECT_NEAR(Hero()->GetYaw(), 0.0f, 1e-5);
    // Let go: it stands.
    FakeInput().keys[VK_UP] = 0;
    Frames(2);
    EXPECT_EQ(std::static_pointer_cast<CSpriteObj>(Hero())->animTemplate, "STAND_%d");
}

TEST_F(BenchSetupTest, TheLeaveKeyWalksOffTheSurfaceAndTheWalkerComesBackUnderTheCharacter) {
    ASSERT_TRUE(bench->Setup(u"map\\demo01", u"hero"));
    LookAlongZ();
    PlaceHero(2, 2);
    FakeInput().keys[VK_UP] = 0x80;
    FakeInput().keys[0x43] = 0x80;
    Frames(5);
    EXPECT_NEAR(Hero()->GetPosition().z, 4.0f, 1e-3);
    EXPECT_NEAR(bench->walker.position.z, 2.0f, 1e-3); // the walker stayed behind
    EXPECT_EQ(bench->offPath, 1);
    FakeInput().keys[0x43] = 0;
    Frames(1);
    EXPECT_EQ(bench->offPath, 0);
    EXPECT_NEAR(Hero()->GetPosition().z, 4.4f, 1e-3);
    EXPECT_EQ(Hero()->GetPosition(), bench->walker.position);
}

TEST_F(BenchSetupTest, TheCameraLooksAtTheCharacterFromAboveItsFeet) {
    ASSERT_TRUE(bench->Setup(u"map\\demo01", u"hero"));
    Hero()->SetPosition(3, 1, 4);
    bench->Update(kFrame);
    const auto& record = FieldEnvironment().cameraValues;
    EXPECT_FLOAT_EQ(record.x, 3.0f);
    EXPECT_FLOAT_EQ(record.y, 1.0f + 2.6666667f);
    EXPECT_FLOAT_EQ(record.z, 4.0f);
    std::shared_ptr<CCameraObj> camera = bench->camera.lock();
    EXPECT_EQ(camera->GetTarget(), D3DXVECTOR3(3, 1.0f + 2.6666667f, 4));
    // A camera that follows another object leaves the record alone.
    camera->SetTargetTag(kTagMap);
    Hero()->SetPosition(9, 9, 9);
    bench->Update(kFrame);
    EXPECT_FLOAT_EQ(record.x, 3.0f);
}

TEST_F(BenchSetupTest, AfterTheScenarioHadTheTopHeldKeysWaitForRelease) {
    ASSERT_TRUE(bench->Setup(u"map\\demo01", u"hero"));
    LookAlongZ();
    PlaceHero(2, 2);
    auto* script = new CProcess("Script");
    MoveProcessToTop(process);
    // Escape ends the test: the scenario gets the top.
    FakeInput().keys[VK_ESCAPE] = 0x80;
    Frames(1);
    EXPECT_EQ(GetTopProcess(), script);
    EXPECT_EQ(bench->waitRelease, 1);
    EXPECT_EQ(bench->pressPos.x, -1);
    // The scenario lifts the bench again while keys are still held.
    MoveProcessToTop(process);
    FakeInput().keys[VK_UP] = 0x80;
    const D3DXVECTOR3 start = Hero()->GetPosition();
    Frames(3);
    EXPECT_EQ(Hero()->GetPosition(), start);
    FakeInput().keys[VK_UP] = 0;
    FakeInput().keys[VK_ESCAPE] = 0;
    Frames(1);
    EXPECT_EQ(bench->waitRelease, 0);
    FakeInput().keys[VK_UP] = 0x80;
    Frames(1);
    EXPECT_NE(Hero()->GetPosition(), start);
}

TEST_F(BenchSetupTest, ASpriteFileWinsOverAMeshOfTheSameName) {
    efftest::WriteCharacterSprite(folder.dir(), "figure", {"STAND"});
    ASSERT_TRUE(bench->Setup(u"map\\demo01", u"figure"));
    EXPECT_EQ(Hero()->desc.kind, kObjectSprite);
}

TEST_F(BenchSetupTest, AModelCharacterGetsTheModelsDescriptor) {
    ASSERT_TRUE(bench->Setup(u"map\\demo01", u"figure"));
    ASSERT_EQ(Hero()->desc.kind, kObjectModel);
    EXPECT_EQ(Hero()->desc.directionMode, 0);
    EXPECT_EQ(Hero()->desc.radius, 1.0f);
    EXPECT_EQ(std::static_pointer_cast<CModelObj>(Hero())->requestedAnim, "STAND");
}

TEST_F(BenchSetupTest, AbsoluteNamesAreRefused) {
    // A field outside the game's folders: no field, but the bench stands with its character.
    EXPECT_TRUE(bench->Setup(u"\\tmp\\demo01", u"hero"));
    EXPECT_TRUE(bench->field.expired());
    EXPECT_FALSE(bench->collision);
    EXPECT_EQ(Hero()->GetPosition(), D3DXVECTOR3(0, 0, 0));
    EXPECT_FALSE(bench->AddFieldObject(u"map\\demo01", 0, 0, 0, 1, 1, 1, 0, 0, 0));
    EXPECT_FALSE(log.contains("is not 3d-data"));
}

TEST_F(BenchSetupTest, AMissingCharacterIsReportedAndTheBenchGoesOn) {
    EXPECT_FALSE(bench->Setup(u"map\\demo01", u"\\tmp\\hero"));
    EXPECT_TRUE(log.contains("error: is not 3d-data.")) << log.text();
    EXPECT_TRUE(bench->player.expired());
    // Without a character the record keeps the field's target.
    const auto before = FieldEnvironment().cameraValues;
    bench->Update(kFrame);
    EXPECT_EQ(FieldEnvironment().cameraValues.x, before.x);
    EXPECT_EQ(FieldEnvironment().cameraValues.y, before.y);
    log.clear();
    EXPECT_FALSE(bench->Setup(u"map\\demo01", nullptr));
    EXPECT_TRUE(log.contains("error: is not 3d-data.")) << log.text();
}

TEST_F(BenchSetupTest, PlacedMeshesJoinTheField) {
    ASSERT_TRUE(bench->Setup(u"map\\demo01", u"hero"));
    EXPECT_TRUE(bench->AddFieldObject(u"figure", 1, 2, 3, 2, 2, 2, 0, 1.5707964f, 0));
    std::shared_ptr<CFieldObj> field = bench->field.lock();
    ASSERT_EQ(field->maps.size(), 2u);
    const D3DXMATRIX& world = field->maps[1]->model->world;
    // Scale 2, a quarter turn of yaw, then the move: (1, 0, 0) -> (2, 0, 0) -> (0, 0, -2) -> (1, 2, 1).
    D3DXVECTOR3 out;
    const D3DXVECTOR3 in(1, 0, 0);
    D3DXVec3TransformCoord(&out, &in, &world);
    EXPECT_NEAR(out.x, 1, 1e-5);
    EXPECT_NEAR(out.y, 2, 1e-5);
    EXPECT_NEAR(out.z, 1, 1e-5);
    EXPECT_FALSE(bench->AddFieldObject(u"nowhere", 0, 0, 0, 1, 1, 1, 0, 0, 0));
    EXPECT_FALSE(bench->AddFieldObject(nullptr, 0, 0, 0, 1, 1, 1, 0, 0, 0));
    EXPECT_FALSE(bench->AddFieldObject(u"..\\figure", 0, 0, 0, 1, 1, 1, 0, 0, 0));
}

TEST_F(BenchSetupTest, TheBenchTakesItsSceneAndEffectsAlong) {
    ASSERT_TRUE(bench->Setup(u"map\\demo01", u"hero"));
    new StepProbe();
    Collision* mesh = bench->collision.get();
    EXPECT_EQ(CurrentCollision(), mesh);
    delete process;
    EXPECT_TRUE(ObjectList().empty());
    EXPECT_EQ(CEffectTable::Get().LiveCount(), 0u);
    EXPECT_EQ(CurrentCollision(), nullptr);
}

} // namespace

} // namespace EffTest_test
