// The pop-up numbers and words, the trap marker, the talismans, the capture effect and the small hit
// builders: layout, sizes, alphas, emission counts, timings and sounds.
#include "effects/catalog/ComboBurst.h"
#include "effects/catalog/Popups.h"
#include "effects/catalog/SkillAndRotateHits.h"
#include "effects/catalog/TrapMarkers.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <algorithm>
#include <memory>

namespace PopupsAndMarkers_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

uint32_t AlphaOf(const CBillboard* b) {
    return b->initial.color >> 24;
}

class PopupTest : public CatalogTest {
  protected:
    // The camera `distance` from its target, looking along +z.
    void View(float distance) {
        Look(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, distance));
        CEffectView::Get()->Update();
    }
    static SEffectRequest Number(int id, int32_t number, bool emphasised = false) {
        SEffectRequest q = Request(id);
        q.SetValue(number);
        q.SetValue2(emphasised ? 1 : 0);
        return q;
    }
};

TEST_F(PopupTest, NumberLaysItsDigitsAcrossTheScreenCentredOnThePosition) {
    View(80); // a = 2
    EXPECT_EQ(CreateEffect(Number(706, 1234)), nullptr);
    EXPECT_EQ(Live<efEffect::CPopup>().size(), 1u);
    Step(0);
    EXPECT_TRUE(Live<efEffect::CPopup>().empty()) << "ends after its first update";
    const std::vector<CBillboard*> digits = PiecesOf("bt_number");
    ASSERT_EQ(digits.size(), 4u);
    const float xs[] = {3.36f, 1.12f, -1.12f, -3.36f}; // the units digit 4 first
    for (size_t i = 0; i < 4; ++i) {
        const CBillboard* d = digits[i];
        EXPECT_EQ(d->layer, 8);
        EXPECT_EQ(d->depthTest, 0);
        EXPECT_TRUE(Near(d->initial.position, P + D3DXVECTOR3(xs[i], 0, 0))) << i;
        EXPECT_TRUE(Near(d->initial.size.x, 1.5624f) && Near(d->initial.size.y, 1.953f));
        EXPECT_DOUBLE_EQ(d->duration, 0.7);
        EXPECT_EQ(d->positionTrack.func, &TrackRateVec3);
        EXPECT_EQ(d->positionTrack.ease.curve, &EaseSqrt);
        EXPECT_TRUE(Near(d->positionTrack.a, D3DXVECTOR3(0, 3, 0)));
        EXPECT_FLOAT_EQ(d->alphaTrack.b, 0.75f);
    }
    EXPECT_TRUE(Near(digits[0]->initial.uv.x, 129 / 320.0f) && Near(digits[0]->initial.uv.z, 159 / 320.0f));
    EXPECT_TRUE(Near(digits[0]->initial.uv.y, 1 / 192.0f) && Near(digits[0]->initial.uv.w, 39 / 192.0f));
    EXPECT_TRUE(Near(digits[3]->initial.uv.x, 33 / 320.0f)) << "digit 1";
}

TEST_F(PopupTest, EmphasisedDigitsStartThreeTimesAsLargeAndHigher) {
    View(40); // a = 1.5
    CreateEffect(Number(707, 5, true));
    Step(0);
    const std::vector<CBillboard*> digits = PiecesOf("bt_number");
    ASSERT_EQ(digits.size(), 1u);
    const float w = 0.84f * 0.93f * 1.5f, h = 1.05f * 0.93f * 1.5f;
    EXPECT_TRUE(Near(digits[0]->initial.size.x, 3 * w) && Near(digits[0]->initial.size.y, 3 * h));
    EXPECT_TRUE(Near(digits[0]->initial.position, P + D3DXVECTOR3(0, 1.125f, 0)));
    EXPECT_EQ(digits[0]->sizeTrack.ease.curve, &EaseRampSquare20);
    EXPECT_TRUE(Near(digits[0]->sizeTrack.a.x, w));
    EXPECT_TRUE(digits[0]->positionTrack.IsNone());
    EXPECT_FLOAT_EQ(digits[0]->alphaTrack.a, 0.2f);
    // Row 1's v range.
    EXPECT_TRUE(Near(digits[0]->initial.uv.y, 41 / 192.0f) && Near(digits[0]->initial.uv.w, 79 / 192.0f));
}

