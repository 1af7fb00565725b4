// D3DObject animation: sets read from the X file, names, periods, cuts and cross-fades, the rebuilt sets with
// their callback keys, event callbacks and holding a set at its end.
#include "graphics/mesh/D3DObject.h"

#include "graphics/mesh/SkinningPool.h"
#include "qlib/FileName.h"
#include "tests/support/graphics/SpriteFixtures.h"

#include <vector>

namespace D3DObjectAnimation_test {

namespace {

// A bone that "Walk" (0.2 s) moves along x, "idle" (1 s) lifts along y, and a second "walk" that the first
// shadows; the idle list holds its set at the end (playback 1) and has a key of type 5 at 0.5 s.
std::string AnimatedFile(bool withEvents) {
    std::string events = withEvents ? R"(
template D3DObjEventKey { <2A8B3D31-0000-4000-8000-000000000001> DWORD tick; DWORD type; DWORD value; }
template D3DObjEvent {
 <46787183-A277-4CCB-B4FB-FA4ECA5676F6>
 STRING name; DWORD playback; DWORD count; array D3DObjEventKey keys[count];
}
D3DObjEvent { "idle"; 1; 1; 50;5;77;; }
)"
                                    : "";
    return "xof 0303txt 0032\n" + events + R"(
AnimTicksPerSecond { 100; }
Frame Root {
 Frame Bone {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } } }
 }
}
AnimationSet Walk { Animation { {Bone} AnimationKey { 2; 2; 0; 3; 0,0,0;;, 20; 3; 2,0,0;;; } } }
AnimationSet idle { Animation { {Bone} AnimationKey { 2; 2; 0; 3; 0,0,0;;, 100; 3; 0,5,0;;; } } }
AnimationSet walk { Animation { {Bone} AnimationKey { 2; 2; 0; 3; 0,0,9;;, 50; 3; 0,0,9;;; } } }
)";
}

struct Seen {
    std::vector<std::string> sets;
    std::vector<int> types; // -1 for the end key
};

void Record(D3DObject*, const char* set, const D3DObjEventKeyData* data, void* user) {
    auto* seen = static_cast<Seen*>(user);
    seen->sets.push_back(set);
    seen->types.push_back(data ? data->type : -1);
}

class AnimationTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (D3DObject* object : held)
            object->Release();
        WaitSkinning();
        EXPECT_EQ(RegisteredMeshObjects(), 0u) << "objects leaked";
    }
    D3DObject* Load(const std::string& name, const std::string& text) {
        folder.Write("mesh/" + name + ".x", text);
        std::u16string wide(name.begin(), name.end());
        D3DObject* object = D3DObject::Create(CreateFileName(20, wide.c_str()), 0);
        EXPECT_NE(object, nullptr) << log.text();
        if (object)
            held.push_back(object);
        return object;
    }
    static D3DXTRACK_DESC Track(D3DObject* o, UINT t) {
        D3DXTRACK_DESC d{};
        o->controller->GetTrackDesc(t, &d);
        return d;
    }
    static float BoneX(D3DObject* o) { return D3DXFrameFind(o->root, "Bone")->TransformationMatrix._41; }
    static float BoneY(D3DObject* o) { return D3DXFrameFind(o->root, "Bone")->TransformationMatrix._42; }

    spritetest::ProgramFolder folder;
    spritetest::FakeDeviceWorld world;
    testsupport::LogCapture log;
    std::vector<D3DObject*> held;
};

} // namespace

TEST_F(AnimationTest, SetsAreFoundByNameInAnyCaseAndRebuiltWithTheirKeys) {
    D3DObject* o = Load("anim", AnimatedFile(true));
    ASSERT_NE(o, nullptr);
    ASSERT_NE(o->controller, nullptr);
    EXPECT_EQ(o->FindAnimation("WALK"), 0); // the lower of the two
    EXPECT_EQ(o->FindAnimation("Idle"), 1);
    EXPECT_EQ(o->FindAnimation("run"), -1);
    EXPECT_NEAR(o->GetAnimationPeriod(0), 0.2, 1e-6);
    EXPECT_NEAR(o->GetAnimationPeriod(1), 1.0, 1e-6);
    EXPECT_NE(o->flags & D3DObject::kSetsCompressed, 0u);
    // Every set was rebuilt with its list's keys and an end key 1/30 s before its end.
    ID3DXAnimationSet* set = nullptr;
    ASSERT_EQ(o->controller->GetAnimationSet(1, &set), S_OK);
    ID3DXCompressedAnimationSet* idle = nullptr;
    ASSERT_EQ(set->QueryInterface(IID_ID3DXCompressedAnimationSet, (void**)&idle), S_OK);
    set->Release();
    ASSERT_EQ(idle->GetNumCallbackKeys(), 2u);
    D3DXKEY_CALLBACK keys[2];
    idle->GetCallbackKeys(keys);
    EXPECT_EQ(keys[0].Time, 50.0f);
    EXPECT_NEAR(keys[1].Time, 100 - 100.0 / 30, 1e-3);
    EXPECT_EQ(keys[1].pCallbackData, nullptr);
    EXPECT_EQ(idle->GetPlaybackType(), D3DXPLAY_ONCE); // from the list
    idle->Release();
}

