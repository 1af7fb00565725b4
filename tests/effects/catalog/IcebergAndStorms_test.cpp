// The iceberg and the storm spells with a stand-in for the graphics services (a field model that loads,
// or not, with a box of our choosing): the iceberg's sparkles, shatter and streaks at any frame rate, its
// hiding and end; the tempest's draw factors, bolts and end without a model; the catastrophe's end and the
// camera work both give back.
#include "effects/EffectGraphics.h"
#include "effects/EffectModel.h"
#include "effects/EffectView.h"
#include "effects/Lightning.h"
#include "effects/catalog/Catastrophe.h"
#include "effects/catalog/FadesAndLights.h"
#include "effects/catalog/Iceberg.h"
#include "effects/catalog/RainOfFire.h"
#include "tests/effects/catalog/CatalogKit.h"

#include <cmath>

namespace IcebergAndStorms_test {

namespace {

using namespace catalogtest;

const D3DXVECTOR3 P(0, 0, 10);

// Field models that load (or not) with a fixed box, remembering what is asked of them.
class FieldGraphics : public IEffectGraphics {
  public:
    CFieldMap* LoadFieldMap(const WCHAR* path) override {
        paths.emplace_back(path, path + std::char_traits<char16_t>::length(path));
        return loads ? reinterpret_cast<CFieldMap*>(&token) : nullptr;
    }
    void WidenFieldMapBounds(CFieldMap*, D3DXVECTOR3* min, D3DXVECTOR3* max) override {
        *min = boxMin;
        *max = boxMax;
    }
    void SetFieldModelMatrix(CFieldMap*, const D3DXMATRIX* m) override { matrices.push_back(*m); }
    void StartFieldModelAnimation(CFieldMap*, int set, double at) override {
        animations.push_back({set, at});
    }
    void UpdateFieldModelFrames(CFieldMap*) override { ++frameUpdates; }
    void ShowFieldModel(CFieldMap*, bool shown) override { shows.push_back(shown); }

