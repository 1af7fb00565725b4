// The paper talismans: the thunder ring's seven papers at height 12, the facing turn, the crackle's ticks and
// growth, the bolts that come down late in the hold; the holding papers' three turns; the heart trail's
// count; and the attack paper flying to its target.
#include "effects/Lightning.h"
#include "effects/catalog/Talismans.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace Talismans_test {

namespace {

using namespace catalogtest;

TEST_F(CatalogTest, TalismanFacingFollowsTheLongerAxisOfTheThrow) {
    const D3DXVECTOR3 p(1, 0, 1);
    const struct {
        D3DXVECTOR3 d;
        float want;
    } cases[] = {{{0, 0, 5}, 0},
                 {{0, 0, -5}, kEffectPi},
                 {{-5, 0, 1}, -kEffectHalfPi},
                 {{5, 0, -1}, kEffectHalfPi},
                 {{3, 0, 3}, kEffectHalfPi},
                 {{-3, 0, -3}, -kEffectHalfPi},
                 {{0, 0, 0}, kEffectHalfPi}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(TalismanFacing(p, p + c.d), c.want) << c.d.x << "," << c.d.z;
}

TEST_F(CatalogTest, ThunderTalismansHangInARingHighAboveTheTarget) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(447, 4.0f);
    q.target = D3DXVECTOR3(-20, 7, 12); // along -x: facing -pi/2
    EXPECT_EQ(CreateEffect(q), nullptr);
    EXPECT_EQ(sounds.Heard(), "ef933");
    const std::vector<efEffect::CHakutoGourai*> papers = Live<efEffect::CHakutoGourai>();
    ASSERT_EQ(papers.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        const efEffect::CHakutoGourai* t = papers[i];
        EXPECT_FLOAT_EQ(t->end.y, 12) << "whatever the target's height";
        const float r = std::hypot(t->end.x - q.target.x, t->end.z - q.target.z);
        EXPECT_NEAR(r, i < 6 ? 4.0f : 0.0f, 1e-4f) << i;
        EXPECT_FLOAT_EQ(t->rotation, -kEffectHalfPi);
        EXPECT_DOUBLE_EQ(t->duration, 2.0);
        EXPECT_FLOAT_EQ(t->flight_end, 0.15f);
        EXPECT_TRUE(Near(t->start, q.position));
        ASSERT_NE(t->paper, nullptr);
        EXPECT_FLOAT_EQ(t->paper->initial.size.x, 0.33536586f);
    }
}

TEST_F(CatalogTest, ThunderTalismanCracklesAndCallsItsBoltsLateInTheHold) {
    const D3DXVECTOR3 from(0, 0, 0), to(0, 12, 30);
    EffectRef<efEffect::CHakutoGourai> paper(new efEffect::CHakutoGourai(&from, &to, 0, 0.3, 1.7, 1.5f));
    Step(0);
    Step(0.1, 2);
    // Ticks 0.02 s apart over the frame before: (-0.1, 0] in the first 0.1 s frame, then (0, 0.1].
    ASSERT_EQ(Live<CLightningVolt>().size(), 3u * 10);
    for (const CLightningVolt* v : Live<CLightningVolt>())
        EXPECT_TRUE(v->width == 0.5f || v->width == 0.25f) << "size / 3 in flight: " << v->width;
    CEffect::ClearAll();

    paper = EffectRef<efEffect::CHakutoGourai>(new efEffect::CHakutoGourai(&from, &to, 0.5f, 0.3, 1.7, 1.5f));
    Step(0);
    Step(0.1, 3);
    EXPECT_TRUE(Live<CThunderBall>().empty())
        << "the flight's end (a float fraction of the life) lies just past 0.3";
    Step(0.1); // arrives
    ASSERT_TRUE(paper);
    EXPECT_TRUE(Near(paper->paper->current.position, to));
    std::vector<CLightningVolt*> late;
    for (CLightningVolt* v : Live<CLightningVolt>())
        if (v->time < -1.5)
            late.push_back(v);
    ASSERT_EQ(late.size(), 3u);
    for (const CLightningVolt* v : late) {
        EXPECT_NEAR(v->time, -1.53, 1e-6) << "0.9 of the hold after arrival";
        EXPECT_TRUE(Near(v->to, D3DXVECTOR3(0, 0.1f, 30)));
        EXPECT_TRUE(v->endCaps);
    }
    ASSERT_EQ(Live<CThunderBall>().size(), 1u);
    EXPECT_NEAR(Live<CThunderBall>()[0]->time, -1.53, 1e-6);
    EXPECT_TRUE(Live<CThunderBall>()[0]->recolor);
    // In the hold the crackle ticks every 0.15 s and grows from size / 3 towards the size: the paper run by
    // hand (nothing else advances, so nothing ends) makes three volts out of its point a tick, the first
    // with the full factor.
    CEffect::ClearAll();
    efEffect::CHakutoGourai held(&from, &to, 0.5f, 0.3, 1.7, 1.5f);
    held.Update(0);
    auto fromPaper = [&] {
        std::vector<float> widths;
        for (const CLightningVolt* v : Live<CLightningVolt>())
            if (Near(v->from, to))
                widths.push_back(v->width);
        return widths;
    };
    size_t before = 0;
    float lastWidth = 0;
    int ticks = 0;
    bool alive = true;
    for (int frame = 1; frame <= 20 && alive; ++frame) {
        held.time = 0.1 * frame;
        alive = held.Update(0.1);
        const std::vector<float> widths = fromPaper();
        if (frame <= 4 || widths.size() == before) { // the flight's volts start elsewhere on the way
            before = widths.size();
            continue;
        }
        const size_t made = widths.size() - before;
        EXPECT_EQ(made, 3u) << "one tick a frame at most; t " << held.time;
        ++ticks;
        EXPECT_GE(widths[before], lastWidth) << "growing";
        lastWidth = widths[before];
        before = widths.size();
    }
    EXPECT_FALSE(alive) << "ends after two seconds";
    EXPECT_GE(ticks, 10);
    EXPECT_LE(ticks, 12);
    EXPECT_GT(lastWidth, 1.2f);
    EXPECT_LE(lastWidth, 1.5f + 1e-4f);
}

TEST_F(CatalogTest, HoldingTalismanEndsItsThreeTurnsOnArrival) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(445, 3.0f);
    q.target = D3DXVECTOR3(10, 0, 10);
    EXPECT_EQ(CreateEffect(q), nullptr);
    EXPECT_EQ(sounds.Heard(), "ef037 ef044");
    const std::vector<efEffect::CHakutoHold*> papers = Live<efEffect::CHakutoHold>();
    ASSERT_EQ(papers.size(), 6u);
    for (const efEffect::CHakutoHold* h : papers) {
        EXPECT_FLOAT_EQ(h->end.y, 3);
        EXPECT_NEAR(std::hypot(h->end.x - 10, h->end.z - 10), 3.0f, 1e-4f);
    }
    EffectRef<efEffect::CHakutoHold> first(papers[0]);
    Step(0);
    Step(0.15);
    EXPECT_NEAR(first->paper->current.rotation, 3 * kEffectPi, 1e-4f) << "halfway: a turn and a half";
    sounds.Clear();
    Step(0.15); // arrival
    EXPECT_FLOAT_EQ(first->paper->current.rotation, 0) << "three turns done, back to its base";
    EXPECT_TRUE(Near(first->paper->current.position, first->end));
    EXPECT_EQ(PiecesOf("smoke_00").size(), 6u * 60) << "sixty flame puffs each";
    EXPECT_NE(sounds.Heard().find("ef075"), std::string::npos);
    Step(0.5);
    EXPECT_FLOAT_EQ(first->paper->current.rotation, 0);
    Step(1.0);
    EXPECT_FALSE(first) << "1.8 s in all";
}

