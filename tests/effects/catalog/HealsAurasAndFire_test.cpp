// Heals, enchantment streaks, star twinkles, concentrate bursts, the chant aura and the rain of fire with its
// blasts, debris and stones: timings, counts, colours, setters and the faults guarded against.
#include "effects/EffectGraphics.h"
#include "effects/catalog/ChantAura.h"
#include "effects/catalog/Enchantments.h"
#include "effects/catalog/FadesAndLights.h"
#include "effects/catalog/Heals.h"
#include "effects/catalog/RainOfFire.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cmath>

namespace HealsAurasAndFire_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

bool Drive(CEffect* held, double dt) {
    held->time += dt;
    return held->Update(dt);
}

TEST_F(CatalogTest, HealSpiralClosesAtItsHeightAfterSevenTenths) {
    auto* heal = new efEffect::CHeal(&P, 0xC828C828, 0, 0, 0, 2, 1);
    EffectRef<> held(heal);
    Step(0);
    Step(0.02, 34); // 0.68 s
    EXPECT_TRUE(held);
    Step(0.05); // past 0.7 s: the round-sparkle spiral ends
    EXPECT_FALSE(held);
    // The last pair stands on the axis, 5 f up.
    const std::vector<CBillboard*> sparkles = PiecesOf("ball_05");
    ASSERT_GE(sparkles.size(), 2u);
    const CBillboard* last = sparkles.back();
    EXPECT_NEAR(last->initial.position.y, 10.0f, 1e-4f);
    EXPECT_NEAR(last->initial.position.x, P.x, 1e-4f);
    EXPECT_NEAR(last->initial.position.z, P.z, 1e-4f);
}

TEST_F(CatalogTest, HealRoundsByTheRequestsCount) {
    const struct {
        float value;
        bool secondPhase;
    } cases[] = {{0, false}, {0.5f, false}, {-2, true}, {3, true}};
    for (const auto& c : cases) {
        CEffect::ClearAll();
        effecttest::SoundRecorder sounds;
        SEffectRequest q = Request(348, 1);
        q.SetValue(c.value);
        CEffect* made = CreateEffect(q);
        auto* heal = dynamic_cast<efEffect::CHeal*>(made);
        ASSERT_NE(heal, nullptr);
        EffectRef<> held(heal);
        Step(0);
        Step(0.3, 2);
        const size_t spiral = PiecesOf("cross_00").size();
        Step(0.11); // past 0.7 s: the burst of 32
        EXPECT_GE(PiecesOf("cross_00").size(), spiral + 32) << c.value;
        EXPECT_EQ(held.get() != nullptr, c.secondPhase) << c.value;
        EXPECT_EQ(sounds.Heard().find("ef108") != std::string::npos, c.secondPhase) << c.value;
        if (!c.secondPhase)
            continue;
        if (c.value < 0) {
            Step(0.01);
            EXPECT_FALSE(held) << "no round is ever due";
            continue;
        }
        Step(1.0); // a long frame owes twenty rounds, three remain
        EXPECT_FALSE(held);
        EXPECT_EQ(heal == nullptr, false);
        EXPECT_EQ(PiecesOf("cross_01").size(), 3u * 2);
    }
}

TEST_F(CatalogTest, SimpleHealLivesFourTenthsWithTwoRoundsAndStopsWhenAsked) {
    SEffectRequest q = Request(281, 1);
    std::unique_ptr<CEffect> heal(CreateEffect(q));
    ASSERT_NE(dynamic_cast<efEffect::CSimpleHeal*>(heal.get()), nullptr);
    EXPECT_EQ(heal->slot, -1);
    Drive(heal.get(), 0);
    EXPECT_TRUE(Drive(heal.get(), 0.15));
    EXPECT_EQ(PiecesOf("cross_01").size(), 2u) << "the round of 0.1 s";
    EXPECT_TRUE(Drive(heal.get(), 0.1));
    EXPECT_EQ(PiecesOf("cross_01").size(), 4u) << "the round of 0.2 s, the last";
    EXPECT_TRUE(Drive(heal.get(), 0.1));
    EXPECT_EQ(PiecesOf("cross_01").size(), 4u);
    EXPECT_FALSE(Drive(heal.get(), 0.06)) << "0.41 s";
    // A stop asked and taken back before the next update keeps it alive.
    std::unique_ptr<CEffect> again(CreateEffect(q));
    again->SetAlpha(0);
    again->SetAlpha(128);
    EXPECT_TRUE(Drive(again.get(), 0.05));
    again->SetAlpha(0);
    EXPECT_FALSE(Drive(again.get(), 0.05));
}

