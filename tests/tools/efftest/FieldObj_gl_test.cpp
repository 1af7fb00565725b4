// The bench's field on the headless device: the demo field with its environment, a sprite character at the
// camera's target and a glow billboard on effect layer 5, drawn through the field object's passes and
// compared with a small reference picture; and the sprite passes of a translucent character.
#include "tools/efftest/FieldObj.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "effects/Billboard.h"
#include "effects/VertexMgr.h"
#include "graphics/field/FieldMap.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "graphics/sprite/ISprite.h"
#include "platform/d3dx9/d3dx9fieldfx.h"
#include "qlib/FileName.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/qlib/ProgramFolder.h"
#include "tools/efftest/SpriteObj.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace FieldObj_gl_test {

namespace {

using namespace lumenta;

constexpr uint32_t kWidth = 160, kHeight = 90;

class FieldGlTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("VELMORRA_PROGRAM_DIR", VELMORRA_GAME_DIR, 1); // the folder's destructor puts the old one back
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        ASSERT_TRUE(D3DApplication::Create(false));
        InitPresentParameters(&g_presentParameters, kWidth, kHeight, nullptr, true, true);
        DisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        ASSERT_EQ(app()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK)
            << "headless OpenGL unavailable";
        D3DXRegisterFieldEffects();
        InstallFieldModels();
        ObjectList().clear();
        CEffect::ClearAll();
        CFieldObj::LoadEnvironment(u"map\\demo01");
        // Close to the character, so that it and the glow fill part of the small picture.
        auto& camera = FieldEnvironment().cameraValues;
        camera = {0, 1, 0, 0.5f, 0.35f, 12};
        field = std::make_shared<CEffFieldObj>();
        ASSERT_TRUE(field->Load(u"map\\demo01")) << log.text();
        ObjectList().push_back(field);
    }
    void TearDown() override {
        ObjectList().clear();
        field.reset();
        CEffect::ClearAll();
        WaitSkinning();
        SetFieldModels(nullptr);
        SetModelFieldHooks({});
        FieldEnvironment() = _FLDPERS();
        D3DTexture::ReleaseAll();
        D3DApplication::Release();
    }
    static D3DApplication* app() { return D3DApplication::Get(); }
    std::shared_ptr<CSpriteObj> Character() {
        auto sprite = std::static_pointer_cast<CSpriteObj>(CreateTestObject(kObjectSprite, u"demo"));
        if (sprite) {
            sprite->desc.scale = 3;
            sprite->PlayAnimation("idle", true, 0.0);
        }
        return sprite;
    }
    void Frame() {
        for (const auto& object : ObjectList())
            object->Update(0.0);
        IDirect3DDevice9* device = app()->device;
        device->BeginScene();
        field->DrawField(nullptr, nullptr);
        device->EndScene();
    }
    std::vector<uint32_t> ReadBack() {
        std::vector<uint32_t> pixels(kWidth * kHeight);
        IDirect3DSurface9* back = nullptr;
        EXPECT_EQ(app()->device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), S_OK);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), S_OK);
        for (uint32_t y = 0; y < kHeight; ++y)
            std::memcpy(&pixels[y * kWidth], static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch,
                        kWidth * 4);
        back->UnlockRect();
        back->Release();
        return pixels;
    }
    static int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i)
            n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
        return n;
    }

    testsupport::ProgramFolder folder;
    testsupport::LogCapture log;
    std::shared_ptr<CEffFieldObj> field;
};

TEST_F(FieldGlTest, TheDemoFieldWithACharacterAndAGlow) {
    Frame();
    const std::vector<uint32_t> plain = ReadBack();
    ASSERT_NE(Character(), nullptr) << log.text();
    Frame();
    const std::vector<uint32_t> withCharacter = ReadBack();
    EXPECT_GT(Differing(plain, withCharacter), 20) << "the character is not seen";

    D3DTexture* glow = nullptr;
    ASSERT_EQ(D3DTexture::Acquire(CreateFileName(19, u"ball_02"), &glow), S_OK) << log.text();
    SBillboardParam p(0.0f, D3DXVECTOR3(1.5f, 1.5f, 0), D3DXVECTOR2(1.2f, 1.2f), 0xFFFFC040,
                      D3DXVECTOR4(0, 0, 1, 1));
    CBillboard* billboard = CVertexMgr::AddPrimitive(new CBillboard(10.0, &p, 5));
    ASSERT_NE(billboard, nullptr);
    billboard->texture.reset(glow);
    field->Update(0.0); // the billboard's first step
    Frame();
    const std::vector<uint32_t> pixels = ReadBack();
    EXPECT_GT(Differing(withCharacter, pixels), 20) << "the glow is not seen";
    testsupport::ExpectGolden("tools/efftest", "bench_field.png", pixels, kWidth, kHeight, 32);
}

TEST_F(FieldGlTest, ATranslucentCharacterDrawsInTheSoftPassOnly) {
    std::shared_ptr<CSpriteObj> character = Character();
    ASSERT_NE(character, nullptr) << log.text();
    character->SetColor(1, 1, 1, 0.5f);
    Frame(); // view, projection and the sprite's place
    IDirect3DDevice9* device = app()->device;
    const auto drawPass = [&](int pass) {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRS_ZENABLE, TRUE);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        character->Draw(pass, 1);
        device->EndScene();
        int lit = 0;
        for (uint32_t c : ReadBack())
            lit += (c & 0xFFFFFF) != 0;
        return lit;
    };
    EXPECT_EQ(drawPass(0), 0);
    EXPECT_GT(drawPass(1), 20);
    character->SetColor(1, 1, 1, 1);
    character->Update(0.0);
    EXPECT_GT(drawPass(0), 20);
    EXPECT_EQ(drawPass(1), 0);
}

} // namespace

} // namespace FieldObj_gl_test