TEST_F(AnimationTest, WithoutAControllerNamesPeriodsAndEventsAnswerNothing) {
    D3DObject* o =
        Load("still", "xof 0303txt 0032\nFrame F { Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; } }\n");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->controller, nullptr);
    EXPECT_EQ(o->FindAnimation("walk"), -1);
    EXPECT_EQ(o->GetAnimationPeriod(0), -1.0);
    EXPECT_EQ(o->AssignEvent(), E_FAIL);
    EXPECT_NE(log.text().find("D3DObject::AssignEvent: E_FAIL"), std::string::npos);
    EXPECT_EQ(o->SetAnimation(0, 0), E_FAIL);
}

TEST_F(AnimationTest, TheFirstChangeCutsAndLaterOnesFadeOverAtMostTheNewSetsPeriod) {
    D3DObject* o = Load("anim", AnimatedFile(true));
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->SetAnimation(0.5, 1), S_OK); // first: a cut whatever the transition
    const UINT idle = UINT(o->currentTrack);
    EXPECT_TRUE(Track(o, idle).Enable);
    EXPECT_EQ(Track(o, idle).Weight, 1.0f);
    EXPECT_FALSE(Track(o, idle ^ 1).Enable);
    o->Update(0.5);
    EXPECT_NEAR(BoneY(o), 2.5f, 1e-4);

    ASSERT_EQ(o->SetAnimation(0.5, 0), S_OK); // "Walk" lasts 0.2 s: the fade takes 0.2 s
    const UINT walk = UINT(o->currentTrack);
    EXPECT_NE(walk, idle);
    EXPECT_EQ(o->currentSet, 0);
    EXPECT_NEAR(o->currentPeriod, 0.2, 1e-6);
    o->AdvanceTime(0.1);
    EXPECT_NEAR(Track(o, walk).Weight, 0.5f, 1e-3);
    EXPECT_NEAR(Track(o, idle).Weight, 0.5f, 1e-3);
    EXPECT_NEAR(BoneY(o), 1.25f, 1e-2); // idle held at 2.5 (speed 0), half its weight
    o->AdvanceTime(0.15);
    EXPECT_FALSE(Track(o, idle).Enable);
    EXPECT_NEAR(Track(o, walk).Weight, 1.0f, 1e-6);
    EXPECT_NEAR(o->elapsed, 0.25, 1e-9);

    // A duplicate keeps the set and period, its tracks disabled until it is told what to play.
    D3DObject* copy = o->Duplicate();
    ASSERT_NE(copy, nullptr);
    held.push_back(copy);
    EXPECT_EQ(copy->currentSet, 0);
    EXPECT_FALSE(Track(copy, 0).Enable);
    EXPECT_FALSE(Track(copy, 1).Enable);
    ASSERT_EQ(copy->SetAnimation(0, 1), S_OK);
    copy->Update(0.2);
    EXPECT_NEAR(BoneY(copy), 1.0f, 1e-3);
}

TEST_F(AnimationTest, KeysReachTheCallbackAndAListOfPlaybackOneHoldsTheEnd) {
    D3DObject* o = Load("anim", AnimatedFile(true));
    ASSERT_NE(o, nullptr);
    Seen seen;
    o->eventCallback = Record;
    o->eventUser = &seen;
    ASSERT_EQ(o->SetAnimation(0, 1), S_OK);
    o->Update(0.6);
    EXPECT_EQ(seen.types, (std::vector<int>{5}));
    EXPECT_EQ(seen.sets, (std::vector<std::string>{"idle"}));
    o->Update(0.4); // past the end key: held on the last frame
    EXPECT_EQ(seen.types, (std::vector<int>{5, -1}));
    EXPECT_NEAR(BoneY(o), 5.0f, 1e-3);
    o->Update(1.0);
    EXPECT_EQ(seen.types.size(), 2u); // the held set fires nothing more
    EXPECT_NEAR(BoneY(o), 5.0f, 1e-3);

    // "Walk" has no list: it loops and its end key reaches the callback every lap.
    ASSERT_EQ(o->SetAnimation(0, 0), S_OK);
    seen = {};
    o->Update(0.45);
    EXPECT_EQ(seen.types, (std::vector<int>{-1, -1}));
}

TEST_F(AnimationTest, PlayModeOneHoldsOnlyAnObjectWithoutEventLists) {
    D3DObject* plain = Load("plain", AnimatedFile(false));
    ASSERT_NE(plain, nullptr);
    plain->flags |= 1u << D3DObject::kPlayModeShift;
    ASSERT_EQ(plain->SetAnimation(0, 0), S_OK);
    plain->Update(0.5);
    EXPECT_NEAR(BoneX(plain), 2.0f, 1e-3); // held at its end, not wrapped

    D3DObject* listed = Load("anim", AnimatedFile(true));
    ASSERT_NE(listed, nullptr);
    listed->flags |= 1u << D3DObject::kPlayModeShift;
    ASSERT_EQ(listed->SetAnimation(0, 0), S_OK);
    listed->Update(0.5);
    EXPECT_NEAR(BoneX(listed), 1.0f, 1e-2); // "Walk" has no list of its own: it loops on (0.5 s = 2.5 laps)
}

} // namespace D3DObjectAnimation_test
