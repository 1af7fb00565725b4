// The scenario's sprite factory over the sprite layer: an existence check loads the sprite once for the
// sprite made after it, keeps nothing of a broken or missing one and logs only a broken one.
#include "script/scenario/ScenarioSprites.h"

#include "graphics/sprite/ISprite.h"
#include "graphics/sprite/SpriteData.h"
#include "script/scenario/ScenarioSprite.h"
#include "tests/support/graphics/SpriteFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace ScenarioSprites_test {

namespace {

class ScenarioSpritesTest : public ::testing::Test {
  protected:
    void SetUp() override { scenario::InstallScenarioSprites(); }
    void TearDown() override { SetScenarioSpriteFactory({}); }

    // A sprite file without pictures (textures do not load on the recording device) with one animation.
    void WriteSprite(const std::string& name) {
        folder.Write("sprite/" + name + ".spr",
                     spritetest::SpriteBytes(
                         spritetest::Source("SPA4", {{0, 1, 0, 0, 8, 8, 0, 0}}, {{"FRAME", "p1"}}, "")));
    }

    spritetest::ProgramFolder folder;
    spritetest::FakeDeviceWorld world;
    testsupport::LogCapture log;
};

TEST_F(ScenarioSpritesTest, TheSpriteMadeAfterAnExistenceCheckSharesWhatTheCheckLoaded) {
    WriteSprite("message");
    ASSERT_TRUE(ScenarioSpriteExists(u"message")) << log.text();
    EXPECT_TRUE(ISprite::Registry().empty());
    EXPECT_EQ(SpriteData::CacheSize(), 1u);
    // Without the file the sprite can only come from the data the check loaded.
    std::filesystem::remove(folder.dir().path() / "sprite" / "message.spr");
    std::unique_ptr<IScenarioSprite> sprite = CreateScenarioSprite(u"message");
    ASSERT_NE(sprite, nullptr) << log.text();
    EXPECT_TRUE(sprite->HasData());
    EXPECT_EQ(sprite->FindAnimation("FRAME"), 0);
    EXPECT_EQ(SpriteData::CacheSize(), 1u);
    // Once that sprite is gone nothing of the check stays behind.
    sprite.reset();
    EXPECT_EQ(SpriteData::CacheSize(), 0u);
    EXPECT_FALSE(ScenarioSpriteExists(u"message"));
}

TEST_F(ScenarioSpritesTest, ChecksOfBrokenOrMissingSpritesAnswerNoAndDropWhatAnEarlierCheckKept) {
    WriteSprite("pelo");
    folder.Write("sprite/bad.spr", std::string("SPX2") + std::string(40, '\0'));
    ASSERT_TRUE(ScenarioSpriteExists(u"pelo"));
    EXPECT_EQ(SpriteData::CacheSize(), 1u);
    // A sprite that is not there is a plain "no" (they are optional); only one that is there and broken is
    // logged.
    for (const char16_t* name : {u"missing", u""}) {
        EXPECT_FALSE(ScenarioSpriteExists(name));
        EXPECT_EQ(SpriteData::CacheSize(), 0u);
        EXPECT_TRUE(ISprite::Registry().empty());
        ASSERT_TRUE(ScenarioSpriteExists(u"pelo"));
    }
    EXPECT_FALSE(log.contains("LoadSpriteFile")) << log.text();
    EXPECT_FALSE(ScenarioSpriteExists(u"bad"));
    EXPECT_EQ(SpriteData::CacheSize(), 0u);
    EXPECT_TRUE(ISprite::Registry().empty());
    EXPECT_TRUE(log.contains("LoadSpriteFile")) << log.text();
    // A sprite of another name made after a check does not keep the checked data either.
    ASSERT_TRUE(ScenarioSpriteExists(u"pelo"));
    WriteSprite("voice");
    std::unique_ptr<IScenarioSprite> voice = CreateScenarioSprite(u"voice");
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(SpriteData::CacheSize(), 1u);
}

} // namespace

} // namespace ScenarioSprites_test
