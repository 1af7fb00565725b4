// D3DObject on the recording device: loading through the hierarchy callbacks (materials and their names, user
// data, event lists with sound keys), the name cache, transforms, walks, duplication and the registries.
#include "graphics/mesh/D3DObject.h"

#include "app/DirectSound.h"
#include "graphics/mesh/AllocateHierarchy.h"
#include "graphics/mesh/MeshDraw.h"
#include "graphics/mesh/SkinningPool.h"
#include "qlib/FileName.h"
#include "tests/support/graphics/SpriteFixtures.h"
#include "tests/support/platform/SoundFixtures.h"

#include <cstring>

namespace D3DObject_test {

namespace {

// The program's data templates as the X files that use them declare them.
const char* kTemplates = R"(
template D3DObjTransform {
 <DC2BED6E-02A4-41C5-98E9-A38269DE0459>
 FLOAT sx; FLOAT sy; FLOAT sz; FLOAT rx; FLOAT ry; FLOAT rz; FLOAT tx; FLOAT ty; FLOAT tz;
}
template D3DObjEventKey {
 <2A8B3D31-0000-4000-8000-000000000001>
 DWORD tick; DWORD type; DWORD value;
}
template D3DObjEvent {
 <46787183-A277-4CCB-B4FB-FA4ECA5676F6>
 STRING name; DWORD playback; DWORD count; array D3DObjEventKey keys[count];
}
template MeshMaterialName {
 <DC475F64-B932-4F21-95D2-9254B8D0157D>
 DWORD nMaterials;
 array STRING names[nMaterials];
}
)";

// A material of the colour.
std::string Material(const std::string& name, const std::string& rgb, const std::string& texture = "") {
    return "Material " + name + " { " + rgb + ";1.0;; 1.0; 0;0;0;; 0;0;0;; " +
           (texture.empty() ? "" : "TextureFilename { \"" + texture + "\"; } ") + "}\n";
}

// A one-triangle mesh with the given material list body and extra children.
std::string Triangle(const std::string& name, const std::string& materials, const std::string& extra = "") {
    return "Mesh " + name + " { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; MeshMaterialList { " + materials +
           " } " + extra + " }\n";
}

std::string File(const std::string& body) {
    return std::string("xof 0303txt 0032\n") + kTemplates + body;
}

class D3DObjectTest : public ::testing::Test {
  protected:
    void TearDown() override {
        for (D3DObject* object : held)
            object->Release();
        WaitSkinning();
        EXPECT_EQ(RegisteredMeshObjects(), 0u) << "objects leaked";
        EXPECT_EQ(RegisteredMeshContainers(), 0u) << "containers leaked";
    }
    D3DObject* Load(const std::string& name, const std::string& bytes, DWORD options = 0) {
        folder.Write("mesh/" + name + ".x", bytes);
        std::u16string wide(name.begin(), name.end());
        HRESULT hr = S_OK;
        D3DObject* object = D3DObject::Create(CreateFileName(20, wide.c_str()), options, &hr);
        EXPECT_NE(object, nullptr) << log.text();
        if (object)
            held.push_back(object);
        return object;
    }
    static D3DMesh* First(D3DObject* object) {
        D3DMesh* found = nullptr;
        D3DObject::ForEachMeshContainer(
            object, object->root,
            [](D3DObject*, D3DFrame*, D3DMesh* c, void* user) {
                *static_cast<D3DMesh**>(user) = c;
                return 0;
            },
            &found);
        return found;
    }
    static std::vector<std::string> Names(const D3DMesh* c) {
        std::vector<std::string> out;
        for (const auto& name : c->materialNames)
            out.push_back(name ? *name : "(none)");
        return out;
    }

    spritetest::ProgramFolder folder;
    spritetest::FakeDeviceWorld world;
    testsupport::LogCapture log;
    std::vector<D3DObject*> held;
};

} // namespace