TEST_F(CatalogTest, EnchantStreaksRunThroughTheRainbow) {
    const int32_t start = EnchantRainbowIndex();
    static constexpr D3DCOLOR kRainbow[7] = {0xC83232, 0xC86432, 0x969632, 0x32C832,
                                             0x5FBEFF, 0x3232C8, 0x643296};
    for (int i = 0; i < 8; ++i)
        SpawnEnchantStreak(&P, 0x64000000, 2, 1);
    const std::vector<CBillboard*> streaks = PiecesOf("ball_02");
    ASSERT_EQ(streaks.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(streaks[i]->initial.color, 0x64000000u | kRainbow[(start + i) % 7]) << i;
    const int32_t index = EnchantRainbowIndex();
    SpawnEnchantStreak(&P, 0x64C86432, 2, 1);
    EXPECT_EQ(EnchantRainbowIndex(), index) << "a coloured streak leaves the rainbow";
    auto* streak = static_cast<CPrimitive*>(PiecesOf("ball_02").back());
    EXPECT_EQ(streak->axisFlag, 1);
    EXPECT_EQ(streak->faceCamera, 1);
}

TEST_F(CatalogTest, EnchantmentNeverEndsAndItsIdsHandItBack) {
    for (int id : {372, 673}) {
        CEffect::ClearAll();
        SEffectRequest q = Request(id, 1);
        q.variant = 4;
        q.SetValue2(1.0f);
        std::unique_ptr<CEffect> made(CreateEffect(q));
        auto* enchant = dynamic_cast<efEffect::CEffectEnchant*>(made.get());
        ASSERT_NE(enchant, nullptr) << id;
        EXPECT_EQ(enchant->slot, -1);
        if (id == 673) {
            EXPECT_EQ(enchant->colour, 0x64969632u) << "the first colour at half its alpha";
        }
        Drive(enchant, 0);
        for (int i = 0; i < 100; ++i)
            EXPECT_TRUE(Drive(enchant, 0.1));
        const D3DXVECTOR3 moved(5, 0, 5);
        enchant->SetPosition(&moved);
        EXPECT_EQ(enchant->position, moved);
    }
}

TEST_F(CatalogTest, StarTwinkleAndConcentrateBurstColours) {
    effecttest::SoundRecorder sounds;
    SpawnStarTwinkle(&P, 0xC8FF4646, 2);
    EXPECT_EQ(Outline(Pieces()), "cross_01 shine_00 x2 circle_01 ring00");
    EXPECT_EQ(PiecesOf("circle_01")[0]->initial.color, 0x42FF4646u);
    EXPECT_EQ(PiecesOf("ring00")[0]->initial.color, 0x64FFFFFFu);
    EXPECT_EQ(sounds.Heard(), "ef906");
    for (int32_t kind : {0, 7, -3})
        EXPECT_EQ(ConcentrateBurstColour(kind), 0xC8FFFFFFu) << kind;
    EXPECT_EQ(ConcentrateBurstColour(3), 0x5064FA14u);
    CEffect::ClearAll();
    BuildConcentrateBurst(&P, 2);
    EXPECT_EQ(PiecesOf("circle_04").size(), 6u);
    EXPECT_EQ(Live<efEffect::CConcentrate>().size(), 3u);
    const struct {
        double x;
        float y;
    } swell[] = {{0.15, 1}, {0.6, 1}, {1.0, 0}, {0.8, 0.5f}};
    for (const auto& s : swell)
        EXPECT_NEAR(EaseSwellHold(s.x), s.y, 1e-5f) << s.x;
}

TEST_F(CatalogTest, AuraRingsOnlyInsideItsWindowOnePerFrame) {
    for (double duration : {0.4, 1.2}) {
        CEffect::ClearAll();
        auto* aura = CreateAria(&P, 2, 2, duration);
        EffectRef<> held(aura);
        Step(0);
        while (held)
            Step(0.05);
        EXPECT_EQ(PiecesOf("circle_17").empty(), duration <= 0.4) << duration;
    }
    CEffect::ClearAll();
    auto* aura = CreateAria(&P, 2, 2, 3.0);
    EffectRef<> held(aura);
    Step(0);
    Step(0.25);
    EXPECT_EQ(PiecesOf("circle_17").size(), 0u) << "not before 0.3 s";
    Step(0.9); // four 0.2 s marks and thirty spark marks in one frame
    EXPECT_EQ(PiecesOf("circle_17").size(), 1u);
    aura->SetScale(2);
    Step(0.2);
    const std::vector<CBillboard*> rings = PiecesOf("circle_17");
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_FLOAT_EQ(rings[1]->sizeTrack.a.x, 2 * rings[0]->sizeTrack.a.x);
    aura->SetAlpha(0);
    aura->SetEmit(false, 0);
    Step(0.2);
    EXPECT_EQ(PiecesOf("circle_17").size(), 2u) << "no rings without emission";
    EXPECT_TRUE(held) << "a faded aura lives on";
}

TEST_F(CatalogTest, AuraIdsLastTheirSecondWordOrAMomentAndAHalf) {
    for (int id : {129, 332, 664}) {
        CEffect::ClearAll();
        SEffectRequest q = Request(id, 1);
        CEffect* made = CreateEffect(q);
        auto* aura = dynamic_cast<efEffect::CAria*>(made);
        ASSERT_NE(aura, nullptr) << id;
        EXPECT_DOUBLE_EQ(aura->duration, id == 664 ? 0.0 : 1.2) << id;
        EXPECT_EQ(aura->position.z, P.z - 1);
    }
}

TEST_F(CatalogTest, FireBlastWithAndWithoutStones) {
    EXPECT_TRUE(SpawnDebris(u"stone_01", &P, 3, 2, 1, 0xFFC86432, 2, 0, 1, 0));
    EXPECT_TRUE(Pieces().empty());
    for (int32_t stones : {1, 0}) {
        CEffect::ClearAll();
        EXPECT_TRUE(SpawnFireBlast(&P, stones, 0.5, 6, 12, 0));
        EXPECT_EQ(PiecesOf("stone_01").size(), stones ? 16u : 0u);
        EXPECT_EQ(Live<efEffect::CExplode>().size(), stones ? 1u : 0u);
        EXPECT_EQ(PiecesOf("ball_02").size(), stones ? 0u : 8u) << "flames";
        EXPECT_EQ(PiecesOf("circle_10").size(), stones ? 0u : 1u) << "outer ring";
        EXPECT_EQ(Outline(PiecesOf("ball_05")), "ball_05");
    }
}

// Records the matrices the stones set on their field models.
class MatrixGraphics : public IEffectGraphics {
  public:
    CFieldMap* LoadFieldMap(const WCHAR*) override { return reinterpret_cast<CFieldMap*>(&token); }
    void SetFieldModelMatrix(CFieldMap*, const D3DXMATRIX* m) override { matrices.push_back(*m); }
    std::vector<D3DXMATRIX> matrices;
    int token = 0;
};

TEST_F(CatalogTest, StonesRiseOrSinkByTheirFallWhileTheySpin) {
    MatrixGraphics graphics;
    SetEffectGraphics(&graphics);
    for (float fall : {-4.0f, 6.0f}) {
        graphics.matrices.clear();
        const D3DXVECTOR3 scale(1, 1, 1), start(2, 3, 10);
        auto* stone = new efEffect::CCatasStone(u"stone", &scale, &start, fall, kEffectPi, 1.0);
        EffectRef<efEffect::CCatasStone> held(stone);
        ASSERT_EQ(graphics.matrices.size(), 1u);
        EXPECT_EQ(graphics.matrices[0]._11, 0.0f) << "invisible until its first update";
        Step(0);
        Step(0.5);
        ASSERT_EQ(graphics.matrices.size(), 3u);
        EXPECT_NEAR(graphics.matrices.back()._42, 3 + fall * 0.25f, 1e-4f);
        EXPECT_NEAR(stone->angle - stone->startAngle, kEffectPi / 2, 1e-5f);
        Step(0.49);
        EXPECT_NEAR(graphics.matrices.back()._42, 3 + fall * 0.99f * 0.99f, 1e-3f);
        Step(0.02);
        EXPECT_FALSE(held);
    }
    SetEffectGraphics(nullptr);
    // Without a field model the stone ends at its first update.
    const D3DXVECTOR3 scale(1, 1, 1), start(0, 0, 0);
    EffectRef<> lone(new efEffect::CCatasStone(u"stone", &scale, &start, 1, 0, 1.0));
    Step(0);
    EXPECT_FALSE(lone);
}

TEST_F(CatalogTest, RainOfFireTimelineAndItsFieldFade) {
    SEffectRequest q = Request(98, 1);
    CEffect* made = CreateEffect(q);
    auto* rain = dynamic_cast<efEffect::CSpecialFire*>(made);
    ASSERT_NE(rain, nullptr);
    EffectRef<efEffect::CSpecialFire> held(rain);
    Step(0);
    EXPECT_TRUE(Live<efEffect::CSpFire>().empty()) << "the first update emits nothing";
    size_t meteorsAfter16 = 0;
    int blastsBefore08 = -1;
    while (held) {
        Step(0.05);
        if (!held)
            break;
        if (rain->time < 0.79)
            blastsBefore08 = rain->blasts;
        if (rain->time >= 1.6 && meteorsAfter16 == 0)
            meteorsAfter16 = Live<efEffect::CSpFire>().size();
        if (rain->time > 2.05) {
            EXPECT_EQ(rain->blasts, 24) << rain->time;
        }
    }
    EXPECT_EQ(blastsBefore08, 0);
    EXPECT_GT(meteorsAfter16, 0u);
    EXPECT_EQ(Live<efEffect::CFieldFade>().size(), 1u) << "one fade back when it goes";
    EXPECT_NEAR(Live<efEffect::CFieldFade>()[0]->duration, 1.0, 1e-9);
}

TEST_F(CatalogTest, IdsOfIceHealsAurasAndFireMakeTheirEffectsAndHandBackTheirMainOnes) {
    const struct {
        int id;
        bool returns;
    } cases[] = {
        {49, false},  {101, true},  {146, true},  {147, true},  {338, false}, {565, false}, {671, false},
        {488, false}, {535, false}, {536, false}, {537, false}, {336, false}, {337, false}, {669, false},
        {670, false}, {688, false}, {318, false}, {348, true},  {281, true},  {372, true},  {673, true},
        {689, false}, {177, false}, {560, false}, {564, false}, {407, false}, {408, false}, {129, true},
        {332, true},  {664, true},  {98, true},   {382, false}, {668, false}, {686, false},
    };
    for (const auto& c : cases) {
        CEffect::ClearAll();
        const size_t unread = TheEffectCatalog().UnreadCallCount();
        SEffectRequest q = Request(c.id, 1.5f);
        q.SetValue(1.0f);
        q.variant = 3;
        CEffect* made = CreateEffect(q);
        EXPECT_EQ(made != nullptr, c.returns) << c.id;
        EXPECT_EQ(TheEffectCatalog().UnreadCallCount(), unread) << c.id << ": an argument went unread";
        EXPECT_TRUE(!Pieces().empty() || LiveEffects() > 0 || made) << c.id << " makes nothing";
        // Everything ends within a few seconds, the handed-back effects driven as their holders would (the
        // enchantments never end: their holders delete them).
        EffectRef<> main(made);
        const bool endless = c.id == 372 || c.id == 673;
        if (made && made->slot < 0 && !endless)
            made->Register(1);
        Step(0);
        for (int i = 0; i < 100 && (main || !Pieces().empty()); ++i) {
            if (endless && main)
                Drive(main.get(), 0.1);
            Step(0.1);
            if (endless && i == 5)
                main.destroy();
        }
        EXPECT_FALSE(main) << c.id;
        EXPECT_TRUE(Pieces().empty()) << c.id;
    }
}

} // namespace

} // namespace HealsAurasAndFire_test
