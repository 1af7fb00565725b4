// Ease curves, track functions and the effect random draws, checked against values worked out by hand.
#include "effects/EaseCurves.h"
#include "effects/EffectRandom.h"
#include "qlib/Xorshift.h"

#include <gtest/gtest.h>

#include <cmath>

namespace EaseCurves_test {

namespace {

struct EaseCase {
    const char* name;
    EaseFunc f;
    double x;
    float expected;
};

TEST(EaseCurves, CurvesGiveTheirValues) {
    const EaseCase cases[] = {
        {"linear", EaseLinear, 0.3, 0.3f},       {"sin quarter", EaseSinQuarter, 1.0, 1.0f},
        {"sin half", EaseSinHalf, 0.5, 1.0f},    {"abs sin", EaseAbsSin, 1.5, 1.0f},
        {"abs sin 2", EaseAbsSin2, 0.75, 1.0f},  {"abs sin 4", EaseAbsSin4, 0.125, 1.0f},
        {"sqrt", EaseSqrt, 0.25, 0.5f},          {"root 4", EaseRoot4, 0.0625, 0.5f},
        {"root 8", EaseRoot8, 1.0 / 256, 0.5f},  {"root 16 of 0", EaseRoot16, 0.0, 0.0f},
        {"root 16 of 1", EaseRoot16, 1.0, 1.0f}, {"square", EaseSquare, 0.5, 0.25f},
        {"cube", EaseCube, 0.5, 0.125f},
    };
    for (const EaseCase& c : cases)
        EXPECT_NEAR(c.f(c.x), c.expected, 1e-6f) << c.name;
}

TEST(EaseCurves, FlickerTakesOneDrawAndDropsOddOnes) {
    auto& g = quillon::Xorshift::global_state;
    const auto saved = g;
    g = {1, 2, 3, 4};
    auto copy = g;
    uint32_t t = copy.x ^ (copy.x << 11);
    const uint32_t w = copy.w ^ (copy.w >> 19) ^ t ^ (t >> 8);
    EXPECT_EQ(EaseFlicker(0.7), (w & 1) ? 0.0f : 0.7f);
    EXPECT_EQ(g.w, w);
    g = saved;
}

TEST(TrackFunctions, FadeEnvelopeRisesHoldsAndFalls) {
    const TrackEase linear{EaseLinear, 0};
    const float initial = 0.8f, a = 0.2f, b = 0.7f;
    const struct {
        double u;
        float alpha;
    } points[] = {{0.0, 0.0f}, {0.1, 0.4f}, {0.2, 0.8f}, {0.5, 0.8f}, {0.7, 0.8f}, {0.85, 0.4f}, {1.0, 0.0f}};
    for (const auto& p : points) {
        float out = -1;
        TrackFadeEnvelope(&out, &initial, p.u * 2.0, 2.0, &linear, &a, &b);
        EXPECT_NEAR(out, p.alpha, 1e-5f) << "u = " << p.u;
    }
}

TEST(TrackFunctions, VectorTracksFollowTheirFormulas) {
    const TrackEase linear{EaseLinear, 0};
    const D3DXVECTOR3 origin(0, 0, 0), a(10, 20, 30), b(2, 4, 6);
    D3DXVECTOR3 out;
    // Lerp at 1/4.
    TrackLerpVec3(&out, &origin, 1, 4, &linear, &a, &b);
    EXPECT_EQ(out, D3DXVECTOR3(2.5f, 5, 7.5f));
    // Ballistic and rate use absolute time and keep going past the duration.
    TrackBallistic(&out, &origin, 2, 1, &linear, &a, &b);
    EXPECT_EQ(out, D3DXVECTOR3(24, 48, 72)); // a*2 + b*0.5*4
    TrackRateVec3(&out, &origin, 3, 1, &linear, &a, &b);
    EXPECT_EQ(out, D3DXVECTOR3(30, 60, 90));
    // Curve: at q = 1/2, initial + (A + B)/2 - B/4.
    TrackCurveVec3(&out, &origin, 1, 2, &linear, &a, &b);
    EXPECT_EQ(out, D3DXVECTOR3(5.5f, 11, 16.5f));
    // Hop: halfway the full height of A.y over a halfway x and z.
    TrackHop(&out, &origin, 0.5, 1, nullptr, &a, &b);
    EXPECT_NEAR(out.x, 5, 1e-5f);
    EXPECT_NEAR(out.y, 20, 1e-4f);
    // Double hop: the first hop ends at 70 % of the way on the ground.
    TrackDoubleHop(&out, &origin, 0.5, 1, &linear, &a, &b);
    EXPECT_NEAR(out.x, 7, 1e-5f);
    EXPECT_NEAR(out.y, 0, 1e-4f);
    TrackDoubleHop(&out, &origin, 0.75, 1, &linear, &a, &b);
    EXPECT_NEAR(out.x, 8.5f, 1e-5f);
    EXPECT_NEAR(out.y, 10, 1e-4f); // half height at the top of the second hop
    // Orbit: yaw 0, pitch 0, radius 5 to yaw pi/2, pitch 0, radius 5; halfway yaw pi/4.
    const D3DXVECTOR3 centre(1, 1, 1), start(0, 0, 5), end(kEffectHalfPi, 0, 5);
    TrackOrbit(&out, &centre, 0.5, 1, &linear, &start, &end);
    EXPECT_NEAR(out.x, 1 + 5 * std::cos(kEffectHalfPi / 2), 1e-5f);
    EXPECT_NEAR(out.z, 1 + 5 * std::sin(kEffectHalfPi / 2), 1e-5f);
    EXPECT_NEAR(out.y, 1, 1e-6f);
}

TEST(TrackFunctions, ArcToGroundEndsWhenTheLobReachesTheGround) {
    const D3DXVECTOR3 start(0, 1, 0), end(8, -1, 0), apexOffset(0, 4, 0);
    D3DXVECTOR3 out;
    // Apex at the midpoint raised by 4: (4, 4, 0) halfway.
    EXPECT_TRUE(TrackArcToGround(&out, &start, 0.5, 1, nullptr, &end, &apexOffset));
    EXPECT_NEAR(out.x, 4, 1e-5f);
    EXPECT_NEAR(out.y, 4, 1e-5f);
    EXPECT_TRUE(TrackArcToGround(&out, &start, 0.0, 1, nullptr, &end, &apexOffset));
    EXPECT_EQ(out, start);
    // The lob ends at y = -1: false once y is 0 or below, whatever the time.
    EXPECT_FALSE(TrackArcToGround(&out, &start, 1.0, 1, nullptr, &end, &apexOffset));
    EXPECT_LE(out.y, 0.0f);
    bool landed = false;
    for (double t = 0.5; t <= 1.0 && !landed; t += 0.01) {
        landed = !TrackArcToGround(&out, &start, t, 1, nullptr, &end, &apexOffset);
        if (landed)
            EXPECT_LE(out.y, 0.0f);
        else
            EXPECT_GT(out.y, 0.0f);
    }
    EXPECT_TRUE(landed);
}

TEST(TrackFunctions, PopSizeAndSwingsAndLeaps) {
    const D3DXVECTOR2 zero(0, 0), target(10, 20);
    D3DXVECTOR2 out;
    TrackPopSize(&out, &zero, 0.15, 1, nullptr, &target, &zero);
    EXPECT_NEAR(out.y, 10, 1e-4f); // k = 0.5
    TrackPopSize(&out, &zero, 0.6, 1, nullptr, &target, &zero);
    EXPECT_NEAR(out.y, 20, 1e-4f);
    EXPECT_NEAR(out.x, 10 * (1 - std::fabs(std::sin(kEffectFourPi))), 1e-3f);
    // Swing from angle pi/2: A at once; after 0.6 the three-phase swing rests at the initial value.
    const D3DXVECTOR2 angles(kEffectHalfPi, 0);
    TrackSwingThreePhase(&out, &zero, 0.1, 1, nullptr, &target, &angles);
    EXPECT_NEAR(out.x, 10, 1e-4f);
    TrackSwingThreePhase(&out, &zero, 0.7, 1, nullptr, &target, &angles);
    EXPECT_EQ(out, zero);
    TrackSwingTwoPhase(&out, &zero, 0.7, 1, nullptr, &target, &angles);
    EXPECT_NEAR(out.y, 20, 1e-4f);
    // Leap: at the end of its first phase it stands on A, with the wobble of its phase word.
    const D3DXVECTOR3 o(0, 0, 0), a(1, 2, 3), b(4, 5, 6);
    const TrackEase phase{nullptr, 50};
    D3DXVECTOR3 p;
    TrackLeapThreePhase(&p, &o, 0.9, 1, &phase, &a, &b);
    EXPECT_NEAR(p.x, 4 + 0.3 * std::sin((0.5 + 0.6) * 4), 1e-5);
    EXPECT_EQ(p.y, 5);
    TrackLeapTwoPhase(&p, &o, 0.25, 1, &phase, &a, &b);
    EXPECT_NEAR(p.x, 1 + 0.3 * std::sin((0.5 + 0.25) * 4), 1e-5);
}

TEST(TrackFunctions, FloatRecordsAndRectangles) {
    FloatTrack spin;
    spin.func = &TrackRateFloat;
    spin.ease = {EaseLinear, 0};
    spin.a = 2;
    float out = 0, initial = 1;
    EXPECT_TRUE(InvokeFloatTrack(&spin, &out, &initial, 3, 1));
    EXPECT_EQ(out, 7);
    const D3DXVECTOR4 rect(0, 0, 1, 1), scroll(0.5f, 0, 0.5f, 0);
    D3DXVECTOR4 r;
    TrackRateRect(&r, &rect, 2, 1, nullptr, &scroll, &scroll);
    EXPECT_EQ(r, D3DXVECTOR4(1, 0, 2, 1));
    STrack<float> none;
    EXPECT_TRUE(none.IsNone());
    out = 5;
    EXPECT_TRUE(none.Run(&out, &initial, 0, 1));
    EXPECT_EQ(out, 5);
}

// ---- Random draws ----

class EffectRandomTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved = quillon::Xorshift::global_state;
        quillon::Xorshift::global_state = {123456789u, 362436069u, 521288629u, 88675123u};
    }
    void TearDown() override { quillon::Xorshift::global_state = saved; }
    quillon::Xorshift::global_state_t saved{};
};

