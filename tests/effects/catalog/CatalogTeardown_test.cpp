// The teardown kit with stand-ins of catalog effects built from it: shared camera work ends with its last
// user, field fades start whatever deletes the owner, null members release nothing, and the table ends
// empty when the scene clear deletes effects that start fades.
#include "effects/Billboard.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectResources.h"
#include "effects/EffectView.h"
#include "effects/catalog/CatalogTeardown.h"
#include "tests/support/effects/EffectFixture.h"

#include <vector>

namespace CatalogTeardown_test {

namespace {

using namespace catalog_teardown;
using effecttest::EffectTest;

// Counts model releases; the models are never touched.
class CountingGraphics : public IEffectGraphics {
  public:
    void ReleaseModel(CModel* model) override { released.push_back(model); }
    std::vector<CModel*> released;
};

CModel* FakeModel(uintptr_t n) {
    return reinterpret_cast<CModel*>(n * 16);
}

struct FadeRequest {
    double fadeTime;
    float target;
    double delay;
};
std::vector<FadeRequest> g_fades;

// A field fade stand-in: a logic-layer effect that lives until the table deletes it.
class Fade : public CEffect {
  public:
    Fade() : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, 0.0, 1) {}
    bool Update(double) override { return true; }
};

CEffect* MakeFade(double fadeTime, float target, double delay) {
    g_fades.push_back({fadeTime, target, delay});
    return new Fade();
}

// Camera-work use; field fade; model reference.
class Iceberg : public CEffect {
  public:
    explicit Iceberg(CModel* m) : CEffect(5, kEffectGroupNormal, 1, 0.0, 1), model(m) {
        EffectCameraWork::Get().AddUser();
    }
    ~Iceberg() override {
        ReleaseCameraWorkUse(usesCamera);
        FadeFieldBack();
        ReleaseModel(model);
    }
    bool Update(double) override { return true; }
    bool usesCamera = true;
    CModel* model;
};
using Tempest = Iceberg;

// Owned primitive; field fade; resources.
class SpecialFire : public CEffect {
  public:
    explicit SpecialFire(CBillboard* p) : CEffect(5, kEffectGroupNormal, 1, 0.0, 1), primitive(p) {}
    ~SpecialFire() override {
        ReleasePrimitive(primitive);
        FadeFieldBack();
        ReleaseResources(resources);
    }
    bool Update(double) override { return true; }
    CBillboard* primitive;
    CEffectResources resources;
};

// Primitive list; text.
class SetTrap : public CEffect {
  public:
    SetTrap() : CEffect(5, kEffectGroupNormal, 1, 0.0, 1) {}
    ~SetTrap() override {
        ReleasePrimitives(primitives);
        ReleaseText(text);
    }
    bool Update(double) override { return true; }
    std::vector<CBillboard*> primitives;
    std::u16string text = u"sakura";
};

// A billboard that reports its deletion.
class Watched : public CBillboard {
  public:
    Watched(int* deleted) : CBillboard(1.0, &kParam, 5), deleted_(deleted) {}
    ~Watched() override { ++*deleted_; }
    static inline const SBillboardParam kParam{0.0f, D3DXVECTOR3(0, 0, 0), D3DXVECTOR2(1, 1), 0xFFFFFFFF,
                                               D3DXVECTOR4(0, 0, 1, 1)};

  private:
    int* deleted_;
};

class CatalogTeardownTest : public EffectTest {
  protected:
    void SetUp() override {
        EffectTest::SetUp();
        g_fades.clear();
        SetFieldFadeCreator(&MakeFade);
        SetEffectGraphics(&graphics);
    }
    void TearDown() override {
        EffectTest::TearDown();
        SetFieldFadeCreator(nullptr);
        SetEffectGraphics(nullptr);
    }
    static size_t LiveOnLayer(int layer) {
        size_t n = 0;
        for (CEffect* e : CEffectTable::Get().entries)
            if (e && e->layer == layer)
                ++n;
        return n;
    }
    CountingGraphics graphics;
};

TEST_F(CatalogTeardownTest, SharedCameraWorkEndsWithItsLastUser) {
    EffectCameraWork& work = EffectCameraWork::Get();
    auto* iceberg = new Iceberg(FakeModel(1));
    auto* tempest = new Tempest(FakeModel(2));
    work.keys.resize(3);
    work.keyTimes = {0, 1, 2};
    work.blend = 0.5;
    ASSERT_EQ(work.users, 2);
    delete iceberg;
    EXPECT_EQ(work.users, 1);
    EXPECT_EQ(work.keys.size(), 3u) << "the other user keeps the move running";
    delete tempest;
    EXPECT_EQ(work.users, 0);
    EXPECT_TRUE(work.keys.empty());
    EXPECT_TRUE(work.keyTimes.empty());
    EXPECT_EQ(work.blend, 0.0);
    EXPECT_EQ(graphics.released, (std::vector<CModel*>{FakeModel(1), FakeModel(2)}));
    EXPECT_EQ(g_fades.size(), 2u);
}

TEST_F(CatalogTeardownTest, SpecialFireStartsOneFieldFadeBackOnTheLogicLayer) {
    int deleted = 0;
    auto* fire = new SpecialFire(new Watched(&deleted));
    const size_t before = LiveOnLayer(kEffectLogicLayer);
    delete fire;
    EXPECT_EQ(deleted, 1);
    ASSERT_EQ(g_fades.size(), 1u);
    EXPECT_EQ(g_fades[0].fadeTime, 1.0);
    EXPECT_EQ(g_fades[0].target, 1.0f);
    EXPECT_EQ(g_fades[0].delay, 0.0);
    EXPECT_EQ(LiveOnLayer(kEffectLogicLayer), before + 1);
}

TEST_F(CatalogTeardownTest, NullMembersReleaseNothingAndStillFreeTheSlot) {
    CEffectTable& table = CEffectTable::Get();
    auto* fire = new SpecialFire(nullptr);
    auto* iceberg = new Iceberg(nullptr);
    iceberg->usesCamera = false;
    EffectCameraWork::Get().users = 0;
    const size_t live = table.LiveCount();
    const int32_t slot = fire->slot;
    delete fire;
    delete iceberg;
    EXPECT_TRUE(graphics.released.empty());
    EXPECT_EQ(EffectCameraWork::Get().users, 0);
    EXPECT_EQ(table.LiveCount(), live - 2 + g_fades.size());
    CEffect* inSlot = table.At((size_t)slot);
    EXPECT_TRUE(inSlot == nullptr || dynamic_cast<Fade*>(inSlot) != nullptr) << "freed, or reused by a fade";

    int deleted = 0;
    auto* trap = new SetTrap();
    trap->primitives = {new Watched(&deleted), nullptr, new Watched(&deleted)};
    delete trap;
    EXPECT_EQ(deleted, 2);
}

TEST_F(CatalogTeardownTest, SceneClearDeletesEffectsThatStartFadesAndLeavesAnEmptyTable) {
    int deleted = 0;
    for (int i = 0; i < 5; ++i) {
        new Iceberg(FakeModel(i + 1));
        new SpecialFire(new Watched(&deleted));
    }
    CEffect::ClearAll();
    EXPECT_EQ(CEffectTable::Get().Count(), 0u);
    EXPECT_EQ(CEffectTable::Get().LiveCount(), 0u);
    EXPECT_EQ(deleted, 5);
    EXPECT_EQ(g_fades.size(), 10u) << "the fades start during the clear too";
    EXPECT_EQ(graphics.released.size(), 5u);
    EXPECT_EQ(EffectCameraWork::Get().users, 0);
}

} // namespace

} // namespace CatalogTeardown_test
