// The effect ids whose entries call only the shared spawners, hit presets, sprays and slashes, through the
// factory with the real catalog: the pieces each makes, its sounds, and that every argument an entry passes
// is read by the operation it calls.
#include "tests/effects/catalog/CatalogKit.h"

namespace CatalogIds_test {

namespace {

using namespace catalogtest;

struct IdCase {
    int id;
    float value;
    const char* outline; // the pieces' textures, layer by layer
    const char* sounds;
};

// Shorthands of the recurring groups.
#define SHINE "shine_00 x2 ball_03"
#define FLASH_STAR "ball_03 ball_02 x2 hit1 hit2 x2"
#define IMPACT "ball_03 ball_02 hit1 hit2"

TEST_F(CatalogTest, IdsOfTheSharedHitsMakeTheirPieces) {
    const IdCase cases[] = {
        {12, 0, "ball_03 x16 " SHINE " " SHINE " circle_11 x2 circle_30 x2 hit2 x12", ""},
        {161, 0, "ball_03 x16 " SHINE " " SHINE " circle_11 x2 circle_30 x2 hit2 x12", ""},
        {160, 0, "ball_03 x16 " SHINE " " SHINE " circle_11 circle_30", ""},
        {18, 0, "hit2 x12 " SHINE " " SHINE " hit2 x12 " SHINE " " SHINE " circle_11 x2 circle_30 x2", ""},
        {163, 0, "hit2 x12 " SHINE " " SHINE " hit2 x12", ""},
        {162, 0, "hit2 x12 " SHINE " " SHINE, ""},
        {166, 0.5f, FLASH_STAR " ball_03 x8", ""},
        {167, 0.5f, FLASH_STAR " ball_03 x8 hit2 x12", ""},
        {169, 0.5f, "ball_03 ball_02 x2 hit1 ball_03 x6 hit2 x12", ""},
        {170, 0.5f, FLASH_STAR " ball_03 x4", ""},
        {171, 0.5f, FLASH_STAR " ball_03 x8 hit2 x12", ""},
        {173, 0, "blood_00 x12", ""},
        {174, 0, "blood_00 x13", ""},
        {139, 0, "smoke x2", ""},
        {290, 3, "ball_03 x16 " SHINE, "sb002"},
        {294, 3, "ball_03 x16 " SHINE, "sb002"},
        {291, 0, IMPACT, "sb024"},
        {154, 3, IMPACT " " IMPACT " " IMPACT, "sb024 sb024+0.05 sb024+0.1"},
        {292, 0, FLASH_STAR " ball_03 x8", "sb020"},
        {293, 0, FLASH_STAR " ball_03 x8 hit2 x12", "sb021"},
        {295, 2, "ball_03 x16 " SHINE " hit2 x12", "sb002 sb005"},
        {296, 2, "ball_03 x16 " SHINE " hit2 x12 circle_11 x2", "sb002 sb006"},
        {297, 2, "ball_03 x8 circle_11 x2", "sb024"},
        {298, 2, "ball_02 x2 hit1 ball_03 x8 circle_11 x2", "sb024 sb023"},
        {299, 2, "ball_02 x2 hit1 ball_03 x8 hit2 x12 circle_11 x2", "sb021 sb023"},
        {300, 2, "ball_02 x2 hit1 ball_03 x8 circle_11 x2", "sb024"},
        {301, 2, "ball_02 x2 hit1 ball_03 x8 circle_11 x2", "sb024 sb023"},
        {302, 2, "ball_02 x2 hit1 ball_03 x8 hit2 x12 circle_11 x2", "sb021 sb023"},
        {591, 0, "cross_01 x3", "ef014@90 ef044 ef109b ef044+0.1 ef044+0.2"},
        {615, 0,
         "hit2 x12 ball_03 x8 " SHINE " " SHINE " circle_11 circle_30 " SHINE " " SHINE " " SHINE " " SHINE,
         ""},
        {616, 0,
         "hit2 x12 ball_03 x8 " SHINE " " SHINE " circle_11 circle_30 " SHINE " " SHINE " " SHINE " " SHINE
         " hit2 x12",
         ""},
        {11, 0, "ball_03 x16 " SHINE " " SHINE " circle_11 circle_30", nullptr},
        {164, 0, nullptr, nullptr},
        {165, 0, nullptr, nullptr},
        {168, 0, nullptr, nullptr},
        {172, 0, nullptr, nullptr},
        {373, 0, nullptr, nullptr},
        {437, 0, nullptr, nullptr},
        {454, 0, nullptr, nullptr},
        {455, 0, nullptr, nullptr},
        {461, 0, nullptr, nullptr},
        {505, 0, nullptr, nullptr},
        {506, 0, nullptr, nullptr},
        {625, 0, nullptr, nullptr},
        {626, 0, nullptr, nullptr},
        {654, 0, nullptr, nullptr},
        {655, 0, nullptr, nullptr},
    };
    effecttest::SoundRecorder sounds;
    for (const IdCase& c : cases) {
        CEffect::ClearAll();
        sounds.Clear();
        const size_t unread = TheEffectCatalog().UnreadCallCount();
        SEffectRequest q = Request(c.id);
        q.SetValue(c.value);
        EXPECT_EQ(CreateEffect(q), nullptr) << c.id;
        const std::vector<CBillboard*> pieces = Pieces();
        if (c.outline) {
            EXPECT_EQ(Outline(pieces), c.outline) << c.id;
        } else {
            EXPECT_FALSE(pieces.empty()) << c.id;
        }
        if (c.sounds) {
            EXPECT_EQ(sounds.Heard(), c.sounds) << c.id;
        }
        EXPECT_EQ(TheEffectCatalog().UnreadCallCount(), unread) << c.id << ": an argument went unread";
        // Everything these ids make ends within a few seconds.
        Step(0);
        Step(0.1, 40);
        EXPECT_TRUE(Pieces().empty()) << c.id;
    }
}

TEST_F(CatalogTest, ElementHitsOfIds297To302ReadTheirElementFromTheSecondWord) {
    const struct {
        int id;
        D3DCOLOR streak, ring, glow;
        float glowSize;
    } cases[] = {
        {297, 0xA0643296, 0xDC643296, 0, 0}, // no glow
        {298, 0xA0643296, 0xDC643296, 0xDCC86496, 1.2f},
        {300, 0xA0643296, 0x6E643296, 0xDCC86496, 0.6f}, // faint ring, glow at half the size
    };
    for (const auto& c : cases) {
        CEffect::ClearAll();
        SEffectRequest q = Request(c.id);
        q.SetValue(5.0f); // violet
        CreateEffect(q);
        const std::vector<CBillboard*> streaks = PiecesOf("ball_03");
        ASSERT_EQ(streaks.size(), 8u) << c.id;
        EXPECT_EQ(streaks[0]->initial.color, c.streak) << c.id;
        for (CBillboard* b : streaks) { // 1.7 x (0.4 to 0.6) x a reach of 1.1 sizes
            EXPECT_GE(b->sizeTrack.a.y, 1.7f * 0.4f * 1.1f - 1e-5f) << c.id;
            EXPECT_LT(b->sizeTrack.a.y, 1.7f * 0.6f * 1.1f) << c.id;
        }
        const std::vector<CBillboard*> rings = PiecesOf("circle_11");
        ASSERT_EQ(rings.size(), 2u) << c.id;
        EXPECT_FLOAT_EQ(rings[0]->sizeTrack.a.x, 1.5f * 0.8f) << c.id;
        EXPECT_EQ(rings[0]->initial.color, (c.ring & 0x00FFFFFFu) | ((c.ring >> 25) << 24)) << c.id;
        if (c.glow) {
            const std::vector<CBillboard*> hit1 = PiecesOf("hit1");
            ASSERT_EQ(hit1.size(), 1u) << c.id;
            EXPECT_EQ(hit1[0]->initial.color, c.glow) << c.id;
            EXPECT_FLOAT_EQ(hit1[0]->sizeTrack.a.x, c.glowSize) << c.id;
        }
    }
}

TEST_F(CatalogTest, Id343IsTheYellowHitAtFiveThirdsDelayedByItsValue) {
    effecttest::SoundRecorder sounds;
    SEffectRequest q = Request(343, 3);
    q.SetValue(0.5f);
    CreateEffect(q);
    // The hit, then the strike's ground ring and its warning glow, which brightens from the start.
    const std::vector<CBillboard*> pieces = Pieces();
    EXPECT_EQ(Outline(pieces), "ball_02 x2 hit1 ball_03 x8 circle_11 x3 ball_02");
    for (size_t i = 0; i + 1 < pieces.size(); ++i)
        EXPECT_LE(pieces[i]->time, -0.5) << TextureName(pieces[i]);
    const std::vector<CBillboard*> hit1 = PiecesOf("hit1");
    ASSERT_EQ(hit1.size(), 1u);
    EXPECT_EQ(hit1[0]->initial.color, 0xC8C86432u);
    EXPECT_FLOAT_EQ(hit1[0]->sizeTrack.a.x, 1.2f * 5);
    EXPECT_EQ(sounds.Heard(), "ef153+0.5 ef931+0.5 ef933+0.5 ef931+0.5");
}

TEST_F(CatalogTest, GroundWavesOfId320FaceTheViewerOneAfterAnother) {
    const size_t before = LiveEffects();
    // The catalog counts for the whole program: only this row's calls are looked at.
    const size_t unread = TheEffectCatalog().UnreadCallCount();
    CreateEffect(Request(320, 2));
    EXPECT_EQ(LiveEffects(), before + 8);
    EXPECT_TRUE(Pieces().empty());
    EXPECT_EQ(TheEffectCatalog().UnreadCallCount(), unread);
}

} // namespace

#undef SHINE
#undef FLASH_STAR
#undef IMPACT

} // namespace CatalogIds_test