TEST_F(CatalogTest, HeartTalismansLeaveATrailOfHeartsTwiceRound) {
    effecttest::SoundRecorder sounds;
    EXPECT_EQ(CreateEffect(Request(446, 5.0f)), nullptr);
    ASSERT_EQ(Live<efEffect::CHakutoSexy>().size(), 3u);
    const std::vector<CBillboard*> hearts = PiecesOf("heart_01");
    ASSERT_EQ(hearts.size(), 480u);
    EXPECT_NEAR(hearts.front()->time, -0.3, 1e-9);
    EXPECT_NEAR(hearts.back()->time, -(0.3 + 0.02 * 79), 1e-9);
    const D3DXVECTOR3 centre(0, 0, 10);
    EXPECT_TRUE(Near(hearts.front()->initial.position, centre + D3DXVECTOR3(-5, 0, 0), 1e-3f))
        << "the -x side";
    std::set<double> flashTimes;
    for (const CBillboard* b : Pieces())
        if (TextureName(b) != "heart_01" && b->initial.color << 8 == 0xC8649600u)
            flashTimes.insert(std::round(b->time * 1000));
    EXPECT_EQ(flashTimes.size(), 80u) << "one flash per trail point";
    EXPECT_EQ(sounds.Heard(), "ef037 ef044 ef071+0.3 ef075+0.3 ef108+0.3 ef112+0.3 ef70z2+0.3");
}

TEST_F(CatalogTest, AttackTalismanFliesFlatToItsTargetAndVanishes) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(450);
    q.target = D3DXVECTOR3(0, 0, 40);
    EXPECT_EQ(CreateEffect(q), nullptr);
    EXPECT_EQ(sounds.Heard(), "ef037");
    ASSERT_EQ(Live<efEffect::CHakutoAttack>().size(), 1u);
    EffectRef<efEffect::CHakutoAttack> paper(Live<efEffect::CHakutoAttack>()[0]);
    EXPECT_FLOAT_EQ(paper->paper->initial.rotation, 0) << "+z";
    Step(0);
    Step(0.15);
    EXPECT_TRUE(Near(paper->paper->current.position, D3DXVECTOR3(0, 0, 25)));
    Step(0.15);
    EXPECT_FALSE(paper);
}

} // namespace

} // namespace Talismans_test
