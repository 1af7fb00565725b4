// Batching on the recording device: batch sizes, what breaks a batch, delays and first updates, billboards
// added during a draw, kept billboards and the life of a layer's manager.
#include "effects/VertexMgr.h"

#include "effects/Billboard.h"
#include "tests/support/effects/EffectFixture.h"

namespace VertexMgr_test {

namespace {

using effecttest::EffectTest;
using effecttest::Probe;

class VertexMgrTest : public EffectTest {
  protected:
    CBillboard* Add(int layer = 5, float x = 0) {
        SBillboardParam p(0.0f, D3DXVECTOR3(x, 0, 10), D3DXVECTOR2(1, 1), 0xFFFFFFFF,
                          D3DXVECTOR4(0, 0, 1, 1));
        return CVertexMgr::AddPrimitive(new CBillboard(10.0, &p, layer));
    }
    D3DTexture* Texture() {
        D3DTexture* t = nullptr;
        EXPECT_EQ(D3DTexture::CreateNew(4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), S_OK);
        textures.push_back(t);
        return t;
    }
    void TearDown() override {
        CEffect::ClearAll();
        for (D3DTexture* t : textures)
            t->Release();
        EffectTest::TearDown();
    }
    std::vector<std::string> Draws() { return CallsOf({"DrawIndexedPrimitiveUP"}); }
    std::vector<D3DTexture*> textures;
};

TEST_F(VertexMgrTest, ThreeHundredQuadsDrawAsTwoBatches) {
    for (int i = 0; i < 300; ++i)
        Add();
    CEffect::UpdateAll(0.1);
    device().ClearCalls();
    CEffect::DrawLayer(5, -1);
    EXPECT_EQ(Draws(), (std::vector<std::string>{"DrawIndexedPrimitiveUP(4, 0, 1024, 512, 101, 32)",
                                                 "DrawIndexedPrimitiveUP(4, 0, 176, 88, 101, 32)"}));
    // The manager's states: wrap addressing, no depth test, no lighting, identity world; all put back.
    EXPECT_TRUE(device().Called("SetSamplerState(0, 1, 1)"));
    EXPECT_TRUE(device().Called("SetSamplerState(0, 2, 1)"));
    EXPECT_TRUE(device().Called("SetRenderState(137, 0)"));
    EXPECT_EQ(CallsOf({"SetFVF"}), (std::vector<std::string>{"SetFVF(452)", "SetFVF(452)"}));
    EXPECT_EQ(device().Count("SetRenderState(7, 1)"), 2u) << "depth test of each batch";
    EXPECT_EQ(BatchedVertexCount(), 0u);
}

TEST_F(VertexMgrTest, ChangesOfTextureDepthOrFormatBreakTheBatch) {
    D3DTexture* a = Texture();
    D3DTexture* b = Texture();
    for (int i = 0; i < 4; ++i)
        Add()->texture.reset(i % 2 ? b : a);
    CBillboard* flat = Add();
    flat->texture.reset(b);
    flat->depthTest = 0;
    SBillboardParam p(0.0f, D3DXVECTOR3(0, 0, 10), D3DXVECTOR2(1, 1), 0xFFFFFFFF, D3DXVECTOR4(0, 0, 1, 1));
    CVertexMgr::AddPrimitive(new CPrimitive(&p, 5, false, nullptr, 0, 10.0))->texture.reset(b);
    auto* tri = new CTriangle(10.0, &p, 5);
    tri->texture.reset(b);
    CVertexMgr::AddPrimitive(tri);
    Add()->texture.reset(b); // a quad of the triangle's texture joins its batch
    CEffect::UpdateAll(0.1);
    device().ClearCalls();
    CEffect::DrawLayer(5, -1);
    EXPECT_EQ(
        Draws(),
        (std::vector<std::string>{
            "DrawIndexedPrimitiveUP(4, 0, 4, 2, 101, 32)", "DrawIndexedPrimitiveUP(4, 0, 4, 2, 101, 32)",
            "DrawIndexedPrimitiveUP(4, 0, 4, 2, 101, 32)", "DrawIndexedPrimitiveUP(4, 0, 4, 2, 101, 32)",
            "DrawIndexedPrimitiveUP(4, 0, 4, 2, 101, 32)", // depth test off
            "DrawIndexedPrimitiveUP(4, 0, 4, 2, 101, 28)", // world-space format
            "DrawIndexedPrimitiveUP(4, 0, 8, 4, 101, 32)", // triangle and quad together
        }));
    EXPECT_EQ(CallsOf({"SetFVF"}).at(5), "SetFVF(450)");
    EXPECT_TRUE(device().Called("SetRenderState(7, 0)"));
}

TEST_F(VertexMgrTest, ADelayRunsDownWhateverTheMaskAndTheFirstUpdateGetsZero) {
    CBillboard* b = Add();
    b->time = -0.05;
    CEffect::UpdateAll(0.1); // the manager's own first update: step 0
    EXPECT_EQ(b->time, -0.05);
    effectUpdateMask = kEffectMaskScenario; // group 1 frozen, the manager (group -1) runs
    CEffect::UpdateAll(0.1);
    EXPECT_NEAR(b->time, 0.05, 1e-12) << "the overshoot is kept";
    EXPECT_NE(b->flags & BILLBOARD_UPDATED, 0u);
    effectUpdateMask = kEffectMaskAll;
    b->speed = 2.0;
    CEffect::UpdateAll(0.1);
    EXPECT_NEAR(b->time, 0.25, 1e-12);
}

TEST_F(VertexMgrTest, ABillboardAddedDuringItsLayersDrawIsDrawnInThatPass) {
    std::vector<std::string> log;
    auto* maker = new Probe(&log, "maker", 5, 1, -1);
    Add(); // the manager comes after the maker in the table
    CEffect::UpdateAll(0.1);
    CBillboard* late = nullptr;
    maker->onDraw = [&] {
        if (!late)
            late = Add(5, 3);
    };
    device().ClearCalls();
    CEffect::DrawLayer(5, -1);
    ASSERT_NE(late, nullptr);
    EXPECT_NE(late->flags & BILLBOARD_UPDATED, 0u);
    EXPECT_EQ(Draws(), std::vector<std::string>{"DrawIndexedPrimitiveUP(4, 0, 8, 4, 101, 32)"});
}

TEST_F(VertexMgrTest, TheDrawMaskSelectsBillboards) {
    Add()->drawMask = 1;
    Add()->drawMask = kEffectMaskScenario;
    CEffect::UpdateAll(0.1);
    device().ClearCalls();
    CEffect::DrawLayer(5, kEffectMaskScenario);
    EXPECT_EQ(Draws(), std::vector<std::string>{"DrawIndexedPrimitiveUP(4, 0, 4, 2, 101, 32)"});
}

TEST_F(VertexMgrTest, FinishedBillboardsLeaveAndAnEmptyManagerIsDeleted) {
    CEffectTable& table = CEffectTable::Get();
    CBillboard* kept = Add(2);
    kept->duration = 0.15;
    kept->flags |= BILLBOARD_KEEP;
    CBillboard* plain = Add(2);
    plain->duration = 0.05;
    EXPECT_EQ(table.layerCounts[2], 1);
    CVertexMgr* manager = CVertexMgr::ForLayer(2);
    EXPECT_EQ(manager->slot, (int32_t)table.Count() - 1) << "layer-2 managers are appended";
    CEffect::UpdateAll(0.1); // first update, step 0
    CEffect::UpdateAll(0.1); // plain reaches its duration and is deleted
    EXPECT_EQ(manager->LiveCount(), 1u);
    EXPECT_EQ(manager->freeSlots, std::vector<int32_t>{1});
    CEffect::UpdateAll(0.1); // the kept one finishes: it leaves, the manager goes
    EXPECT_EQ(CVertexMgr::ForLayer(2), nullptr);
    EXPECT_EQ(table.layerCounts[2], 0);
    EXPECT_EQ(kept->flags & BILLBOARD_IN_MANAGER, 0u);
    EXPECT_NE(kept->flags & BILLBOARD_UPDATED, 0u);
    // The next billboard on the layer makes a new manager; the kept one can be added again.
    EXPECT_EQ(CVertexMgr::AddPrimitive(kept), kept);
    EXPECT_NE(CVertexMgr::ForLayer(2), nullptr);
    kept->flags &= ~BILLBOARD_KEEP;
}

TEST_F(VertexMgrTest, AddingChecksItsInput) {
    EXPECT_EQ(CVertexMgr::AddPrimitive(nullptr), nullptr);
    SBillboardParam p;
    CBillboard logicOnly(1.0, &p, 16);
    EXPECT_EQ(CVertexMgr::AddPrimitive(&logicOnly), nullptr) << "layer 16 has no manager";
    CBillboard* b = Add();
    const int32_t slot = b->slot;
    EXPECT_EQ(CVertexMgr::AddPrimitive(b), b);
    EXPECT_EQ(b->slot, slot);
    EXPECT_EQ(CVertexMgr::ForLayer(5)->LiveCount(), 1u);
}

} // namespace

} // namespace VertexMgr_test