TEST_F(D3DObjectTest, FindsObjectsByFileNameInAnyCaseButNotByPath) {
    D3DObject* hero =
        Load("Hero", File("Frame F { " + Triangle("m", "1; 1; 0;; " + Material("", "1;1;1")) + "}"));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->fileName, u"Hero.x");
    EXPECT_EQ(hero->key, u"HERO.X");
    for (const char16_t* name : {u"hero.x", u"HERO.X", u"Hero.x"})
        EXPECT_EQ(D3DObject::FindByName(name), hero);
    EXPECT_EQ(D3DObject::FindByName(hero->path.c_str()), nullptr);
    EXPECT_EQ(D3DObject::FindByName(u"villain.x"), nullptr);
    // A new file name re-keys the object.
    ASSERT_EQ(hero->SetFileName(u"Other.x"), S_OK);
    EXPECT_EQ(D3DObject::FindByName(u"hero.x"), nullptr);
    EXPECT_EQ(D3DObject::FindByName(u"OTHER.x"), hero);
    EXPECT_EQ(hero->SetFileName(nullptr), E_OUTOFMEMORY);
}

TEST_F(D3DObjectTest, ManagedBuffersLoadIntoSystemMemoryAndTheOutOfMemoryRetryAddsWhatIsMissing) {
    D3DObject* object =
        Load("box", File("Frame F { " + Triangle("m", "1; 1; 0;; " + Material("", "1;1;1")) + "}"),
             D3DXMESH_MANAGED);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(First(object)->MeshData.pMesh->GetOptions(), DWORD(D3DXMESH_SYSTEMMEM));
    D3DObject* writeOnly =
        Load("box2", File("Frame F { " + Triangle("m", "1; 1; 0;; " + Material("", "1;1;1")) + "}"),
             D3DXMESH_MANAGED | D3DXMESH_VB_WRITEONLY);
    ASSERT_NE(writeOnly, nullptr);
    EXPECT_EQ(First(writeOnly)->MeshData.pMesh->GetOptions(),
              DWORD(D3DXMESH_VB_WRITEONLY | D3DXMESH_IB_SYSTEMMEM));

    EXPECT_EQ(RetryPlacement(0), DWORD(D3DXMESH_VB_SYSTEMMEM | D3DXMESH_IB_SYSTEMMEM));
    EXPECT_EQ(RetryPlacement(D3DXMESH_VB_SYSTEMMEM), DWORD(D3DXMESH_VB_SYSTEMMEM | D3DXMESH_IB_SYSTEMMEM));
    EXPECT_EQ(RetryPlacement(D3DXMESH_VB_SYSTEMMEM | D3DXMESH_IB_MANAGED),
              DWORD(D3DXMESH_VB_SYSTEMMEM | D3DXMESH_IB_MANAGED)); // no retry

    HRESULT hr = S_OK;
    EXPECT_EQ(D3DObject::Create(CreateFileName(20, u"missing"), 0, &hr), nullptr);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_NE(log.text().find("E_FAIL"), std::string::npos);
    EXPECT_NE(log.text().find("missing.x"), std::string::npos);
}

