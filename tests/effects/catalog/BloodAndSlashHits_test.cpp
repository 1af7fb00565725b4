// Blood sprays (their frames), the cross slash (its frame facing the camera, also looking straight down)
// and the element impact (colours, angle, the cluster of id 154 and the sound of id 291).
#include "effects/catalog/BloodAndSlashHits.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cmath>

namespace BloodAndSlashHits_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

std::vector<int32_t> FirstFrames() {
    std::vector<int32_t> frames;
    for (CBillboard* b : Pieces())
        frames.push_back(static_cast<CBBSprite*>(b)->sheet.firstFrame);
    return frames;
}

TEST_F(CatalogTest, BloodSpraysPlayTheirFramesOfTheSheet) {
    BuildBloodSpray(P, 2);
    const std::vector<int32_t> spray = FirstFrames();
    EXPECT_EQ(spray, (std::vector<int32_t>{4, 12, 12, 12, 4, 12, 12, 12, 4, 12, 12, 12}));
    const std::vector<CBillboard*> pieces = Pieces();
    ASSERT_EQ(Outline(pieces), "blood_00 x12");
    for (size_t i = 0; i < pieces.size(); ++i) {
        auto* sprite = static_cast<CBBSprite*>(pieces[i]);
        EXPECT_EQ(sprite->layer, 2);
        EXPECT_EQ(sprite->sheet.mode, 2) << "holds the last frame";
        EXPECT_EQ(sprite->sheet.frameCount, 4);
        EXPECT_EQ(sprite->sheet.columns, 4u);
        EXPECT_EQ(sprite->initial.anchor, D3DXVECTOR2(0, 0.9f));
        EXPECT_EQ(sprite->anchorTrack.a, D3DXVECTOR2(0, 1.1f));
        EXPECT_GE(sprite->initial.size.x, 0.6f);
        EXPECT_LT(sprite->initial.size.x, 1.2f);
        EXPECT_DOUBLE_EQ(sprite->time, -0.005 * (double)i);
    }
    CEffect::ClearAll();
    BuildBloodSprayBurst(P, 2);
    EXPECT_EQ(FirstFrames(), (std::vector<int32_t>{4, 12, 4, 12, 4, 12, 4, 12, 4, 12, 4, 12, 0}));
    const CBillboard* splash = Pieces().back();
    EXPECT_FLOAT_EQ(splash->initial.size.x, 1.8f);
    EXPECT_EQ(splash->sizeTrack.a, D3DXVECTOR2(3.6f, 3.6f));
    EXPECT_EQ(splash->initial.anchor, D3DXVECTOR2(0, 0));
    EXPECT_EQ(splash->time, 0.0);
}

// The positions of the first stroke of each of the six slashes.
std::vector<D3DXVECTOR3> SlashCentres() {
    std::vector<D3DXVECTOR3> centres;
    const std::vector<CBillboard*> strokes = PiecesOf("hit2");
    for (size_t i = 0; i + 1 < strokes.size() && centres.size() < 6; i += 2)
        centres.push_back(strokes[i]->initial.position);
    return centres;
}

TEST_F(CatalogTest, CrossSlashStandsUprightFacingTheCamera) {
    BuildCrossSlashHit(P, 10, 0);
    const std::vector<D3DXVECTOR3> centres = SlashCentres();
    ASSERT_EQ(centres.size(), 6u);
    const D3DXVECTOR3 side(-5.706f, 1.854f, 0);
    EXPECT_TRUE(Near(centres[0], P - side, 1e-3f));
    EXPECT_TRUE(Near(centres[1], P));
    EXPECT_TRUE(Near(centres[2], P + side, 1e-3f));
    EXPECT_TRUE(Near(centres[3], P - side, 1e-3f)) << "the mirrored pass";
    const std::vector<CBillboard*> strokes = PiecesOf("hit2");
    ASSERT_EQ(strokes.size(), 12u);
    EXPECT_EQ(strokes[0]->initial.anchor, D3DXVECTOR2(0, -2));
    EXPECT_EQ(strokes[1]->initial.anchor, D3DXVECTOR2(0, -2.1f));
    EXPECT_DOUBLE_EQ(strokes[1]->time, -0.02);
    EXPECT_FLOAT_EQ(strokes[6]->initial.rotation, kEffectPi);
    // Everything else waits for the slashes.
    for (CBillboard* b : Pieces()) {
        if (TextureName(b) != "hit2") {
            EXPECT_LE(b->time, -0.2) << TextureName(b);
        }
    }
    EXPECT_EQ(Outline(Pieces()),
              "hit2 x12 ball_03 x8 shine_00 x2 ball_03 shine_00 x2 ball_03 circle_11 circle_30 "
              "shine_00 x2 ball_03 shine_00 x2 ball_03 shine_00 x2 ball_03 shine_00 x2 ball_03");
}