    bool loads = true;
    int token = 0;
    D3DXVECTOR3 boxMin{-10, 0, -10}, boxMax{10, 30, 10};
    std::vector<std::u16string> paths;
    std::vector<D3DXMATRIX> matrices;
    std::vector<std::pair<int, double>> animations;
    int frameUpdates = 0;
    std::vector<bool> shows;
};

class FieldSpellTest : public CatalogTest {
  protected:
    void SetUp() override {
        CatalogTest::SetUp();
        SetEffectGraphics(&graphics);
    }
    void TearDown() override {
        CatalogTest::TearDown();
        SetEffectGraphics(nullptr);
    }
    template <class T> EffectRef<T> Make(int id, float s) {
        CreateEffect(Request(id, s));
        const std::vector<T*> live = Live<T>();
        EXPECT_EQ(live.size(), 1u);
        return EffectRef<T>(live.empty() ? nullptr : live[0]);
    }
    FieldGraphics graphics;
};

bool Finite(const D3DXVECTOR3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST_F(FieldSpellTest, IcebergGrowsItsModelAndRisesInFiveSparkleSetsAFrame) {
    effecttest::SoundRecorder sounds;
    EffectRef<efEffect::CIceberg> ice = Make<efEffect::CIceberg>(425, 2.0f);
    ASSERT_TRUE(ice);
    EXPECT_EQ(sounds.Heard(), "ef077b");
    EXPECT_EQ(graphics.paths.size(), 1u);
    EXPECT_NE(graphics.paths[0].find(u"ice04"), std::u16string::npos);
    ASSERT_EQ(graphics.matrices.size(), 1u);
    EXPECT_FLOAT_EQ(graphics.matrices[0]._11, 1.4f) << "scaled 0.7 S across";
    EXPECT_FLOAT_EQ(graphics.matrices[0]._22, 0.5f) << "and 0.25 S up";
    EXPECT_FLOAT_EQ(graphics.matrices[0]._43, P.z);
    EXPECT_EQ(graphics.animations, (std::vector<std::pair<int, double>>{{0, 0.0}}));
    EXPECT_EQ(graphics.frameUpdates, 1);
    EXPECT_EQ(EffectCameraWork::Get().users, 1);
    EXPECT_FLOAT_EQ(ice->radius, 98.0f);
    EXPECT_FLOAT_EQ(ice->height, 30.0f);
    Step(0);
    const int start = PieceWatch::Offered();
    for (int frame = 1; frame <= 25; ++frame) {
        const int before = PieceWatch::Offered();
        const size_t ringsBefore = PiecesOf("circle_11").size();
        Step(0.05);
        // Five sets of a cross and two glows a frame (the frame of 0.5 s adds a ring and two flares); the sum
        // of the steps may put a tick on either side of a frame's end.
        const int extra = PiecesOf("circle_11").size() > ringsBefore ? 3 : 0;
        const int made = PieceWatch::Offered() - before - extra;
        EXPECT_EQ(made % 3, 0) << frame;
        EXPECT_GE(made / 3, 4) << frame;
        EXPECT_LE(made / 3, 6) << frame;
    }
    EXPECT_NEAR(PieceWatch::Offered() - start, 125 * 3 + 3, 3) << "a set every hundredth of a second";
    const std::vector<CBillboard*> rings = PiecesOf("circle_11");
    ASSERT_EQ(rings.size(), 1u) << "the ring at 0.5 s";
    EXPECT_FLOAT_EQ(rings[0]->sizeTrack.a.x, 0.8f * 10.5f * 2.0f) << "R is 10.5 S";
}

TEST_F(FieldSpellTest, IcebergShattersUpwardsAndHidesItsModelBeforeItEnds) {
    Look(D3DXVECTOR3(0, 80, 10), P); // looking straight down: the turn towards the viewer is none
    CEffectView::Get()->Update();
    EffectRef<efEffect::CIceberg> ice = Make<efEffect::CIceberg>(425, 1.0f);
    Step(0);
    double t = 0;
    while (t < 4.85) {
        Step(0.05);
        t += 0.05;
    }
    CEffect::ClearAll(); // the pieces so far; the iceberg goes with them, so make another at the same time
    ice = Make<efEffect::CIceberg>(425, 1.0f);
    Step(0);
    ice->time = 4.85;
    Step(0.1);
    std::vector<CBillboard*> crosses, shards;
    for (CBillboard* b : Pieces()) {
        if (dynamic_cast<CBBAfter*>(b) && TextureName(b) == "cross_00")
            crosses.push_back(b);
        if (TextureName(b) == "ice_04" || TextureName(b) == "ice_05")
            shards.push_back(b);
    }
    ASSERT_EQ(crosses.size(), 64u);
    ASSERT_EQ(shards.size(), 64u);
    for (const CBillboard* b : crosses) {
        EXPECT_GE(b->positionTrack.a.y, P.y - 1e-4f);
        EXPECT_EQ(b->initial.color, 0x006464C8u) << "unseen at first";
    }
    for (const CBillboard* b : shards) {
        EXPECT_GE(b->positionTrack.a.y, P.y - 1e-4f);
        const D3DXVECTOR4 uv = b->initial.uv;
        EXPECT_FLOAT_EQ(uv.z - uv.x, 0.5f) << "a quarter of the sheet";
        if (TextureName(b) == "ice_04")
            EXPECT_EQ(uv, D3DXVECTOR4(0.5f, 0.5f, 1, 1));
        else
            EXPECT_FALSE(uv.x == 0 && uv.y == 0.5f) << "never the bottom-left quarter";
    }
    EXPECT_TRUE(graphics.shows.empty());
    ice->time = 6.15;
    Step(0.1);
    EXPECT_EQ(graphics.shows, std::vector<bool>{false}) << "hidden from 6.2 s";
    Step(0.1);
    EXPECT_EQ(graphics.shows.size(), 2u) << "every frame";
    ice->time = 6.75;
    Step(0.1);
    EXPECT_FALSE(ice) << "ends at 6.8 s";
    EXPECT_EQ(EffectCameraWork::Get().users, 0);
    const std::vector<efEffect::CFieldFade*> fades = Live<efEffect::CFieldFade>();
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_DOUBLE_EQ(fades[0]->duration, 1.0);
    EXPECT_FLOAT_EQ(fades[0]->targetLevel, 1.0f);
    EXPECT_DOUBLE_EQ(fades[0]->wait, 0);
}

// The streaks of the frame that crosses the shatter begin a hair before it; at any frame rate none of them
// may take its place from the root of a negative number.
TEST_F(FieldSpellTest, IcebergStreaksStayFiniteAtAnyFrameRate) {
    for (double fps : {30.0, 60.0, 144.0}) {
        CEffect::ClearAll();
        EffectRef<efEffect::CIceberg> ice = Make<efEffect::CIceberg>(425, 1.0f);
        Step(0);
        const double dt = 1.0 / fps;
        while (ice && ice->time < 5.6) {
            Step(dt);
            for (const CBillboard* b : PiecesOf("ball_02"))
                ASSERT_TRUE(Finite(b->initial.position)) << fps << " fps at " << ice->time;
        }
    }
}

TEST_F(FieldSpellTest, IcebergWithoutItsModelEndsInItsFirstUpdate) {
    graphics.loads = false;
    effecttest::SoundRecorder sounds;
    EffectRef<efEffect::CIceberg> ice = Make<efEffect::CIceberg>(425, 1.0f);
    EXPECT_EQ(sounds.Heard(), "ef077b");
    EXPECT_TRUE(graphics.animations.empty());
    Step(0);
    EXPECT_FALSE(ice);
    EXPECT_TRUE(Pieces().empty());
    EXPECT_EQ(EffectCameraWork::Get().users, 0);
}

TEST(TempestFactors, RevealHoldAndFade) {
    const struct {
        double u;
        float a, b;
    } cases[] = {{0, 0, -2}, {1, 1.5f, -0.5f}, {3, 1, 1}, {4.99, 1, 1}, {6, 1.5f, -0.5f}, {7, 0, -2}};
    for (const auto& c : cases) {
        const D3DXVECTOR2 f = efEffect::CTempest::Factors(c.u);
        EXPECT_FLOAT_EQ(f.x, c.a) << c.u;
        EXPECT_FLOAT_EQ(f.y, c.b) << c.u;
    }
}

TEST_F(FieldSpellTest, TempestStrikesInsideItsModelAndSweepsUpStones) {
    effecttest::SoundRecorder sounds;
    EffectRef<efEffect::CTempest> storm = Make<efEffect::CTempest>(427, 2.0f);
    ASSERT_TRUE(storm);
    EXPECT_EQ(sounds.Heard(), "ef077b");
    const float size = 1.2f;
    EXPECT_FLOAT_EQ(storm->radius, 0.5f * size * std::sqrt(800.0f));
    EXPECT_FLOAT_EQ(storm->height, size * 30);
    Step(0);
    int stones = 0;
    size_t fades = 0;
    while (storm && storm->time < 4.5) {
        Step(0.05);
        for (const CLightningVolt* bolt : Live<CLightningVolt>()) {
            const D3DXVECTOR3 g = bolt->to - P;
            const float rho = std::hypot(g.x, g.z);
            EXPECT_GE(rho, 0.1f * storm->radius - 1e-3f);
            EXPECT_LE(rho, 0.7f * storm->radius + 1e-3f);
            EXPECT_NEAR(bolt->from.y - bolt->to.y, storm->height, 1e-3);
        }
        stones = std::max(stones, (int)Live<efEffect::CCatasStone>().size());
        if (storm->time < 1.6)
            fades = Live<efEffect::CFieldFade>().size();
    }
    EXPECT_FALSE(Live<CLightningVolt>().empty());
    EXPECT_GT(stones, 0);
    EXPECT_EQ(fades, 1u) << "the field darkens at 1.5 s";
    double t = storm->time;
    while (storm && t < 10) {
        Step(0.05);
        t += 0.05;
    }
    EXPECT_NEAR(t, 7.0, 0.051) << "it ends at 7 s";
    EXPECT_EQ(EffectCameraWork::Get().users, 0);
}

TEST_F(FieldSpellTest, TempestWithoutItsModelEndsAtOnce) {
    graphics.loads = false;
    effecttest::SoundRecorder sounds;
    EffectRef<efEffect::CTempest> storm = Make<efEffect::CTempest>(427, 1.0f);
    EXPECT_EQ(sounds.Heard(), "ef077b") << "played before it knows";
    Step(0);
    EXPECT_FALSE(storm);
    EXPECT_EQ(EffectCameraWork::Get().users, 0);
}

TEST_F(FieldSpellTest, CatastropheEndsAtSevenAndAHalfAndGivesTheCameraBack) {
    EffectRef<efEffect::CCatastrophe> quake = Make<efEffect::CCatastrophe>(426, 1.0f);
    EXPECT_EQ(EffectCameraWork::Get().users, 1);
    Step(0);
    double t = 0;
    int stones = 0;
    while (quake && t < 10) {
        Step(0.1);
        t += 0.1;
        stones = std::max(stones, (int)Live<efEffect::CCatasStone>().size());
    }
    EXPECT_NEAR(t, 7.5, 0.11);
    EXPECT_GT(stones, 100) << "33 a second for 4.4 s, each living 2.4 s or more";
    EXPECT_EQ(EffectCameraWork::Get().users, 0);
    EXPECT_EQ(Live<efEffect::CFieldFade>().size(), 1u);
}

} // namespace

} // namespace IcebergAndStorms_test