TEST_F(PopupTest, DigitSplitsTakeTheMagnitudeOfAnyNumber) {
    const struct {
        int32_t number;
        std::vector<int32_t> digits; // least significant first
    } cases[] = {{0, {0}},
                 {-1234, {4, 3, 2, 1}},
                 {1234567890, {0, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
                 {-2147483647 - 1, {8, 4, 6, 3, 8, 4, 7, 4, 1, 2}}};
    for (const auto& c : cases) {
        efEffect::CPopup popup(&P, c.number, 0, false);
        EXPECT_EQ(popup.digitCount, (int32_t)c.digits.size()) << c.number;
        EXPECT_EQ(std::vector<int32_t>(popup.digits, popup.digits + popup.digitCount), c.digits) << c.number;
        EXPECT_EQ(popup.remaining, 0);
    }
    CreateEffect(Number(706, -2147483647 - 1));
    Step(0);
    EXPECT_EQ(PiecesOf("bt_number").size(), 10u);
}

TEST_F(PopupTest, BottomRowStopsAtTheSheetsEdgeAndOtherKindsShowNothing) {
    CreateEffect(Number(710, 3));
    Step(0);
    ASSERT_EQ(PiecesOf("bt_number").size(), 1u);
    EXPECT_FLOAT_EQ(PiecesOf("bt_number")[0]->initial.uv.w, 1.0f);
    for (int32_t kind = 5; kind <= 9; ++kind) {
        new efEffect::CPopup(&P, 42, kind, false);
        Step(0);
        EXPECT_TRUE(Live<efEffect::CPopup>().empty()) << kind;
    }
    EXPECT_EQ(PiecesOf("bt_number").size(), 1u);
}

TEST_F(PopupTest, WordsGrowBounceAndLeaveFaintCopies) {
    const struct {
        int id;
        float distance;
        const char* texture;
        float word;
        std::vector<double> glowStarts;
    } cases[] = {{702, 80, "bt_miss", 5.25f, {0.36}},
                 {703, 80, "B_lvup", 5.25f, {0.36, 0.46}},
                 {702, 40, "bt_miss", 3.5f, {0.36}},
                 {702, 41, "bt_miss", 2.625f * 41 / 40, {0.36}}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        View(c.distance);
        SEffectRequest q = Request(c.id);
        q.SetValue2(1); // the emphasis does nothing for words
        CreateEffect(q);
        Step(0);
        const std::vector<CBillboard*> pieces = PiecesOf(c.texture);
        ASSERT_EQ(pieces.size(), 1 + c.glowStarts.size()) << c.id;
        const CBillboard* word = pieces[0];
        const float a = c.distance > 40 ? c.distance / 40 : 1.0f;
        EXPECT_TRUE(Near(word->sizeTrack.a.x, c.word) && Near(word->sizeTrack.a.y, c.word / 2)) << c.distance;
        EXPECT_TRUE(Near(word->initial.size.x, c.word / 2) && Near(word->initial.size.y, c.word / 4));
        EXPECT_EQ(word->sizeTrack.ease.curve, &EaseRamp30);
        EXPECT_EQ(word->positionTrack.ease.curve, &EasePopupBounce);
        EXPECT_TRUE(Near(word->positionTrack.a, D3DXVECTOR3(0, 3 * a, 0)));
        EXPECT_DOUBLE_EQ(word->duration, 1.2);
        for (size_t n = 0; n < c.glowStarts.size(); ++n) {
            const CBillboard* glow = pieces[1 + n];
            EXPECT_NEAR(-glow->time, c.glowStarts[n], 1e-9);
            EXPECT_EQ(AlphaOf(glow), 0x28u);
            EXPECT_TRUE(Near(glow->initial.position, P + D3DXVECTOR3(0, 1.5f * a, 0)));
            EXPECT_TRUE(Near(glow->sizeTrack.a.x, 2 * c.word));
        }
    }
}

TEST_F(PopupTest, StraightDownViewLaysDigitsAlongX) {
    Look(D3DXVECTOR3(0, 30, 10), D3DXVECTOR3(0, 0, 10));
    CEffectView::Get()->Update();
    CreateEffect(Number(706, 12));
    Step(0);
    const std::vector<CBillboard*> digits = PiecesOf("bt_number");
    ASSERT_EQ(digits.size(), 2u);
    EXPECT_TRUE(Near(digits[0]->initial.position, P + D3DXVECTOR3(0.56f, 0, 0)));
    EXPECT_TRUE(Near(digits[1]->initial.position, P - D3DXVECTOR3(0.56f, 0, 0)));
}

TEST(PopupCurves, BounceRampsAndSquareRamp) {
    EXPECT_FLOAT_EQ(EasePopupBounce(0.15), 1.0f);
    EXPECT_FLOAT_EQ(EasePopupBounce(0.3), 0.5f);
    EXPECT_FLOAT_EQ(EasePopupBounce(0.4), 0.75f);
    EXPECT_FLOAT_EQ(EasePopupBounce(0.7), 0.5f);
    EXPECT_FLOAT_EQ(EaseRamp30(0.15), 0.5f);
    EXPECT_FLOAT_EQ(EaseRamp30(0.5), 1.0f);
    EXPECT_FLOAT_EQ(EaseRampSquare20(0.1), 0.25f);
    EXPECT_FLOAT_EQ(EaseRampSquare20(0.2), 1.0f);
}

// ---- Trap markers ----

std::unique_ptr<efEffect::CTrap> MakeTrap(int id) {
    SEffectRequest q;
    q.id = id;
    q.position = P;
    q.scale = D3DXVECTOR3(1, 1, 1);
    return std::unique_ptr<efEffect::CTrap>(static_cast<efEffect::CTrap*>(CreateEffect(q)));
}

// One frame of a marker held outside the table: its clock from `from` to `to`.
void Frame(efEffect::CTrap& trap, double from, double to) {
    trap.time = to;
    trap.Update(to - from);
}

TEST_F(CatalogTest, TrapMarkerAlphasComeFromTheMarkerAndColourAlphasInSinglePrecision) {
    std::unique_ptr<efEffect::CTrap> trap = MakeTrap(469);
    ASSERT_NE(trap, nullptr);
    EXPECT_FALSE(trap->flags & EFFECT_REGISTERED) << "its owner registers it";
    trap->SetAlpha(128);
    Frame(*trap, 0, 0.61);
    ASSERT_FALSE(PiecesOf("s_ring0").empty());
    for (CBillboard* ring : PiecesOf("s_ring0"))
        EXPECT_EQ(AlphaOf(ring), 54u);
    ASSERT_EQ(PiecesOf("circle_04").size(), 1u);
    EXPECT_EQ(AlphaOf(PiecesOf("circle_04")[0]), 63u) << "0.7f x 90, not 0.7 x 90";
    EXPECT_EQ(PiecesOf("circle_02").size(), 3u);
    EXPECT_EQ(PiecesOf("circle_02")[0]->initial.color, 0x78000000u);
    EXPECT_EQ(PiecesOf("circle_02")[0]->layer, 2);
    EXPECT_EQ(PiecesOf("ball_02").size(), PiecesOf("s_ring0").size()) << "a mote per ring";
    EXPECT_TRUE(PiecesOf("cross_00").empty()) << "no sparkles on 469";
    // Alpha 0 stops the emission; the marker lives on.
    trap->SetAlpha(0);
    const size_t before = Pieces().size();
    Frame(*trap, 0.61, 1.21);
    EXPECT_EQ(Pieces().size(), before);
}

TEST_F(CatalogTest, TrapMarkerCountsThePeriodsAFrameCrosses) {
    const struct {
        double from, to;
        size_t rings;
    } cases[] = {{0, 0.25, 2}, {0.05, 0.31, 3}, {0.31, 0.31, 0}, {0.29, 0.31, 1}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        std::unique_ptr<efEffect::CTrap> trap = MakeTrap(470);
        Frame(*trap, c.from, c.to);
        EXPECT_EQ(PiecesOf("s_ring0").size(), c.rings) << c.from << " to " << c.to;
        EXPECT_EQ(PiecesOf("ball_02").size(), c.rings);
    }
}

TEST_F(CatalogTest, PausedTrapMarkerEmitsNothingAndResumesWithoutCatchingUp) {
    std::unique_ptr<efEffect::CTrap> trap = MakeTrap(480);
    trap->Register(1);
    Step(0);
    effectUpdateMask = ~kEffectGroupNormal;
    Step(0.5, 4);
    EXPECT_TRUE(Pieces().empty());
    effectUpdateMask = kEffectMaskAll;
    Step(0.1);
    EXPECT_EQ(PiecesOf("s_ring0").size(), 1u);
    trap.reset(); // its owner deletes it
}

TEST_F(CatalogTest, SparklingMarkerWithTallMotesTwinklesCrosses) {
    std::unique_ptr<efEffect::CTrap> trap = MakeTrap(480);
    EXPECT_TRUE(trap->sparkles && trap->tallMotes);
    Frame(*trap, 0, 0.5);
    const std::vector<CBillboard*> crosses = PiecesOf("cross_00");
    ASSERT_EQ(crosses.size(), 2u);
    const uint32_t A = 255 * 0xAA / 255;
    for (CBillboard* cross : crosses) {
        EXPECT_EQ(cross->initial.color, 0x00505050u);
        EXPECT_EQ(cross->alphaTrack.func, &TrackLerpFloat);
        EXPECT_GE(cross->alphaTrack.a, (float)(A * 128 / 255) / 255.0f);
        EXPECT_LE(cross->alphaTrack.a, (float)(A * 254 / 255) / 255.0f);
        EXPECT_GE(cross->duration, 1.1 - 1e-6);
        EXPECT_LE(cross->duration, 1.76 + 1e-6);
    }
    for (CBillboard* mote : PiecesOf("ball_02")) {
        EXPECT_FLOAT_EQ(mote->initial.size.y, 4 * mote->initial.size.x);
        EXPECT_FLOAT_EQ(mote->sizeTrack.a.y, mote->initial.size.x);
        EXPECT_FLOAT_EQ(mote->alphaTrack.a, 0.2f);
    }
    // Moving the marker moves only what it makes afterwards.
    const D3DXVECTOR3 moved(20, 0, 0);
    trap->SetPosition(&moved);
    const size_t before = PiecesOf("circle_02").size();
    Frame(*trap, 0.5, 0.7);
    EXPECT_TRUE(Near(PiecesOf("circle_02")[0]->initial.position, P));
    EXPECT_TRUE(Near(PiecesOf("circle_02")[before]->initial.position, moved));
}

// ---- Talismans ----

TEST_F(CatalogTest, TalismanSoundsFollowTheLastLanding) {
    const struct {
        int id;
        float value;
        const char* heard;
        size_t crosses;
    } cases[] = {{660, 0.0f, "ef037 se023+0.7", 0},
                 {661, 0.0f, "ef037 se023+0.78", 0},
                 {661, 1.0f, "ef037 ef906@90+0.78 ef014+0.78", 4},
                 {662, 1.0f, "ef037 ef906@90+0.86 ef014+0.86", 6}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        effecttest::SoundRecorder sounds;
        SEffectRequest q = Request(c.id);
        q.SetValue(c.value);
        EXPECT_EQ(CreateEffect(q), nullptr);
        EXPECT_EQ(sounds.Heard(), c.heard) << c.id;
        EXPECT_EQ(PiecesOf("cross_01").size(), c.crosses);
    }
}

TEST_F(CatalogTest, TalismanStickingOrFalling) {
    for (int32_t kind : {0, 8})
        EXPECT_EQ(TalismanColour(kind), 0xFFFFFFFFu);
    EXPECT_EQ(TalismanColour(2), 0xFF5A5AFFu);
    EXPECT_DOUBLE_EQ(SpawnTalisman(P, 3, 2, true, 0.08), 0.78);
    std::vector<CBillboard*> stuck = PiecesOf("fuda");
    ASSERT_EQ(stuck.size(), 3u);
    EXPECT_FLOAT_EQ(stuck[0]->initial.rotation, 8.6393795f);
    EXPECT_FLOAT_EQ(stuck[0]->rotationTrack.a, -kEffectPi / 4);
    EXPECT_NEAR(stuck[0]->time, -0.08, 1e-9);
    EXPECT_NEAR(stuck[1]->time, -0.78, 1e-9);
    EXPECT_EQ(stuck[2]->initial.color, 0x806EDC6Eu);
    EXPECT_TRUE(Near(stuck[2]->sizeTrack.a.x, 1.4f) && Near(stuck[2]->sizeTrack.a.y, 2.8f));
    for (CBillboard* b : stuck)
        EXPECT_EQ(b->depthTest, 0);
    CEffect::ClearAll();
    SpawnTalisman(P, 1, 2, false, 0);
    const std::vector<CBillboard*> fallen = PiecesOf("fuda");
    ASSERT_EQ(fallen.size(), 2u);
    EXPECT_DOUBLE_EQ(fallen[1]->duration, 0.8);
    EXPECT_TRUE(Near(fallen[1]->positionTrack.a, P - D3DXVECTOR3(0, 3, 0)));
    EXPECT_EQ(fallen[1]->positionTrack.ease.curve, &EaseSquare);
    EXPECT_FLOAT_EQ(fallen[1]->rotationTrack.a, -kEffectHalfPi);
}

// ---- Capture ----

TEST_F(CatalogTest, CaptureRingsStopAfterASecondWhileTheSecondShowerStartsAtHalf) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(606, 2);
    q.variant = 2;
    EXPECT_EQ(CreateEffect(q), nullptr);
    EXPECT_EQ(sounds.Heard(), "ef805 ef70z2");
    const std::vector<efEffect::CHokaku*> rings = Live<efEffect::CHokaku>();
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[0]->colour, 0x413C3CFAu);
    EXPECT_FLOAT_EQ(rings[0]->size, 2.6f);
    EXPECT_FLOAT_EQ(rings[0]->spinRate, -1.0f);
    EXPECT_EQ(rings[1]->colour, 0x823C3CFAu);
    EXPECT_FLOAT_EQ(rings[1]->spinRate, 1.0f);
    const std::vector<CBillboard*> glows = PiecesOf("ball_02");
    ASSERT_EQ(glows.size(), 120u);
    EXPECT_EQ(PiecesOf("ball_03").size(), 120u);
    EXPECT_EQ(AlphaOf(glows[0]), (uint32_t)(0.6f * 0x82));
    EXPECT_NEAR(glows[59]->time, -0.59, 1e-9);
    EXPECT_NEAR(glows[60]->time, -0.5, 1e-9);
    EXPECT_NEAR(glows[119]->time, -1.09, 1e-9);
    const CBillboard* streak = PiecesOf("ball_03")[0];
    EXPECT_EQ(static_cast<const CPrimitive*>(streak)->faceCamera, 1);
    EXPECT_EQ(static_cast<const CPrimitive*>(streak)->axisFlag, 1);
    Step(0);
    Step(0.15);
    const std::vector<CBillboard*> spun = PiecesOf("s_ring0");
    ASSERT_EQ(spun.size(), 2u);
    EXPECT_TRUE(Near(spun[0]->initial.position, P + D3DXVECTOR3(0, 0.3f, 0)));
    EXPECT_FLOAT_EQ(spun[0]->initial.rotation, -0.15f);
    EXPECT_FLOAT_EQ(spun[0]->rotationTrack.a, -0.35f);
    EXPECT_FLOAT_EQ(spun[1]->rotationTrack.a, 0.35f);
    Step(0.1, 8);
    EXPECT_EQ(Live<efEffect::CHokaku>().size(), 2u) << "0.95 s";
    Step(0.1);
    EXPECT_TRUE(Live<efEffect::CHokaku>().empty());
}

