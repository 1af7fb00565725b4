// Test objects: directions of a yaw, the transform setters, attributes, tags, the character factory, mesh
// names and the texture reduction of character loads.
#include "tools/efftest/TestObject.h"

#include "app/D3DTexture.h"
#include "platform/win32/registry.h"
#include "qlib/File.h"
#include "qlib/RegistrySettings.h"
#include "tests/support/platform/TempDir.h"
#include "tests/tools/efftest/BenchFixture.h"
#include "tools/efftest/SpriteObj.h"

#include <cstdlib>

namespace TestObject_test {

namespace {

using namespace lumenta;

constexpr float kPi = 3.14159265f;

TEST(TestObject, DirectionOfAYawIsItsFortyFiveDegreeSector) {
    const struct {
        float yaw;
        int32_t index;
    } cases[] = {
        {0.0f, 0},           {kPi / 4, 1},      {kPi, 4},        {-kPi / 2, 6},
        {5 * kPi, 4},        {-0.3f, 0},        {0.4f, 1},       {-kPi, 4},
        {2 * kPi - 0.2f, 0}, {-7 * kPi / 4, 1}, {kPi * 1.5f, 6}, {-kPi * 2.5f, 6},
    };
    for (const auto& c : cases) {
        CObject object;
        object.SetYaw(c.yaw);
        EXPECT_EQ(object.GetDirection(), c.index) << "yaw " << c.yaw;
    }
    // Every index round-trips through its angle; the index is reduced modulo 8 with its sign.
    for (int32_t i = 0; i < 8; ++i) {
        CObject object;
        object.SetDirection(i);
        EXPECT_EQ(object.GetDirection(), i);
        object.SetDirection(i + 8);
        EXPECT_EQ(object.GetDirection(), i);
    }
    CObject turned;
    turned.SetDirection(-2);
    EXPECT_FLOAT_EQ(turned.GetYaw(), -kPi / 2);
}

TEST(TestObject, SettersKeepTheirOrderAndSetYawKeepsPitchAndRoll) {
    CObject object;
    object.SetYawPitchRoll(1, 2, 3);
    EXPECT_EQ(object.GetRotation(), D3DXVECTOR3(2, 1, 3));
    object.SetYaw(0.5f);
    EXPECT_EQ(object.GetRotation(), D3DXVECTOR3(2, 0.5f, 3));
    object.SetRotation(4, 5, 6);
    EXPECT_EQ(object.GetRotation(), D3DXVECTOR3(4, 5, 6));
    object.SetPosition(1, 2, 3);
    object.SetOffset(4, 5, 6);
    object.SetScale(7, 8, 9);
    EXPECT_EQ(object.GetPosition(), D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(object.GetOffset(), D3DXVECTOR3(4, 5, 6));
    EXPECT_EQ(object.GetScale(), D3DXVECTOR3(7, 8, 9));
    const float rgba[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    object.SetColor(rgba);
    EXPECT_EQ(object.GetColor(), D3DXVECTOR4(0.1f, 0.2f, 0.3f, 0.4f));

    object.desc.scale = 2;
    object.desc.radius = 1.5f;
    object.desc.height = 4;
    object.desc.heightOffset = 0.5f;
    EXPECT_EQ(object.GetSize(), D3DXVECTOR3(3, 8.5f, 0));
}

TEST(TestObject, AttributesGrowWithZeros) {
    CObject object;
    object.SetAttribute(3, 7);
    EXPECT_EQ(object.attributes, (std::vector<int32_t>{0, 0, 0, 7}));
    object.SetAttribute(1, -2);
    EXPECT_EQ(object.attributes, (std::vector<int32_t>{0, -2, 0, 7}));
}

TEST(TestObject, DescriptorsStartAtTheDefaultsOfTheirKind) {
    const SObjectDesc d = InitDescriptor(kObjectCamera);
    EXPECT_EQ(d.kind, kObjectCamera);
    EXPECT_EQ(d.scale, 1.0f);
    EXPECT_EQ(d.radius, 0.0f);
    EXPECT_EQ(d.directionMode, 0);
    EXPECT_EQ(CObject().desc.kind, kObjectPlain);
    EXPECT_EQ(CSpriteObj().desc.kind, kObjectSprite);
    EXPECT_EQ(CObject().flags, kObjectActive | kObjectVisible);
}

class ObjectListTest : public efftest::BenchTest {};

TEST_F(ObjectListTest, FindByTagAnswersTheFirstInListOrder) {
    auto a = std::make_shared<CObject>(), b = std::make_shared<CObject>(), c = std::make_shared<CObject>();
    b->tag = -10;
    c->tag = -10;
    ObjectList() = {a, b, c};
    EXPECT_EQ(FindObjectByTag(0), a); // the default tag
    EXPECT_EQ(FindObjectByTag(-10), b);
    EXPECT_EQ(FindObjectByTag(-20), nullptr);
}

TEST_F(ObjectListTest, TheFactoryMakesCharactersOnlyFromFilesThatLoad) {
    efftest::WriteCharacterSprite(folder.dir(), "hero", {"STAND"});
    auto plain = std::make_shared<CObject>();
    ObjectList() = {plain};
    EXPECT_EQ(CreateTestObject(4, u"hero"), nullptr);
    EXPECT_EQ(CreateTestObject(kObjectPlain, u"hero"), nullptr);
    EXPECT_EQ(CreateTestObject(kObjectSprite, u"nobody"), nullptr);
    EXPECT_EQ(CreateTestObject(kObjectModel, u"nobody"), nullptr);
    EXPECT_EQ(ObjectList().size(), 1u);

    std::shared_ptr<CObject> hero = CreateTestObject(kObjectSprite, u"hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->desc.kind, kObjectSprite);
    ASSERT_EQ(ObjectList().size(), 2u);
    EXPECT_EQ(ObjectList()[1], hero);
}

TEST_F(ObjectListTest, ThePlainLoadNamesTheClass) {
    CObject object;
    EXPECT_TRUE(object.Load(u"anything"));
    EXPECT_TRUE(log.contains("lumenta::CObject Loading.")) << log.text();
}

TEST_F(ObjectListTest, MeshNamesStayInsideTheGameFolders) {
    const std::u16string made = MeshPath(u"map\\town");
    EXPECT_EQ(made, FilesProgramFolder() + kLocalizeMarker + u"mesh\\map\\town.x");
    EXPECT_EQ(MeshPath(made.c_str()), made); // a path made already stays
    for (const char16_t* refused :
         {u"\\etc\\town", u"/etc/town", u"C:\\town", u"..\\town", u"map\\..\\..\\town", u""}) {
        log.clear();
        EXPECT_EQ(MeshPath(refused), u"")
            << std::string(refused, refused + std::char_traits<char16_t>::length(refused));
        if (*refused) {
            EXPECT_TRUE(log.contains("refused") || log.contains("leaves its folder")) << log.text();
        }
    }
    const std::u16string climbing = FilesProgramFolder() + u"mesh\\..\\..\\town.x";
    EXPECT_EQ(MeshPath(climbing.c_str()), u"");
    EXPECT_EQ(MeshPath(nullptr), u"");
}

TEST_F(ObjectListTest, CharacterLoadsReduceTexturesByTheSetting) {
    testsupport::TempDir config;
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::string kept = saved ? saved : "";
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    platform::ResetRegistryForTesting();
    const struct {
        int32_t stored;
        bool present;
        int32_t divisor;
    } cases[] = {{0, false, 1}, {0, true, 1}, {2, true, 4}, {-3, true, 1}, {40, true, 1 << 30}};
    for (const auto& c : cases) {
        if (c.present)
            RegWriteDword(DWORD(c.stored), u"main", u"CharReduce");
        else
            RegEraseValue(u"main", u"CharReduce");
        {
            CharReduceScope scope;
            EXPECT_EQ(TextureSizeDivisor, c.divisor) << "CharReduce " << c.stored;
        }
        EXPECT_EQ(TextureSizeDivisor, 1);
    }
    if (saved)
        setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
    platform::ResetRegistryForTesting();
}

} // namespace

} // namespace TestObject_test
