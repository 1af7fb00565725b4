// The lightning bolt: its beam and head in the first update, the head's travel and fade on arrival, the
// sparks' rate and fall, the colour kinds; the strike through the factory with broken travel words, and the
// storm's timetable of glows, bolts and explosions.
#include "effects/Beam.h"
#include "effects/catalog/CatalogTracks.h"
#include "effects/catalog/Explosion.h"
#include "effects/catalog/LightningBolt.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cmath>
#include <limits>

namespace LightningBolt_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 A(0, 0, 0), B(30, 0, 0);

CBillboard* HeadOf(const CEffectBeam* beam) {
    return beam && !beam->primitives.empty() ? beam->primitives.front() : nullptr;
}

TEST_F(CatalogTest, BoltMakesItsBeamAndHeadFirstAndEndsInItsArrivalFrame) {
    EffectRef<efEffect::CByako> bolt(new efEffect::CByako(&A, &B, 1.0f, 1, 0.3, 0.3, 0));
    Step(0);
    ASSERT_TRUE(bolt);
    ASSERT_EQ(Live<CEffectBeam>().size(), 1u);
    EffectRef<CEffectBeam> beam(Live<CEffectBeam>()[0]);
    EXPECT_EQ(beam->color, 0xC8B42828u);
    EXPECT_FLOAT_EQ(beam->width, 1.6f * 0.7f);
    EXPECT_DOUBLE_EQ(beam->pointLife, 0.3);
    EXPECT_FLOAT_EQ(beam->uRight, 0.25f);
    EXPECT_FALSE(beam->fadeAlpha);
    EXPECT_FALSE(beam->depthTest);
    EXPECT_EQ(beam->PointCount(), 2) << "the first point and the update's";
    EXPECT_TRUE(Near(beam->points[1], A));
    const CBillboard* head = HeadOf(beam.get());
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->initial.uv, D3DXVECTOR4(0, 0.5f, 0.5f, 1));
    EXPECT_FLOAT_EQ(head->initial.size.x, 6 * 0.7f);
    EXPECT_EQ(head->initial.color, 0x78FF3C28u);
    EXPECT_EQ(head->depthTest, 0);
    EXPECT_GT(head->duration, 1e30);
    EXPECT_TRUE(PiecesOf("ball_02").empty()) << "no spark in the first update";

    Step(0.1);
    EXPECT_TRUE(Near(bolt->head, D3DXVECTOR3(10, 0, 0)));
    Step(0.1);
    ASSERT_TRUE(bolt);
    Step(0.1);
    EXPECT_FALSE(bolt) << "arrives in the third frame";
    ASSERT_TRUE(beam);
    EXPECT_TRUE(Near(beam->points[beam->lastIndex], B));
    head = HeadOf(beam.get());
    ASSERT_NE(head, nullptr);
    EXPECT_NEAR(head->duration, 0.6, 1e-9);
    EXPECT_FLOAT_EQ(head->alphaTrack.a, 0);
    EXPECT_NEAR(head->alphaTrack.b, 0.5, 1e-6) << "full alpha up to now, then a fade over 0.3 s";
    Step(0.1, 2);
    EXPECT_TRUE(beam) << "the beam outlives the bolt";
    Step(0.1, 5);
    EXPECT_FALSE(beam) << "its points and head have aged out";
}