TEST_F(EffectRandomTest, DrawsFollowTheXorshiftReferenceSequence) {
    // The published xorshift128 sequence from Marsaglia's seed.
    const uint32_t reference[3] = {3701687786u, 458299110u, 2500872618u};
    const float f = quillon::fx_random_real(kFxUnitFloat);
    EXPECT_EQ(f, 0.99999994f * ((float)reference[0] / 4294967296.0f));
    const double d = EffectRandom();
    EXPECT_DOUBLE_EQ(d, (reference[1] + reference[2] * 4294967296.0) / 18446744073709551616.0);
}

TEST_F(EffectRandomTest, BetweenSwapsBoundsAndEqualBoundsDrawNothing) {
    const auto before = quillon::Xorshift::global_state;
    EXPECT_EQ(EffectRandomBetween(3.0, 3.0), 3.0);
    EXPECT_EQ(quillon::Xorshift::global_state.w, before.w);
    for (int i = 0; i < 100; ++i) {
        const double v = EffectRandomBetween(2.0, 1.0);
        EXPECT_GE(v, 1.0);
        EXPECT_LE(v, 2.0);
    }
}

TEST_F(EffectRandomTest, TheFloatDrawReachesItsUpperBoundWhenTheWordRoundsUp) {
    quillon::Xorshift::global_state = {0, 0, 0, 0};
    // A state whose next output is 0xFFFFFFFF: w' = w ^ (w >> 19) ^ t ^ (t >> 8) with x = 0 gives t = 0.
    uint32_t w = 0xFFFFFFFFu;
    for (int i = 0; i < 64; ++i)
        w = 0xFFFFFFFFu ^ (w >> 19); // fixed point of w ^ (w >> 19) = 0xFFFFFFFF
    quillon::Xorshift::global_state.w = w;
    EXPECT_EQ(quillon::fx_random_real(kFxUnitFloat), 0.99999994f);
}

TEST_F(EffectRandomTest, DirectionsAreUnitVectors) {
    for (int i = 0; i < 50; ++i) {
        D3DXVECTOR3 d;
        EffectRandomDirection(&d);
        EXPECT_NEAR(D3DXVec3Length(&d), 1.0f, 1e-5f);
        EffectRandomFlatDirection(&d);
        EXPECT_EQ(d.y, 0.0f);
        EXPECT_NEAR(D3DXVec3Length(&d), 1.0f, 1e-5f);
    }
}

} // namespace

} // namespace EaseCurves_test