// ---- Hit builders ----

TEST_F(CatalogTest, ComboByKindRunsInTheInterfaceGroupAndClearsTheFlag) {
    const struct {
        int32_t kind;
        D3DCOLOR first, second;
    } cases[] = {{1, 0x64C85050, 0x78C83232}, {7, 0x646464C8, 0x783232C8}, {9, 0x46A0A0A0, 0x54808080}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        SEffectRequest q = Request(5);
        q.variant = c.kind;
        effectInterfaceFlag = 1;
        EXPECT_EQ(CreateEffect(q), nullptr);
        EXPECT_EQ(effectInterfaceFlag, 0);
        const std::vector<efEffect::CCombo*> combos = Live<efEffect::CCombo>();
        ASSERT_EQ(combos.size(), 1u);
        EXPECT_EQ(combos[0]->colourA, c.first) << c.kind;
        EXPECT_EQ(combos[0]->colourB, c.second);
        EXPECT_EQ(combos[0]->timeGroup, kEffectGroupInterface);
        EXPECT_EQ(combos[0]->layer, 5);
    }
}

TEST_F(CatalogTest, RotatingHitPlacesItsEightRedHitsInOrder) {
    WatchingCatalog catalog({CatalogOp::SpawnEffect13, CatalogOp::CRotateHit});
    SetEffectCatalog(&catalog);
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(84, 2));
    ASSERT_EQ(catalog.calls.size(), 9u);
    EXPECT_EQ(catalog.calls[0], "efEffect::CRotateHit(P, 0xC86464C8, 0.3, 2)");
    const char* points[] = {"(5, 0.5, 15)",  "(5, 0.5, 10)", "(5, 0.5, 5)",  "(-5, 0.5, 15)",
                            "(-5, 0.5, 10)", "(-5, 0.5, 5)", "(0, 0.5, 15)", "(0, 0.5, 5)"};
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(catalog.calls[1 + k].rfind(std::string("SpawnEffect13(") + points[k] + ", 1, ", 0), 0u)
            << catalog.calls[1 + k];
    EXPECT_EQ(sounds.Heard(), "ef810 ef061 ef014");
    EXPECT_FALSE(PiecesOf("hit1").empty()) << "the red hits are made";
    EXPECT_EQ(Live<efEffect::CRotateHit>().size(), 1u) << "the rotating ring is made";
}

