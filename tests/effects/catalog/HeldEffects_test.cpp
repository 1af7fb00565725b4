// The held effects: the trap circle's first second, the barrier's pre-aged rings, pausing by alpha and by a
// held time group, and the factory handing them to the caller.
#include "effects/catalog/HeldEffects.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <memory>

namespace HeldEffects_test {

namespace {

using namespace catalogtest;

TEST_F(CatalogTest, HeldEffectsComeBackUnregisteredAndNeverEnd) {
    for (int id : {711, 712, 713, 714}) {
        SCOPED_TRACE(id);
        std::unique_ptr<CEffect> held(CreateEffect(Request(id, 2)));
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->slot, -1) << "outside the table";
        for (int i = 0; i < 100; ++i) {
            held->time += 0.1;
            EXPECT_TRUE(held->Update(0.1));
        }
    }
}

TEST_F(CatalogTest, TrapCircleShowsItsFirstSecondAtOnce) {
    const D3DXVECTOR3 P(0, 0, 10);
    efEffect::CCircleTrap trap(&P, 2);
    EXPECT_DOUBLE_EQ(trap.time, 1.0);
    EXPECT_EQ(PiecesOf("circle_02").size(), 5u);
    EXPECT_EQ(PiecesOf("s_ring0").size(), 10u);
    EXPECT_EQ(PiecesOf("circle_04").size(), 1u);
    EXPECT_EQ(PiecesOf("ball_02").size(), 5u);
    EXPECT_DOUBLE_EQ(PiecesOf("s_ring0")[9]->time, 1.0 - 0.9) << "the later steps start younger";
}

TEST_F(CatalogTest, HeldEffectsPauseByAlphaOrHeldTimeGroup) {
    const D3DXVECTOR3 P(0, 0, 10);
    efEffect::CTwinkle twinkle(&P, 2);
    auto step = [&](double dt) {
        twinkle.time += dt;
        return twinkle.Update(dt);
    };
    step(0.5);
    const size_t made = PiecesOf("cross_00").size();
    EXPECT_EQ(made, 2u);
    twinkle.SetAlpha(0);
    EXPECT_TRUE(step(0.5));
    EXPECT_EQ(PiecesOf("cross_00").size(), made) << "alpha 0 pauses";
    twinkle.SetAlpha(255);
    const int32_t saved = effectUpdateMask;
    effectUpdateMask = 0;
    EXPECT_TRUE(step(0.5));
    effectUpdateMask = saved;
    EXPECT_EQ(PiecesOf("cross_00").size(), made) << "a held time group emits nothing";
    step(0.2);
    EXPECT_EQ(PiecesOf("cross_00").size(), made + 1);
}

TEST_F(CatalogTest, BarrierStartsFullyGrown) {
    std::unique_ptr<CEffect> barrier(CreateEffect(Request(713, 2)));
    ASSERT_NE(barrier, nullptr);
    EXPECT_EQ(PiecesOf("mag_deff").size(), 60u);
    Step(0);
    EXPECT_EQ(PiecesOf("mag_deff").size(), 6u) << "only rings younger than 1.6 s remain";
    auto* b = dynamic_cast<efEffect::CMagicBarrier*>(barrier.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->colour, 0xC8C85032u);
}

} // namespace

} // namespace HeldEffects_test
