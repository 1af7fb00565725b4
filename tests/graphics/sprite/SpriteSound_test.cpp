// Sprite sounds with a sound device (pumped, no audio output): loaded per occurrence into the data's slots,
// played when the frame before them ends, silent when a long step passes them.
#include "graphics/sprite/ISprite.h"

#include "app/DirectSound.h"
#include "app/Volume.h"
#include "platform/windows.h"
#include "tests/support/graphics/SpriteFixtures.h"
#include "tests/support/platform/SoundFixtures.h"

namespace SpriteSound_test {

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class SpriteSoundTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DirectSoundSetPumpMode(true);
        static bool registered = false;
        if (!registered) {
            WNDCLASSEXA wc{};
            wc.cbSize = sizeof(wc);
            wc.lpfnWndProc = Proc;
            wc.lpszClassName = "SpriteSoundTest";
            ASSERT_NE(RegisterClassExA(&wc), 0);
            registered = true;
        }
        window =
            CreateWindowExA(0, "SpriteSoundTest", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_EQ(DirectSound::Initialize(window), S_OK);
        const std::string tone = soundfixtures::Pcm16(soundfixtures::Tone(440, 22050, 1, 22050, 0.5));
        folder.Write("sound/hit.wav", soundfixtures::Wav(1, 22050, 16, tone));
        savedLevel = quillon::sound::g_sound_level;
        quillon::sound::g_sound_level = 10000;
    }
    void TearDown() override {
        while (!ISprite::Registry().empty())
            delete ISprite::Registry().back();
        if (g_pDirectSound) {
            g_pDirectSound->Release();
            DeleteDirectSound(g_pDirectSound);
            g_pDirectSound = nullptr;
        }
        DestroyWindow(window);
        DirectSoundSetPumpMode(false);
        quillon::sound::g_sound_level = savedLevel;
    }
    ISprite* Make(const std::string& text) {
        folder.Write("sprite/beep.spr",
                     spritetest::SpriteBytes(spritetest::Source("SPA4", {}, {{"go", text}}, "")));
        ISprite* s = ISprite::Create(u"beep", 1);
        EXPECT_NE(s, nullptr) << log.text();
        return s;
    }
    static bool Playing(DSSound* sound) { return (sound->GetStatus() & DSBSTATUS_PLAYING) != 0; }

    spritetest::ProgramFolder folder;
    testsupport::LogCapture log;
    HWND window = nullptr;
    int32_t savedLevel = 0;
};

TEST_F(SpriteSoundTest, EachNamedSoundTakesASlotAndPlaysBeforeTheNextFrame) {
    ISprite* s = Make("p1a(hit)2(hit)3");
    const SpriteData& d = *s->data;
    EXPECT_EQ(d.soundCount, 2) << "every occurrence loads its own slot";
    ASSERT_NE(d.sounds[0], nullptr);
    ASSERT_NE(d.sounds[1], nullptr);
    const uint16_t* c = d.animations[0].Commands();
    const std::vector<uint16_t> stream(c, c + 11);
    EXPECT_EQ(stream, (std::vector<uint16_t>{0xFFFD, 1, 0xFF03, 0, 0xFF04, 0, 2, 0xFF04, 1, 3, 0xFF01}));
    s->SetAnimation("go", SPRITE_PLAYING);
    EXPECT_FALSE(Playing(d.sounds[0]));
    s->Step(0.025);
    EXPECT_TRUE(Playing(d.sounds[0]));
    EXPECT_EQ(d.sounds[0]->volume, 0);
    EXPECT_FALSE(Playing(d.sounds[1]));
}

TEST_F(SpriteSoundTest, SoundsOfPassedFramesStaySilent) {
    ISprite* s = Make("p1(hit)2 p3");
    s->SetAnimation("go", SPRITE_PLAYING);
    s->Step(0.05); // past the whole first list
    EXPECT_EQ(s->frameId, 3);
    EXPECT_FALSE(Playing(s->data->sounds[0]));
}

TEST_F(SpriteSoundTest, MissingSoundsAreLeftOut) {
    ISprite* s = Make("p1(absent)2");
    EXPECT_EQ(s->data->soundCount, 0);
    const uint16_t* c = s->data->animations[0].Commands();
    EXPECT_EQ(std::vector<uint16_t>(c, c + 4), (std::vector<uint16_t>{0xFFFD, 1, 2, 0xFF01}));
}

} // namespace

} // namespace SpriteSound_test
