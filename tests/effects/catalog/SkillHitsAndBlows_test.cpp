// Skill hit 10's timeline and its builders, the rotating attack and the sword skill, the knife streak and
// its builders, and the rotating blow.
#include "effects/EffectModel.h"
#include "effects/Lightning.h"
#include "effects/catalog/KnifeAndRotateBlow.h"
#include "effects/catalog/RotatingAttack.h"
#include "effects/catalog/SkillAndRotateHits.h"
#include "effects/catalog/SkillHit10.h"
#include "effects/catalog/SmokeAndExplosions.h"
#include "tests/effects/catalog/CatalogKit.h"

namespace SkillHitsAndBlows_test {

namespace {

using namespace catalogtest;

size_t ModelsOf(double duration) {
    size_t n = 0;
    for (CEffectModel* m : Live<CEffectModel>())
        n += m->duration == duration;
    return n;
}

TEST_F(CatalogTest, SkillHit10StartsAtOneHundredthColumnsStopAtThreeTenths) {
    effecttest::SoundRecorder sounds;
    const D3DXVECTOR3 P(0, 0, 10);
    EffectRef<efEffect::CSkillHit10> hit(SpawnSkillHit10(P, 2, 0));
    EXPECT_FLOAT_EQ(hit->reach, 2.4f);
    EXPECT_EQ(PiecesOf("circle_04").size(), 2u) << "the ground rings";
    Step(0);
    EXPECT_TRUE(Live<CEffectModel>().empty()) << "the first update emits nothing";
    EXPECT_EQ(sounds.Heard(), "");
    Step(0.01);
    EXPECT_EQ(ModelsOf(0.42), 2u) << "the start cones";
    EXPECT_EQ(sounds.Heard(), "se910 se911 ef060 ef073 ef704");
    Step(0.27); // 0.28 s
    const size_t columns = ModelsOf(0.29);
    EXPECT_EQ(columns, 3u) << "a column every 0.08 s";
    EXPECT_EQ(PiecesOf("Circle_11").size(), 3u) << "requested as spelled";
    Step(0.04); // 0.32 s: the mark of 0.32 s is past the columns' end
    EXPECT_EQ(ModelsOf(0.29), columns);
    EXPECT_TRUE(hit);
    Step(0.03);
    EXPECT_FALSE(hit) << "ends at 0.35 s";
    EXPECT_FALSE(PiecesOf("ball_05").empty() && PiecesOf("ball_03").empty());
}

TEST_F(CatalogTest, SkillHit10EndsWhenAMarchingConeCannotBeBuilt) {
    const D3DXVECTOR3 P(0, 0, 10), up(0, 1, 0);
    EffectRef<efEffect::CSkillHit10> hit(new efEffect::CSkillHit10(&P, &up, 0, 0.2f));
    effecttest::SoundRecorder sounds;
    Step(0);
    Step(0.02);
    EXPECT_EQ(sounds.Heard(), "") << "a hit without its sound flag is silent";
    device().Fail("CreateVertexBuffer", E_OUTOFMEMORY);
    Step(0.07);
    EXPECT_FALSE(hit);
    device().Fail("CreateVertexBuffer", D3D_OK);
}

TEST_F(CatalogTest, SkillHit10BuildersArrangeTheirHits) {
    struct Case {
        int id;
        size_t hits;
        size_t delayed;
    };
    for (const Case& c : {Case{181, 1, 0}, Case{184, 7, 0}, Case{224, 7, 6}, Case{433, 7, 6}}) {
        SCOPED_TRACE(c.id);
        CEffect::ClearAll();
        EXPECT_EQ(CreateEffect(Request(c.id, 2)), nullptr);
        const std::vector<efEffect::CSkillHit10*> hits = Live<efEffect::CSkillHit10>();
        EXPECT_EQ(hits.size(), c.hits);
        size_t delayed = 0;
        for (const efEffect::CSkillHit10* h : hits)
            delayed += h->time < 0;
        EXPECT_EQ(delayed, c.delayed);
    }
}

TEST_F(CatalogTest, RotateAttackStopsAtOneSecondWhileItsConesSpinOn) {
    CreateEffect(Request(182, 3));
    ASSERT_EQ(Live<efEffect::CRotateAttack>().size(), 1u);
    EffectRef<efEffect::CRotateAttack> attack(Live<efEffect::CRotateAttack>()[0]);
    EffectRef<efEffect::CRotateHit> hit(Live<efEffect::CRotateHit>()[0]);
    EXPECT_NEAR(Live<efEffect::CRotateHit>()[0]->duration, 1.0, 1e-12);
    std::vector<CEffectModel*> cones;
    for (CEffectModel* m : Live<CEffectModel>())
        if (m->duration == 1.3)
            cones.push_back(m);
    ASSERT_EQ(cones.size(), 2u);
    EXPECT_NEAR(cones[0]->angleTrack.a, 2 * 2 * 3.14159265 * 1.3, 1e-4) << "two turns a second";
    EXPECT_NEAR(cones[1]->angleTrack.a, -2 * 2 * 3.14159265 * 1.3, 1e-4);
    EXPECT_FALSE(cones[0]->cullBack);
    EffectRef<CEffectModel> cone(cones[0]);
    Step(0);
    Step(0.5, 2);
    EXPECT_FALSE(attack);
    EXPECT_TRUE(cone);
    Step(0.35);
    EXPECT_FALSE(cone);
}

TEST_F(CatalogTest, SwordSkillMakesThreeBladesAndArcsOnlyWhenAsked) {
    for (int id : {194, 195}) {
        SCOPED_TRACE(id);
        CEffect::ClearAll();
        SEffectRequest q = Request(id, 6);
        CreateEffect(q);
        EffectRef<efEffect::CSwordSkill> sword(Live<efEffect::CSwordSkill>()[0]);
        Step(0);
        Step(0.45); // four marks in one frame
        EXPECT_EQ(sword->blades, 3);
        EXPECT_EQ(ModelsOf(0.4), 3u) << "never more than three blades";
        EXPECT_EQ(Live<CLightningVolt>().size(), id == 195 ? 3u : 0u);
        Step(0.2);
        EXPECT_FALSE(sword);
    }
}

TEST_F(CatalogTest, KnifeSkillShowsThreeStreaksEvenInOneLongFrame) {
    const D3DXVECTOR3 P(0, 0, 10);
    EffectRef<efEffect::CKnifeSkill> knife(new efEffect::CKnifeSkill(&P, 15, 0xC86464C8, 0.5f, 1.0f));
    Step(0);
    EXPECT_TRUE(PiecesOf("ball_03").empty());
    Step(0.5);
    EXPECT_FALSE(knife);
    const std::vector<CBillboard*> streaks = PiecesOf("ball_03");
    ASSERT_EQ(streaks.size(), 3u);
    EXPECT_FLOAT_EQ(streaks[0]->initial.size.y, 0.75f);
    EXPECT_FLOAT_EQ(streaks[0]->initial.rotation, 0.5f);
}

TEST_F(CatalogTest, KnifeSlashAngledMirrorsItsAngle) {
    WatchingCatalog catalog({});
    SetEffectCatalog(&catalog);
    struct Case {
        float angle, sense, rotation;
    };
    for (const Case& c : {Case{-90, -1, 1.5707964f}, Case{-90, 1, 4.712389f}, Case{30, 1, 0.5235988f}}) {
        SCOPED_TRACE(c.angle * c.sense);
        CEffect::ClearAll();
        SEffectRequest q = Request(204, 1);
        q.SetValue(c.angle);
        q.direction.x = c.sense;
        CreateEffect(q);
        const std::vector<efEffect::CKnifeSkill*> knives = Live<efEffect::CKnifeSkill>();
        ASSERT_EQ(knives.size(), 1u);
        EXPECT_NEAR(knives[0]->rotation, c.rotation, 1e-5f);
        EXPECT_EQ(knives[0]->colour, 0x786464C8u) << "three fifths of the alpha";
        EXPECT_FLOAT_EQ(knives[0]->length, 7.5f);
    }
}

TEST_F(CatalogTest, KnifeBuildersMakeTheirStreaks) {
    struct Case {
        int id;
        size_t knives;
        const char* firstSounds;
    };
    const Case cases[] = {
        {157, 1, "ef908 sb020"}, {203, 1, "ef908 sb020"}, {65, 1, "ef909 ef933 ef044 ef703"},
        {159, 2, "sb006 ef908"}, {725, 0, "sb005 sb001"}, {435, 2, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CEffect::ClearAll();
        effecttest::SoundRecorder sounds;
        CreateEffect(Request(c.id, 2));
        EXPECT_EQ(Live<efEffect::CKnifeSkill>().size(), c.knives);
        EXPECT_EQ(sounds.Heard().substr(0, std::string(c.firstSounds).size()), c.firstSounds);
    }
}

TEST_F(CatalogTest, DelayedKnifeBurstsWaitTheirTurn) {
    CreateEffect(Request(656, 2));
    EXPECT_TRUE(Live<efEffect::CKnifeSkill>().empty());
    int late = 0;
    for (CBillboard* ring : PiecesOf("circle_30"))
        late += ring->time <= -0.3 + 1e-9;
    EXPECT_EQ(late, 3) << "the third pass's rings start 0.3 s late";
}

TEST_F(CatalogTest, RotateBlowClimbsAndEndsBeforeItsDuration) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(205, 3));
    EXPECT_EQ(sounds.Heard(), "ef909 ef933 ef044 ef703 ef061 ef810 ef810+0.3");
    EffectRef<efEffect::CRotateBlow> blow(Live<efEffect::CRotateBlow>()[0]);
    EXPECT_EQ(blow->coneColour, 0xC83232C8u) << "the builder's blow is blue";
    EXPECT_EQ(ModelsOf(0.6), 2u);
    EXPECT_EQ(ModelsOf(0.5), 2u) << "the waves";
    EXPECT_EQ(Live<efEffect::CSmoke>().size(), 1u);
    Step(0);
    EXPECT_TRUE(PiecesOf("wind_00").empty()) << "no rings while the time is 0";
    Step(0.1);
    EXPECT_EQ(PiecesOf("wind_00").size(), 4u);
    EXPECT_EQ(PiecesOf("spark_ball").size(), 10u);
    Step(0.4); // 0.5 s: past the first half, sparks stop after this frame
    const size_t sparks = PiecesOf("spark_ball").size();
    Step(0.05);
    EXPECT_EQ(PiecesOf("spark_ball").size(), sparks);
    EXPECT_TRUE(blow);
    Step(0.05);
    EXPECT_FALSE(blow) << "0.3 s before its 0.9 s";
}

TEST_F(CatalogTest, ShortRotateBlowEndsAtItsFirstUpdate) {
    const D3DXVECTOR3 P(0, 0, 10);
    EffectRef<efEffect::CRotateBlow> blow(new efEffect::CRotateBlow(&P, 0, 0.3, 1, 3));
    EXPECT_EQ(blow->coneColour, 0xC8C83232u);
    Step(0);
    EXPECT_FALSE(blow);
}

} // namespace

} // namespace SkillHitsAndBlows_test
