// Effect sounds with a recording sink: the 0.05 s rule, volume scaling, delayed sounds in their time group.
#include "effects/EffectSound.h"

#include "app/Volume.h"
#include "platform/win32/paths.h"
#include "tests/support/effects/EffectFixture.h"
#include "tests/support/platform/TempDir.h"

#include <cstdlib>
#include <optional>
#include <string>

namespace EffectSound_test {

namespace {

struct Played {
    int attenuation;
    std::u16string path;
    int flags;
};
std::vector<Played> g_played;

HRESULT Record(int attenuation, const WCHAR* path, int flags) {
    g_played.push_back({attenuation, path, flags});
    return S_OK;
}

class EffectSoundTest : public effecttest::EffectTest {
  protected:
    void SetUp() override {
        EffectTest::SetUp();
        g_played.clear();
        savedLevel = quillon::sound::g_sound_level;
        quillon::sound::g_sound_level = 10000;
        SetEffectSoundSink(&Record);
    }
    void TearDown() override {
        SetEffectSoundSink(nullptr);
        quillon::sound::g_sound_level = savedLevel;
        EffectTest::TearDown();
    }
    int32_t savedLevel = 0;
};

TEST_F(EffectSoundTest, ANameIsPlayedOnceWithinFiftyMilliseconds) {
    EXPECT_EQ(PlayEffectSE(u"se076", 100), S_OK);
    EXPECT_EQ(PlayEffectSE(u"se076", 100), 1);
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(g_played[0].flags, 192);
    // No ".ogg" exists here, so the folder's fallback names the ".wav".
    const std::u16string suffix = u"sound\\se076.wav";
    ASSERT_GE(g_played[0].path.size(), suffix.size());
    EXPECT_EQ(g_played[0].path.substr(g_played[0].path.size() - suffix.size()), suffix);
    CEffect::UpdateAll(0.04);
    EXPECT_EQ(PlayEffectSE(u"se076", 100), 1);
    CEffect::UpdateAll(0.06); // 0.1 s after the first play
    EXPECT_EQ(PlayEffectSE(u"se076", 100), S_OK);
    EXPECT_EQ(g_played.size(), 2u);
    // Passes with a zero step never expire a name.
    CEffect::UpdateAll(0);
    EXPECT_EQ(PlayEffectSE(u"se076", 100), 1);
}

struct VolumeCase {
    int master, percent, context, attenuation; // attenuation -1: nothing played
};

TEST_F(EffectSoundTest, VolumeScalesByMasterPercentAndContext) {
    const VolumeCase cases[] = {
        {8000, 150, 100, 0},     // 12000 clamped to 10000
        {8000, 50, 100, -6000},  // 4000
        {10000, 100, 50, -5000}, // the context halves it
        {9999, 33, 33, -9001},   // 33 * 33 / 100 = 10, 9999 * 10 / 100 = 999
        {0, 100, 100, -1},       // master silent
        {8000, 100, 0, -1},      // context 0
    };
    for (const VolumeCase& c : cases) {
        g_played.clear();
        ClearRecentEffectSounds();
        quillon::sound::g_sound_level = c.master;
        effectVolumeContext = c.context;
        const int result = PlayEffectSE(u"se001", c.percent);
        if (c.attenuation == -1) {
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(g_played.empty());
        } else {
            ASSERT_EQ(g_played.size(), 1u);
            EXPECT_EQ(g_played[0].attenuation, c.attenuation)
                << c.master << " " << c.percent << " " << c.context;
        }
    }
    effectVolumeContext = 100;
}

TEST_F(EffectSoundTest, DelayedSoundsWaitInTheirTimeGroup) {
    EXPECT_EQ(PlayEffectSE(u"se010", 100, 0.5), 1);
    EXPECT_TRUE(g_played.empty());
    // While group 1 is frozen the delay never runs down.
    effectUpdateMask = kEffectMaskScenario;
    for (int i = 0; i < 20; ++i)
        CEffect::UpdateAll(0.1);
    EXPECT_TRUE(g_played.empty());
    effectUpdateMask = kEffectMaskAll;
    for (int i = 0; i < 3; ++i)
        CEffect::UpdateAll(0.125);
    EXPECT_TRUE(g_played.empty());
    CEffect::UpdateAll(0.125);
    ASSERT_EQ(g_played.size(), 1u);
    EXPECT_EQ(CEffectTable::Get().LiveCount(), 0u) << "the delayed sound ends once played";
}

TEST_F(EffectSoundTest, TwoDelayedRequestsFallingDueTogetherPlayOnce) {
    PlayEffectSE(u"se020", 100, 0.25);
    PlayEffectSE(u"se020", 100, 0.25);
    CEffect::UpdateAll(0.125);
    CEffect::UpdateAll(0.125);
    EXPECT_EQ(g_played.size(), 1u);
}

TEST_F(EffectSoundTest, AnEffectMadeInASilentContextPlaysNothing) {
    effectVolumeContext = 0;
    PlayEffectSE(u"se030", 100, 0.1); // the delayed sound captures context 0
    effectVolumeContext = 100;
    CEffect::UpdateAll(0.1);
    CEffect::UpdateAll(0.1);
    EXPECT_TRUE(g_played.empty());
}

// The program folder the test points at, put back when it ends however it ends.
class ProgramFolderScope {
  public:
    ProgramFolderScope() {
        if (const char* now = std::getenv("VELMORRA_PROGRAM_DIR"))
            saved_ = now;
    }
    ~ProgramFolderScope() {
        if (saved_)
            setenv("VELMORRA_PROGRAM_DIR", saved_->c_str(), 1);
        else
            unsetenv("VELMORRA_PROGRAM_DIR");
        CEffect::ClearAll();
    }
    void MoveTo(const testsupport::TempDir& dir) { setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1); }

  private:
    std::optional<std::string> saved_;
};

// A sound's path is looked up once a scene: the next scene (after the clear that ends one) looks again, so a
// program folder that moved in between is followed.
TEST_F(EffectSoundTest, TheSceneAfterTheClearLooksForASoundWhereTheProgramIsNow) {
    testsupport::TempDir first, moved;
    ProgramFolderScope folder;
    const auto playedUnder = [](const testsupport::TempDir& dir) {
        const std::u16string folder = GamePathFromHostPath(dir.path().string());
        return !g_played.empty() && g_played.back().path.rfind(folder, 0) == 0;
    };
    folder.MoveTo(first);
    CEffect::ClearAll();
    ASSERT_EQ(PlayEffectSE(u"se040", 100), S_OK);
    EXPECT_TRUE(playedUnder(first));
    folder.MoveTo(moved);
    CEffect::ClearAll();
    ASSERT_EQ(PlayEffectSE(u"se040", 100), S_OK);
    EXPECT_TRUE(playedUnder(moved)) << "the next scene looks in the folder the program is in now";
    ASSERT_EQ(g_played.size(), 2u);
    EXPECT_NE(g_played[0].path, g_played[1].path);
}

} // namespace

} // namespace EffectSound_test