TEST_F(CatalogTest, BoltShedsFortyFiveFallingSparksASecondAtItsHead) {
    EffectRef<efEffect::CByako> bolt(new efEffect::CByako(&A, &B, 2.0f, 4, 10.0, 0.3, 0));
    Step(0);
    EXPECT_EQ(PieceWatch::Offered(), 0);
    Step(0.1);
    const std::vector<CBillboard*> sparks = PiecesOf("ball_02");
    EXPECT_TRUE(sparks.size() == 4 || sparks.size() == 5) << sparks.size();
    for (const CBillboard* s : sparks) {
        const D3DXVECTOR3 off = s->initial.position - bolt->head;
        EXPECT_LE(std::hypot(off.x, off.z), 3 * 2.0f + 1e-4f);
        EXPECT_FLOAT_EQ(off.y, 0);
        EXPECT_EQ(s->initial.color & 0xFFFFFFu, 0x8C8C50u);
        EXPECT_GE(s->initial.color >> 24, 100u);
        EXPECT_LE(s->initial.color >> 24, 159u);
        EXPECT_GE(s->duration, 0.4);
        EXPECT_LT(s->duration, 0.6);
        const float drop = s->initial.position.y - s->positionTrack.a.y;
        EXPECT_GE(drop, 8 * 2.0f - 1e-4f);
        EXPECT_LE(drop, 12 * 2.0f + 1e-4f);
        EXPECT_EQ(s->positionTrack.ease.curve, &EaseSquare);
    }
    int before = PieceWatch::Offered();
    for (int frame = 1; frame < 10; ++frame) {
        Step(0.1);
        const int made = PieceWatch::Offered() - before;
        EXPECT_TRUE(made == 4 || made == 5) << made;
        before = PieceWatch::Offered();
    }
    EXPECT_NEAR(before, 45, 1) << "a second of ten frames (the summed time may fall just short)";
}

TEST_F(CatalogTest, BoltColourKindsFallBackToGreen) {
    const struct {
        int32_t kind;
        D3DCOLOR beam, head, spark;
    } cases[] = {
        {1, 0xC8B42828, 0x78FF3C28, 0xA0B45050}, {4, 0xC88C8C28, 0x78C8C828, 0xA08C8C50},
        {5, 0xC87828B4, 0x78B43CFF, 0xA07850B4}, {7, 0xC82828C8, 0x783C3CFF, 0xA05050C8},
        {2, 0xC828A028, 0x7828DC28, 0xA050A050}, {3, 0xC828A028, 0x7828DC28, 0xA050A050},
        {6, 0xC828A028, 0x7828DC28, 0xA050A050}, {0, 0xC828A028, 0x7828DC28, 0xA050A050},
    };
    for (const auto& c : cases) {
        const LightningBoltColours got = LightningBoltKindColours(c.kind);
        EXPECT_EQ(got.beam, c.beam) << c.kind;
        EXPECT_EQ(got.head, c.head) << c.kind;
        EXPECT_EQ(got.spark, c.spark) << c.kind;
    }
}

TEST_F(CatalogTest, StrikeWithABrokenTravelWordArrivesAtOnce) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (float travel : {-1.0f, nan, inf, -inf, 0.0f}) {
        effecttest::SoundRecorder sounds;
        SEffectRequest q = Request(400, 2);
        q.target = B;
        q.variant = 7;
        q.SetValue(travel);
        EXPECT_EQ(CreateEffect(q), nullptr);
        const std::vector<efEffect::CByako*> bolts = Live<efEffect::CByako>();
        ASSERT_EQ(bolts.size(), 2u) << travel;
        EXPECT_EQ(bolts[0]->travel, 0.0) << travel;
        EXPECT_EQ(bolts[0]->kind, 7);
        EXPECT_EQ(sounds.Heard(), "ef044 ef082 ef933") << travel;
        Step(0);
        EXPECT_TRUE(Live<efEffect::CByako>().empty()) << "ended in its first update; " << travel;
        ASSERT_EQ(Live<CEffectBeam>().size(), 2u);
        EXPECT_TRUE(Near(Live<CEffectBeam>()[0]->points[1], B));
        CEffect::ClearAll();
    }
}

TEST_F(CatalogTest, StrikeBoltsTravelTheRequestsTimeAndTheBurstWaitsForThem) {
    SEffectRequest q = Request(400, 2);
    q.target = B;
    q.variant = 1;
    q.SetValue(0.3f);
    CreateEffect(q);
    const std::vector<efEffect::CByako*> bolts = Live<efEffect::CByako>();
    ASSERT_EQ(bolts.size(), 2u);
    for (const efEffect::CByako* b : bolts) {
        EXPECT_NEAR(b->travel, 0.3, 1e-7);
        EXPECT_DOUBLE_EQ(b->fade, 0.3);
        EXPECT_FLOAT_EQ(b->size, 1.2f);
        EXPECT_TRUE(Near(b->start, q.position));
        EXPECT_TRUE(Near(b->end, B));
    }
    // Everything at the target waits for the bolts (the burst's pieces start 0.3 s late).
    size_t late = 0;
    for (const CBillboard* b : Pieces())
        if (Near(b->initial.position, B, 30) && std::fabs(b->time + 0.3) < 1e-6)
            ++late;
    EXPECT_GT(late, 0u);
}

