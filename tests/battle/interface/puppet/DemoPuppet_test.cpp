// The demo's puppet data and beast model as the build ships them in the game folder, read through the real
// file layer.
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/puppet/model_t.h"
#include "battle/interface/puppet/puppet_loader.h"

#include "graphics/field/FieldMap.h"
#include "graphics/mesh/Model.h"
#include "graphics/mesh/SkinningPool.h"
#include "qlib/FileName.h"
#include "tests/support/graphics/SpriteFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <string>

namespace DemoPuppet_test {

namespace {

using namespace quillon::puppet;

class DemoPuppet : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const char* old = std::getenv("VELMORRA_PROGRAM_DIR"))
            saved_ = old;
        setenv("VELMORRA_PROGRAM_DIR", VELMORRA_GAME_DIR, 1);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        InstallFieldModels();
    }
    void TearDown() override {
        WaitSkinning();
        SetFieldModels(nullptr);
        SetModelFieldHooks({});
        if (saved_.empty())
            unsetenv("VELMORRA_PROGRAM_DIR");
        else
            setenv("VELMORRA_PROGRAM_DIR", saved_.c_str(), 1);
    }
    spritetest::FakeDeviceWorld world;
    testsupport::LogCapture log;

  private:
    std::string saved_;
};

TEST_F(DemoPuppet, TheDataNamesTheDemoPuppets) {
    std::shared_ptr<shared_t> data = acquire_shared_data();
    EXPECT_FALSE(log.contains("btPuppet")) << log.text();
    const puppet_data_t& beast = find_record(*data, 'M', wide_t(u"ENEMY\\DEMOBEAST"));
    EXPECT_EQ(beast.is_model, 1);
    ASSERT_EQ(beast.locater_names.size(), 4u);
    EXPECT_STREQ(beast.locater_names[0].c_str(), "R_HAND");
    EXPECT_EQ(beast.shadow_anchors, std::vector<int32_t>{1});
    ASSERT_TRUE(beast.locus_edge && beast.faces && beast.accessory_anchors);
    EXPECT_STREQ(beast.faces->material.c_str(), "face");
    ASSERT_EQ(beast.faces->faces.size(), 6u);
    EXPECT_EQ(beast.faces->faces[5].kind, face_entry_t::animation);
    for (const char* name : {"STAND", "BASIC", "DAMAGE", "DEAD", "RUN", "ATTACK0"})
        EXPECT_EQ(beast.motions.count(narrow_t(name)), 1u) << name;
    const anime_inf_t& attack = *beast.motions.at(narrow_t("ATTACK0"));
    EXPECT_EQ(attack.events.size(), 5u) << "a sound, two smokes, the blade shown and its trail";
    EXPECT_TRUE(attack.source->has_marks);
    EXPECT_DOUBLE_EQ(attack.source->mark_h, 0.35);
    EXPECT_TRUE(find_record(*data, 'M', wide_t(u"")).motions.count(narrow_t("DAMAGE")));
    EXPECT_EQ(find_record(*data, 'S', wide_t(u"UNIT\\CH001")).is_sprite, 1);
    EXPECT_TRUE(find_record(*data, 'S', wide_t(u"")).motions.count(narrow_t("DAMAGE")));
    EXPECT_EQ(find_record(*data, 'E', wide_t(u".EFFECT_2")).motions.size(), 1u);
}

TEST_F(DemoPuppet, TheBeastLoadsAndPlaysItsSets) {
    auto beast = quillon::pre_shared::make_pre_shared<implement_t>(
        static_cast<puppet_t*>(nullptr), static_cast<quillon::core::core_t*>(nullptr), 'M',
        wide_t(u"ENEMY\\DEMOBEAST"), 1.0f, false);
    model_t& body = dynamic_cast<model_t&>(*beast->holder);
    ASSERT_NE(body.model, nullptr) << log.text();
    const struct {
        const char* set;
        double period;
    } sets[] = {{"STAND", 1.0},  {"BASIC", 2.0}, {"RUN", 0.5},
                {"DAMAGE", 0.5}, {"DEAD", 0.8},  {"ATTACK", 0.8}};
    for (const auto& s : sets) {
        EXPECT_DOUBLE_EQ(body.motion_length(narrow_t(s.set)), s.period) << s.set;
        EXPECT_TRUE(body.play(narrow_t(s.set), std::numeric_limits<double>::quiet_NaN(), false)) << s.set;
        body.turn(0.25);
        EXPECT_TRUE(body.playing) << s.set;
    }
    EXPECT_TRUE(body.play_loop(narrow_t("DEAD"), 0.0, 0.0, 1));
    body.turn(1.0);
    EXPECT_FALSE(body.playing) << "a counted set ends";
    auto hand = beast->find_locater_at(0);
    auto foot = beast->find_locater_at(1);
    ASSERT_TRUE(hand && foot);
    EXPECT_NEAR(foot->position()->x, -0.6f, 1e-5);
    EXPECT_FALSE(log.contains("error")) << log.text();
}

} // namespace

} // namespace DemoPuppet_test