TEST_F(D3DObjectTest, MaterialNamesComeFromFileLevelMaterialsTextureNamesAndTheMeshMaterialNameData) {
    std::string body =
        Material("mat_a", "1;0;0") + Material("mat_b", "0;1;0") + "Frame F {\n" +
        Triangle("first", "2; 1; 0;; " + Material("", "1;1;1") + Material("", "1;1;1")) +
        Triangle("second", "1; 1; 0;; { mat_b }") +
        Triangle("third",
                 "3; 1; 0;; " + Material("", "1;1;1", "wood#floor.png") +
                     Material("", "1;1;1", "#shine.png") + Material("", "1;1;1", "..\\up\\plain.png"),
                 "MeshMaterialName { 2; \"one\", \"two\"; }") +
        Triangle("fourth",
                 "3; 1; 0;; " + Material("", "1;1;1") + Material("", "1;1;1") + Material("", "1;1;1"),
                 "MeshMaterialName { 5; \"a\", \"b\", \"c\", \"d\", \"e\"; }") +
        "}";
    D3DObject* object = Load("names", File(body));
    ASSERT_NE(object, nullptr);
    std::map<std::string, std::vector<std::string>> names;
    D3DObject::ForEachMeshContainer(
        object, object->root,
        [](D3DObject*, D3DFrame*, D3DMesh* c, void* user) {
            (*static_cast<std::map<std::string, std::vector<std::string>>*>(user))[c->Name] = Names(c);
            return 1;
        },
        &names);
    EXPECT_EQ(names["first"], (std::vector<std::string>{"mat_a", "mat_b"}));
    EXPECT_EQ(names["second"], (std::vector<std::string>{"mat_b"}));
    // The gathered names (empty for unnamed materials) replace the "#" names, then the mesh's own list the
    // first two.
    EXPECT_EQ(names["third"], (std::vector<std::string>{"one", "two", ""}));
    EXPECT_EQ(names["fourth"], (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(D3DObjectTest, TextureNamesNameMaterialsAndStayInTheMeshFolder) {
    // An unnamed mesh takes no gathered names (their list, the file's own, has another size): "#" names stay.
    std::string body =
        "Frame F {\n" +
        Triangle("", "4; 1; 0;; " + Material("", "1;1;1", "wood#floor.png") +
                         Material("", "1;1;1", "#shine.png") +
                         Material("", "1;1;1", "..\\..\\up\\plain.png") + Material("", "1;1;1", "sub\\..")) +
        "}";
    D3DObject* object = Load("textures", File(body));
    ASSERT_NE(object, nullptr);
    D3DMesh* c = First(object);
    EXPECT_EQ(Names(c), (std::vector<std::string>{"floor", "shine", "(none)", "(none)"}));
    // The material colours: ambient takes the diffuse colour; no texture names are kept.
    EXPECT_EQ(c->pMaterials[0].MatD3D.Ambient.r, 1.0f);
    EXPECT_EQ(c->pMaterials[0].pTextureFilename, nullptr);
    // Pictures are looked for beside the mesh only (the fake device loads none of them).
    EXPECT_EQ(c->textures.size(), 4u);
}

TEST_F(D3DObjectTest, UserDataSetsTheBaseTransformAndEventListsKeepTheirFirstSet) {
    std::string body = "D3DObjTransform { 2;2;2; 0;90;0; 1;2;3; }\n"
                       "D3DObjEvent { \"walk\"; 1; 2; 10;0;7;, 20;5;99;; }\n"
                       "D3DObjEvent { \"walk\"; 0; 1; 30;0;8;; }\n"
                       "D3DObjEvent { \"run\"; 2; 0; ; }\n"
                       "Frame F { " +
                       Triangle("m", "1; 1; 0;; " + Material("", "1;1;1")) + "}";
    D3DObject* object = Load("events", File(body));
    ASSERT_NE(object, nullptr);
    // Scaling 2, then 90 degrees about y, then the translation.
    EXPECT_NEAR(object->baseMatrix._13, -2.0f, 1e-5f);
    EXPECT_NEAR(object->baseMatrix._31, 2.0f, 1e-5f);
    EXPECT_EQ(object->baseMatrix._41, 1.0f);
    EXPECT_EQ(object->baseMatrix._43, 3.0f);
    ASSERT_NE(object->eventLists, nullptr);
    ASSERT_EQ(object->eventLists->size(), 2u);
    const D3DObjEventList& walk = object->eventLists->at("walk");
    EXPECT_EQ(walk.playback, 1);
    ASSERT_EQ(walk.keys.size(), 2u);
    EXPECT_EQ(walk.keys[0].tick, 10u);
    EXPECT_EQ(walk.keys[0].data.value.sound, nullptr); // no sound device
    EXPECT_EQ(walk.keys[1].data.type, 5);
    EXPECT_EQ(walk.keys[1].data.value.number, 99u);
    EXPECT_EQ(object->eventLists->at("run").keys.size(), 0u);
}

TEST_F(D3DObjectTest, BrokenUserDataIsDroppedWithALogLineAndTheLoadGoesOn) {
    // An event list longer than its data, and a transform of too few numbers (its own short template).
    std::string body =
        "template ShortTransform { <DC2BED6E-02A4-41C5-98E9-A38269DE0459> FLOAT sx; }\n"
        "template BadEvent { <46787183-A277-4CCB-B4FB-FA4ECA5676F6> STRING name; DWORD playback; "
        "DWORD count; }\n"
        "BadEvent { \"walk\"; 0; 1000; }\n"
        "ShortTransform { 5; }\n"
        "Frame F { " +
        Triangle("m", "1; 1; 0;; " + Material("", "1;1;1")) + "}";
    D3DObject* object = Load("broken", std::string("xof 0303txt 0032\n") + body);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->eventLists, nullptr);
    EXPECT_EQ(object->baseMatrix, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1));
    EXPECT_NE(log.text().find("event list that does not fit"), std::string::npos);
    EXPECT_NE(log.text().find("transform of 4 bytes"), std::string::npos);

    // A MeshMaterialName of fewer than four bytes fails the load.
    std::string tiny = std::string("xof 0303txt 0032\ntemplate MeshMaterialName { "
                                   "<DC475F64-B932-4F21-95D2-9254B8D0157D> WORD n; }\n") +
                       "Frame F { " +
                       Triangle("m", "1; 1; 0;; " + Material("", "1;1;1"), "MeshMaterialName { 1; }") + "}";
    folder.Write("mesh/tiny.x", tiny);
    HRESULT hr = S_OK;
    EXPECT_EQ(D3DObject::Create(CreateFileName(20, u"tiny"), 0, &hr), nullptr);
    EXPECT_EQ(hr, E_FAIL);
}

TEST_F(D3DObjectTest, SoundKeysLoadTheirNumberedSoundWhenThereIsASoundDevice) {
    DirectSoundSetPumpMode(true);
    struct Window {
        HWND hwnd = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ~Window() { DestroyWindow(hwnd); }
    } window;
    ASSERT_EQ(DirectSound::Initialize(window.hwnd), S_OK);
    const std::string tone = soundfixtures::Pcm16(soundfixtures::Tone(440, 22050, 1, 2205, 0.5));
    folder.Write("sound/se007.wav", soundfixtures::Wav(1, 22050, 16, tone));
    std::string body = "D3DObjEvent { \"walk\"; 0; 2; 10;0;7;, 20;0;8;; }\nFrame F { " +
                       Triangle("m", "1; 1; 0;; " + Material("", "1;1;1")) + "}";
    D3DObject* object = Load("sounds", File(body));
    ASSERT_NE(object, nullptr);
    const D3DObjEventList& walk = object->eventLists->at("walk");
    EXPECT_NE(walk.keys[0].data.value.sound, nullptr);
    EXPECT_EQ(walk.keys[1].data.value.sound, nullptr); // se008 does not exist
    D3DObject* copy = object->Duplicate();
    ASSERT_NE(copy, nullptr);
    held.push_back(copy);
    EXPECT_EQ(copy->eventLists->at("walk").keys[0].data.value.sound, walk.keys[0].data.value.sound);
    for (D3DObject* o : held)
        o->Release();
    held.clear();
    g_pDirectSound->Release();
    DeleteDirectSound(g_pDirectSound);
    g_pDirectSound = nullptr;
    DirectSoundSetPumpMode(false);
}

TEST_F(D3DObjectTest, UpdatesComposeTheWorldAndFrameMatrices) {
    std::string body = "Frame Root { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,1,0,1;; }\n"
                       " Frame Child { FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 2,0,0,1;; } " +
                       Triangle("m", "1; 1; 0;; " + Material("", "1;1;1")) + " } }";
    D3DObject* object = Load("frames", File(body));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->flags, 6u);
    object->Update(0);
    D3DFrame* child = static_cast<D3DFrame*>(object->root->pFrameFirstChild);
    EXPECT_EQ(child->combined._41, 2.0f);
    EXPECT_EQ(child->combined._42, 1.0f);
    object->translation = D3DXVECTOR3(0, 0, 5);
    object->scaling = D3DXVECTOR3(2, 2, 2);
    object->flags |= D3DObject::kRecomposeWorld;
    object->Update(0);
    EXPECT_EQ(object->worldMatrix._11, 2.0f);
    EXPECT_EQ(object->worldMatrix._43, 5.0f);
    EXPECT_EQ(child->combined._41, 4.0f);
    EXPECT_EQ(child->combined._42, 2.0f);
    EXPECT_EQ(child->combined._43, 5.0f);
    // Without a controller the "advance on zero" bit stays.
    EXPECT_EQ(object->flags, uint32_t(D3DObject::kAdvanceOnZero));
}