TEST_F(CatalogTest, StormRainsThirtyStrikesAroundItsCentre) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(429, 1.5f);
    EXPECT_EQ(CreateEffect(q), nullptr);
    const std::vector<CBillboard*> glows = PiecesOf("ball_05");
    ASSERT_EQ(glows.size(), 30u);
    const std::vector<efEffect::CByako*> bolts = Live<efEffect::CByako>();
    ASSERT_EQ(bolts.size(), 60u);
    const std::vector<efEffect::CExplosion*> blasts = Live<efEffect::CExplosion>();
    ASSERT_EQ(blasts.size(), 30u);
    int loud = 0;
    for (int i = 0; i < 30; ++i) {
        const double d = 0.075 * i;
        const CBillboard* glow = glows[i];
        const D3DXVECTOR3 P = glow->initial.position;
        EXPECT_LE(std::hypot(P.x - q.position.x, P.z - q.position.z), 20.0f + 1e-4f);
        EXPECT_NEAR(glow->time, -d, 1e-12);
        EXPECT_DOUBLE_EQ(glow->duration, 2.0);
        EXPECT_EQ(glow->sizeTrack.func, &TrackLerpVec2Hold);
        EXPECT_EQ(glow->sizeTrack.a, D3DXVECTOR2(10.5f, 10.5f));
        EXPECT_FLOAT_EQ(glow->sizeTrack.b.x, 0.5f);
        for (int j = 0; j < 2; ++j) {
            const efEffect::CByako* b = bolts[2 * i + j];
            EXPECT_TRUE(Near(b->start, P + D3DXVECTOR3(5, 20, 0)));
            EXPECT_TRUE(Near(b->end, P));
            EXPECT_NEAR(b->time, -(d + 1.0), 1e-12);
            EXPECT_DOUBLE_EQ(b->travel, 0.1);
            EXPECT_FLOAT_EQ(b->size, 3.0f);
            EXPECT_EQ(b->kind, 1);
        }
        EXPECT_TRUE(Near(blasts[i]->position, P));
        EXPECT_NEAR(blasts[i]->time, -(d + 1.1), 1e-12);
        EXPECT_FLOAT_EQ(blasts[i]->size, 12.0f);
        EXPECT_EQ(blasts[i]->sound, i % 3 == 0);
        loud += blasts[i]->sound;
    }
    EXPECT_EQ(loud, 10);
    const std::string heard = sounds.Heard();
    EXPECT_EQ(heard.rfind("ef077 ef147 ef148 ef104 ", 0), 0u) << heard;
    EXPECT_NE(heard.find("ef077+0.9 ef147+0.9 ef148+0.9"), std::string::npos) << heard;
    EXPECT_NE(heard.find("ef044+2.35 ef082+2.35 ef933+2.35"), std::string::npos) << heard;
}

TEST_F(CatalogTest, LerpVec2HoldReachesItsTargetPartWayAndHolds) {
    const D3DXVECTOR2 from(2, 4), to(10, 20), extra(0.5f, 0);
    TrackEase linear;
    linear.curve = &EaseLinear;
    const struct {
        double t;
        D3DXVECTOR2 want;
    } cases[] = {{0, from}, {0.5, D3DXVECTOR2(6, 12)}, {1.0, to}, {1.7, to}, {2.0, to}};
    for (const auto& c : cases) {
        D3DXVECTOR2 out;
        EXPECT_TRUE(TrackLerpVec2Hold(&out, &from, c.t, 2.0, &linear, &to, &extra));
        EXPECT_NEAR(out.x, c.want.x, 1e-5) << c.t;
        EXPECT_NEAR(out.y, c.want.y, 1e-5) << c.t;
    }
}

} // namespace

} // namespace LightningBolt_test