TEST_F(CatalogTest, DownwardHitsDrawTheirStarAtAngleZero) {
    WatchingCatalog catalog({CatalogOp::SpawnEffect15, CatalogOp::SpawnEffect16, CatalogOp::CDownHitEx});
    SetEffectCatalog(&catalog);
    for (int id : {608, 609}) {
        SEffectRequest q = Request(id, 4);
        q.SetValue(30.0f);
        CreateEffect(q);
    }
    EXPECT_EQ(catalog.calls,
              (std::vector<std::string>{"SpawnEffect15(P, 4, 0)", "efEffect::CDownHitEx(P, 2)",
                                        "SpawnEffect16(P, 4, 0)", "efEffect::CDownHitEx(P, 2)"}));
}

TEST_F(CatalogTest, RedAndFireHitsUseTheirColourSchemes) {
    const struct {
        int id;
        D3DCOLOR burstRing;
    } cases[] = {{13, 0xC85A5AE6}, {14, 0xC85A5AE6}, {15, 0xDCC85032}, {16, 0xDCC85032}, {17, 0xF0C85032}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        CreateEffect(Request(c.id, 2));
        const std::vector<CBillboard*> rings = PiecesOf("circle_11");
        ASSERT_FALSE(rings.empty()) << c.id;
        EXPECT_EQ(rings.back()->initial.color & 0xFFFFFF, c.burstRing & 0xFFFFFF) << c.id;
    }
}

} // namespace

} // namespace PopupsAndMarkers_test