TEST_F(D3DObjectTest, WalksStopWhenTheCallbackSaysAndSuffixesAreFoundSiblingsFirst) {
    std::string mesh = Triangle("m", "1; 1; 0;; " + Material("", "1;1;1"));
    std::string body = "Frame Root { " + mesh + mesh + " Frame Bip01_Spine { Frame Deep_hand_R { } } " +
                       "Frame Bip01_HAND_r { " + mesh + " } }";
    D3DObject* object = Load("walk", File(body));
    ASSERT_NE(object, nullptr);
    int visited = 0;
    EXPECT_EQ(D3DObject::ForEachMeshContainer(
                  object, object->root,
                  [](D3DObject*, D3DFrame*, D3DMesh*, void* user) {
                      return ++*static_cast<int*>(user) < 2 ? 1 : 0;
                  },
                  &visited),
              0);
    EXPECT_EQ(visited, 2);
    visited = 0;
    EXPECT_EQ(D3DObject::ForEachMeshContainer(
                  object, object->root,
                  [](D3DObject*, D3DFrame*, D3DMesh*, void* user) {
                      ++*static_cast<int*>(user);
                      return 1;
                  },
                  &visited),
              1);
    EXPECT_EQ(visited, 3);
    D3DFrame* hand = D3DFrame::FindBySuffix(object->root, "hand_R");
    ASSERT_NE(hand, nullptr);
    EXPECT_STREQ(hand->Name, "Bip01_HAND_r");
    EXPECT_EQ(D3DFrame::FindBySuffix(object->root, "nothing"), nullptr);
}

