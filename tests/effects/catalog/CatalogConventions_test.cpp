// The conventions catalog effects share: interval emission across frames, held time groups, start delays,
// billboards that outlive their effect, the random draws in their order, texture preloading, the argument
// reader of the catalog rows and the operation table.
#include "effects/catalog/CatalogConventions.h"
#include "effects/catalog/CatalogEffects.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cmath>

namespace CatalogConventions_test {

namespace {

using namespace catalogtest;
using namespace catalogkit;

// A logic-only effect built the standard way that emits one glow every `interval` seconds while it lives.
class Emitter : public CEffect {
  public:
    Emitter(double interval, double life, double start)
        : CEffect(kEffectLogicLayer, kEffectGroupNormal, 1, start, 1), interval_(interval), life_(life) {}
    bool Update(double dt) override {
        dts.push_back(dt);
        const int64_t n = Emissions(time, dt, interval_);
        for (int64_t i = 0; i < n; ++i) {
            SBillboardParam p = Param(D3DXVECTOR3(0, 0, 10), 1, 1, 0xFFFFFFFF);
            if (Add(new CBillboard(5.0, &p, 5), u"ball_02"))
                ++emitted;
        }
        return time < life_;
    }
    std::vector<double> dts;
    int emitted = 0;

  private:
    double interval_, life_;
};

TEST(CatalogEmission, CountsTheWholeIntervalsOfAFrame) {
    const struct {
        double time, dt, interval;
        int64_t emits;
    } cases[] = {
        {0.75, 0.75, 0.25, 3}, // one long frame emits every interval it spans
        {0.15, 0.15, 0.05, 2}, // 0.15 / 0.05 is 2.9999999999999996
        {0.75, 0.75, 0.0, 0},  // interval 0 emits nothing
        {0.30, 0.10, 0.25, 1}, // the frame that crosses 0.25
        {0.20, 0.05, 0.25, 0}, // a frame inside one interval
        {0.0, 0.0, 0.25, 0},   // the first update (dt 0)
    };
    for (const auto& c : cases)
        EXPECT_EQ(Emissions(c.time, c.dt, c.interval), c.emits) << c.time << " " << c.dt << " " << c.interval;
}

TEST_F(CatalogTest, EmissionIsTheSameWhateverTheFrameRate) {
    // One second of 1/16 s emissions in frames of 1/8 s (two per frame) and of 1/32 s (every other frame).
    auto run = [](double dt, int frames) {
        auto* e = new Emitter(0.0625, 100, 0);
        CEffect::UpdateOne(e);
        effectTimeStep = dt;
        for (int i = 0; i < frames; ++i)
            CEffect::UpdateOne(e);
        effectTimeStep = 0;
        return e->emitted;
    };
    EXPECT_EQ(run(0.125, 8), 16);
    EXPECT_EQ(run(0.03125, 32), 16);
}

TEST_F(CatalogTest, HeldGroupNeitherAdvancesNorEmitsAndResumes) {
    auto* e = new Emitter(0.125, 10, 0);
    Step(0);
    Step(0.0625, 4); // 0.25 s
    EXPECT_EQ(e->emitted, 2);
    effectUpdateMask = kEffectMaskAll & ~kEffectGroupNormal;
    Step(0.0625, 10);
    EXPECT_EQ(e->emitted, 2);
    EXPECT_EQ(e->time, 0.25);
    effectUpdateMask = kEffectMaskAll;
    Step(0.0625, 2);
    EXPECT_EQ(e->emitted, 3);
    EXPECT_EQ(e->time, 0.375);
}

TEST_F(CatalogTest, StartDelayShowsNothingThenTheFirstUpdateSeesNoStep) {
    auto* e = new Emitter(0.0625, 10, -0.375);
    Step(0);
    Step(0.125, 2);
    EXPECT_TRUE(e->dts.empty());
    EXPECT_TRUE(Pieces().empty());
    Step(0.125); // the clock reaches 0 here
    ASSERT_EQ(e->dts.size(), 1u);
    EXPECT_EQ(e->dts[0], 0.0);
    Step(0.125);
    EXPECT_EQ(e->emitted, 2);
}

TEST_F(CatalogTest, BillboardsOfADeletedEffectRunOn) {
    auto* e = new Emitter(0.125, 10, 0);
    Step(0);
    Step(0.125, 3);
    const size_t pieces = Pieces().size();
    ASSERT_EQ(pieces, 3u);
    delete e;
    Step(0.125, 10);
    EXPECT_EQ(Pieces().size(), pieces);
    Step(1.0, 5); // past their five seconds
    EXPECT_TRUE(Pieces().empty());
}

TEST_F(CatalogTest, DrawsComeFromTheProgramWideGeneratorInOrder) {
    SeedDraws(7);
    const quillon::Xorshift::global_state_t start = quillon::Xorshift::global_state;
    const float r = R(), rp = RPrime();
    const uint32_t raw = Raw();
    quillon::Xorshift::global_state = start;
    const uint32_t a = quillon::Xorshift::global_rand(), b = quillon::Xorshift::global_rand(),
                   c = quillon::Xorshift::global_rand();
    EXPECT_EQ(r, (float)a / 4294967296.0f);
    EXPECT_EQ(rp, 0.99999994f * ((float)b / 4294967296.0f));
    EXPECT_EQ(raw, c);
    // A direction draws its yaw, then its pitch, and is a unit vector.
    quillon::Xorshift::global_state = start;
    const float yaw = kEffectTwoPi * RPrime(), pitch = kEffectTwoPi * RPrime();
    quillon::Xorshift::global_state = start;
    const D3DXVECTOR3 d = RandomDirection();
    EXPECT_TRUE(Near(
        d, D3DXVECTOR3(std::cos(yaw) * std::cos(pitch), std::sin(pitch), std::sin(yaw) * std::cos(pitch))));
}

TEST(CatalogWords, ReadAsFloatsAndTruncated) {
    const struct {
        float value;
        int32_t expected;
    } cases[] = {{6.9f, 6},
                 {-1.5f, -1},
                 {0.5f, 0},
                 {NAN, 0},
                 {INFINITY, 0},
                 {3e9f, 2147483647},
                 {-3e9f, -2147483647 - 1}};
    for (const auto& c : cases) {
        SEffectRequest q;
        q.SetValue(c.value);
        EXPECT_EQ(WordAsInt(q.value), c.expected) << c.value;
    }
    EXPECT_EQ(TruncToCount(NAN, 10), 0u);
    EXPECT_EQ(TruncToCount(-3, 10), 0u);
    EXPECT_EQ(TruncToCount(7.9, 10), 7u);
    EXPECT_EQ(TruncToCount(1e30, 10), 10u);
    EXPECT_FLOAT_EQ(HitAngleRadians(-90, -1), 1.5707963f) << "-90 + 360 = 270, mirrored to 90";
    EXPECT_FLOAT_EQ(HitAngleRadians(45, 1), 0.78539819f);
}

TEST(CatalogCallReader, TakesEachArgumentOfTheKindAskedForElseTheFallback) {
    SEffectRequest q;
    q.position = D3DXVECTOR3(1, 2, 3);
    q.target = D3DXVECTOR3(4, 5, 6);
    q.scale.x = 2;
    const CatalogArg args[] = {CatalogArg::Target(), CatalogArg::Float(1.5f), CatalogArg::Int(8),
                               CatalogArg::Double(0.25), CatalogArg::Name("circle_11")};
    CatalogCall call(q, args);
    EXPECT_TRUE(Near(call.Point(), q.target));
    EXPECT_EQ(call.Colour(0xAABBCCDD), 0xAABBCCDDu) << "a float is not a colour";
    EXPECT_EQ(call.Float(9), 1.5f);
    EXPECT_EQ(call.Int(1), 8);
    EXPECT_EQ(call.Float(3), 3.0f) << "a double is not a float";
    EXPECT_EQ(call.Double(9), 0.25);
    EXPECT_FALSE(call.AllRead());
    EXPECT_EQ(call.WideName("x"), u"circle_11");
    EXPECT_TRUE(call.AllRead());
    EXPECT_TRUE(Near(call.Point(), q.position)) << "past the end: the request's position";
    EXPECT_EQ(call.Scale(), 2.0f);
}

TEST_F(CatalogTest, EachOperationComesFromOneGroup) {
    EXPECT_EQ(TheEffectCatalog().DuplicateCount(), 0u);
    for (CatalogOp op : {CatalogOp::SpawnSpreadBillboardSqrt, CatalogOp::SpawnHitBurst,
                         CatalogOp::SpawnEffect285, CatalogOp::SpawnEffect295d, CatalogOp::SpawnStandardHit,
                         CatalogOp::SpawnEffect154, CatalogOp::SpawnEffect591})
        EXPECT_TRUE(TheEffectCatalog().Has(op)) << CatalogOpName(op);
}

TEST_F(CatalogTest, AnOperationNoGroupSuppliesMakesNothing) {
    // The first class operation no group supplies yet (the groups fill the table as effects are built).
    CatalogOp missing = CatalogOp::Count;
    for (size_t i = 0; i < (size_t)CatalogOp::Count && missing == CatalogOp::Count; ++i)
        if (CatalogOpIsClass((CatalogOp)i) && !TheEffectCatalog().Has((CatalogOp)i))
            missing = (CatalogOp)i;
    if (missing == CatalogOp::Count)
        GTEST_SKIP() << "every class operation is supplied";
    const size_t before = LiveEffects();
    EXPECT_EQ(TheEffectCatalog().Call(missing, Request(419), {}), nullptr) << CatalogOpName(missing);
    EXPECT_EQ(LiveEffects(), before);
}

} // namespace

} // namespace CatalogConventions_test