TEST_F(CatalogTest, CrossSlashTurnsWithTheCameraAndStaysPutLookingStraightDown) {
    Look(D3DXVECTOR3(0, 0, 10), D3DXVECTOR3(10, 0, 10)); // along +x
    app()->UpdateViewValues();
    BuildCrossSlashHit(P, 10, 0);
    std::vector<D3DXVECTOR3> centres = SlashCentres();
    ASSERT_EQ(centres.size(), 6u);
    // +z turned onto +x: the offset's x goes to -z.
    EXPECT_TRUE(Near(centres[2], P + D3DXVECTOR3(0, 1.854f, 5.706f), 1e-3f));

    CEffect::ClearAll();
    const D3DXVECTOR3 eye(0, 10, 10), at(0, 0, 10), north(0, 0, 1);
    app()->SetView(&eye, &at, &north);
    app()->UpdateViewValues();
    BuildCrossSlashHit(P, 10, 0);
    centres = SlashCentres();
    ASSERT_EQ(centres.size(), 6u);
    EXPECT_TRUE(Near(centres[2], P + D3DXVECTOR3(-5.706f, 1.854f, 0), 1e-3f)) << "the frame left unturned";
}

TEST_F(CatalogTest, ElementImpactTakesItsColoursAndAngleFromTheRequest) {
    const struct {
        float type, angle, directionX;
        D3DCOLOR core, glow;
        float radians;
    } cases[] = {
        {0, 0, 1, 0x786464C8, 0xC86464C8, 0},
        {7, 0, 1, 0x786464C8, 0xC86464C8, 0},
        {0.5f, 0, 1, 0x786464C8, 0xC86464C8, 0},
        {3.9f, 45, 1, 0x7864F064, 0xC864F064, 0.78539819f},
        {6, -90, -1, 0x6EC86432, 0xDCC86432, 1.5707963f},
        {NAN, 90, 1, 0x786464C8, 0xC86464C8, 1.5707963f},
    };
    for (const auto& c : cases) {
        CEffect::ClearAll();
        SEffectRequest q = Request(291, 2);
        q.SetValue(c.angle);
        q.SetValue2(c.type);
        q.direction.x = c.directionX;
        BuildElementImpact(q, 0.1);
        const std::vector<CBillboard*> pieces = Pieces();
        ASSERT_EQ(Outline(pieces), "ball_03 ball_02 hit1 hit2") << c.type;
        EXPECT_EQ(pieces[0]->initial.color, c.core) << c.type;
        EXPECT_EQ(pieces[3]->initial.color, c.glow) << c.type;
        for (CBillboard* b : pieces) {
            EXPECT_FLOAT_EQ(b->initial.rotation, c.radians) << c.type;
            EXPECT_DOUBLE_EQ(b->time, -0.1);
        }
        // The streak flies out along the angle, four sizes far.
        EXPECT_TRUE(Near(pieces[3]->positionTrack.a,
                         q.position + D3DXVECTOR3(8 * std::sin(c.radians), 8 * std::cos(c.radians), 0),
                         1e-4f))
            << c.type;
    }
}

TEST_F(CatalogTest, ElementImpactClusterRepeatsBySecondWord) {
    const struct {
        float count;
        size_t impacts;
    } cases[] = {{5, 5}, {1, 1}, {0, 1}, {1.9f, 1}, {NAN, 1}, {-3, 1}, {1e9f, 65}}; // 64 more at most
    effecttest::SoundRecorder sounds;
    for (const auto& c : cases) {
        CEffect::ClearAll();
        sounds.Clear();
        SEffectRequest q = Request(154, 2);
        q.SetValue(c.count);
        CreateEffect(q);
        const std::vector<CBillboard*> spikes = PiecesOf("ball_03");
        ASSERT_EQ(spikes.size(), c.impacts) << c.count;
        EXPECT_EQ(spikes[0]->initial.color, 0x7864F064u) << "green";
        EXPECT_FLOAT_EQ(spikes[0]->initial.rotation, 1.5707963f) << "at 90 degrees";
        EXPECT_DOUBLE_EQ(spikes.back()->time, -0.05 * (double)(c.impacts - 1)) << c.count;
        EXPECT_TRUE(Near(spikes[0]->initial.position, q.position));
        for (CBillboard* spike : spikes) {
            EXPECT_LE(std::fabs(spike->initial.position.x - q.position.x), 2.0f) << "within the size";
            EXPECT_LE(std::fabs(spike->initial.position.y - q.position.y), 1.0f) << "within half the size";
            EXPECT_EQ(spike->initial.position.z, q.position.z);
        }
    }
    EXPECT_TRUE(log.contains("effect 154 asks for")) << "the capped count is logged";
}

TEST_F(CatalogTest, ElementImpactOfId291SoundsOnce) {
    effecttest::SoundRecorder sounds;
    CreateEffect(Request(291));
    EXPECT_EQ(Outline(Pieces()), "ball_03 ball_02 hit1 hit2");
    EXPECT_EQ(sounds.Heard(), "sb024");
}

} // namespace

} // namespace BloodAndSlashHits_test