TEST_F(D3DObjectTest, DuplicatesCopyTheTreeAndTheObjectsStateButNotItsModelData) {
    std::string body = "D3DObjEvent { \"walk\"; 1; 1; 10;3;4;; }\nFrame Root { Frame Child { " +
                       Triangle("m", "1; 1; 0;; " + Material("mat", "1;1;1")) + " } }";
    D3DObject* object = Load("twin", File(body));
    ASSERT_NE(object, nullptr);
    object->translation = D3DXVECTOR3(1, 2, 3);
    object->currentSet = 4;
    object->currentPeriod = 2.5;
    object->perModel = std::malloc(8);
    D3DObject* copy = object->Duplicate();
    ASSERT_NE(copy, nullptr);
    held.push_back(copy);
    EXPECT_EQ(copy->RefCount(), 1);
    EXPECT_EQ(copy->fileName, object->fileName);
    EXPECT_EQ(D3DObject::FindByName(u"twin.x"), object); // the first under the key
    EXPECT_NE(copy->root, object->root);
    EXPECT_STREQ(copy->root->pFrameFirstChild->Name, "Child");
    D3DMesh* a = First(object);
    D3DMesh* b = First(copy);
    EXPECT_NE(a, b);
    EXPECT_NE(a->MeshData.pMesh, b->MeshData.pMesh);
    EXPECT_EQ(Names(b), Names(a));
    EXPECT_EQ(copy->translation.z, 3.0f);
    EXPECT_EQ(copy->currentSet, 4);
    EXPECT_EQ(copy->currentPeriod, 2.5);
    EXPECT_EQ(copy->eventLists->at("walk").keys[0].data.type, 3);
    EXPECT_EQ(copy->perModel, nullptr);
    EXPECT_EQ(RegisteredMeshObjects(), 2u);
}

TEST_F(D3DObjectTest, ShutdownKeepsHeldObjectsForTheirHolders) {
    D3DObject* object =
        Load("kept", File("Frame F { " + Triangle("m", "1; 1; 0;; " + Material("", "1;1;1")) + "}"));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(First(object)->MeshData.pMesh->DrawSubset(0), S_OK);
    ShutdownMeshObjects();
    EXPECT_NE(log.text().find("ShutdownMeshObjects: 1 objects and 1 mesh containers still held"),
              std::string::npos);
    EXPECT_EQ(RegisteredMeshObjects(), 1u);
    EXPECT_EQ(D3DObject::FindByName(u"kept.x"), nullptr);
    // The holder's release later destroys it once (TearDown checks the registries are empty).
}

} // namespace D3DObject_test
