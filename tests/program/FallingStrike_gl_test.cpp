// The falling strike at 0.6 s, its block squashed on the ground among the landing's waves and smoke, drawn on
// the headless device from the demo block model against a reference picture. The model comes through the
// program's effect graphics services as a field model; its texture and the effect textures are plain
// pictures of our own.
#include "effects/Effect.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectRequest.h"
#include "effects/EffectView.h"
#include "effects/RenderStateGuard.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/FallingStrike.h"
#include "graphics/field/FieldMap.h"
#include "graphics/mesh/D3DObject.h"
#include "graphics/mesh/Model.h"
#include "program/EffectGraphicsServices.h"
#include "qlib/Xorshift.h"
#include "tests/support/effects/EffectGlFixture.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/qlib/ProgramFolder.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace FallingStrike_gl_test {

namespace {

class FallingStrikeGl : public effecttest::EffectGlTest {
  protected:
    void SetUp() override {
        effecttest::WriteSoftTextures(folder, {"smoke", "smoke_00", "effect06"});
        effecttest::WriteDemoModel(folder, VELMORRA_DEMO_DIR, "mesh/effect/obj033.x",
                                   "mesh/effect/obj033.png");
        EffectGlTest::SetUp();
        InstallFieldModels();
        program::InstallEffectGraphicsServices();
        SetEffectCatalog(&TheEffectCatalog());
        quillon::Xorshift::global_state = {123456789u, 362436069u, 521288629u, 88675123u};
    }
    void TearDown() override {
        SetEffectCatalog(nullptr);
        EffectGlTest::TearDown();
        SetEffectGraphics(nullptr);
        SetFieldModels(nullptr);
    }
    testsupport::ProgramFolder folder;
};

TEST_F(FallingStrikeGl, SquashedOnTheGroundAmongItsWavesAtSixTenths) {
    const D3DXVECTOR3 eye(0, 4, -2), at(0, -1, 10), up(0, 1, 0);
    app()->SetView(&eye, &at, &up);
    CEffectView::Get()->Update();
    SEffectRequest q;
    q.id = 208;
    q.position = D3DXVECTOR3(0, -2, 10);
    q.scale = D3DXVECTOR3(7, 7, 7);
    CreateEffect(q);
    std::vector<efEffect::CVeskStrike*> strikes;
    for (CEffect* e : CEffectTable::Get().entries)
        if (auto* s = dynamic_cast<efEffect::CVeskStrike*>(e))
            strikes.push_back(s);
    ASSERT_EQ(strikes.size(), 1u);
    EffectRef<efEffect::CVeskStrike> strike(strikes[0]);
    CFieldMap* map = strike->model.fieldMap;
    ASSERT_NE(map, nullptr) << "the demo block loads through the graphics services";
    ASSERT_NE(map->model, nullptr);
    CEffect::UpdateAll(0);
    for (int i = 0; i < 12; ++i)
        CEffect::UpdateAll(0.05);
    ASSERT_TRUE(strike);
    device()->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    EXPECT_EQ(device()->BeginScene(), S_OK);
    {
        D3DObject* object = map->model->object;
        ASSERT_NE(object, nullptr);
        object->Update(0);
        CRenderStateGuard lighting(D3DRS_LIGHTING, FALSE);
        object->Render();
    }
    device()->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device()->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    for (int layer : {2, 5})
        CEffect::DrawLayer(layer, -1);
    device()->EndScene();
    const std::vector<uint32_t> pixels = ReadBack();
    int block = 0;
    for (uint32_t p : pixels) {
        const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        block += g > 60 && g > r + 30 && g > b + 30;
    }
    EXPECT_GT(block, 100) << "the squashed block in its picture's green";
    testsupport::ExpectGolden("program", "falling_strike_id208_0.6s.png", pixels, kSize, kSize);
}

} // namespace

} // namespace FallingStrike_gl_test
