// Accessories on a model puppet: shown while the motion that showed them plays and hidden when it ends,
// placed on their locater (moved, turned and scaled when the show says so), emptied by an empty name, kept
// alive for the battle's resources and reloaded hidden by a copy.
#include "battle/interface/puppet/attachments.h"
#include "battle/interface/puppet/event_t.h"
#include "battle/interface/puppet/model_t.h"

#include "graphics/mesh/D3DObject.h"
#include "graphics/mesh/Model.h"
#include "tests/battle/interface/puppet/AttachmentFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace Accessories_test {

namespace {

using namespace quillon;
using namespace quillon::puppet;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

class AccessoriesTest : public puppettest::AttachmentWorld {
  protected:
    void SetUp() override {
        AttachmentWorld::SetUp();
        // SWING plays STAND for a second and shows slot 0 at its start, moved by (0, 0, 2) from 0.5 s.
        files.set(u"btPuppet", testsupport::tagged_from_json(R"({"m": {"ENEMY\\BEAST": {
            ".l": ["TIP", "nothing"], ".a": [0, 1],
            "SWING": {"aA": [[10, 1, "STAND"]], "bE": [[4, 0, 0], [5, 0.5, 0], [4, 0.5, 0, 0, 0, 2]]}}}})"));
        puppet = Make('M', u"ENEMY\\BEAST");
        puppet->position = D3DXVECTOR3(0, 0, 0);
    }
    void TearDown() override {
        puppet.reset();
        AttachmentWorld::TearDown();
    }
    implement_t::accessory_t* Slot(uint32_t slot) {
        return puppet->accessories && slot < puppet->accessories->size() ? (*puppet->accessories)[slot].get()
                                                                         : nullptr;
    }
    // The frame's update and the preparation, as the scene runs them.
    void Frame(double t) {
        Step(*puppet, t);
        puppet->prepare_body();
    }
    std::shared_ptr<implement_t> puppet;
};

TEST_F(AccessoriesTest, AttachingNeedsANameAnAnchorAndALocater) {
    puppet->attach_accessory(0, wide_t(u"PROP"));
    ASSERT_TRUE(Slot(0));
    EXPECT_TRUE(Slot(0)->model) << "loaded from the mesh folder";
    EXPECT_FALSE(Slot(0)->shown);
    puppet->attach_accessory(1, wide_t(u"PROP"));
    EXPECT_FALSE(Slot(1)) << "anchor 1 names a locater the model lacks";
    puppet->attach_accessory(5, wide_t(u"PROP"));
    EXPECT_FALSE(Slot(5)) << "no anchor for slot 5";
    puppet->attach_accessory(0, wide_t());
    EXPECT_FALSE(Slot(0)) << "an empty name empties the slot";
    puppet->attach_accessory(0, wide_t(u"NOSUCH"));
    ASSERT_TRUE(Slot(0)) << "a model that fails to load leaves an accessory without a model";
    EXPECT_FALSE(Slot(0)->model);
    std::vector<std::shared_ptr<const void>> keep;
    puppet->collect_accessory_models(keep);
    EXPECT_TRUE(keep.empty());
    puppet->attach_accessory(0, wide_t(u"PROP"));
    puppet->collect_accessory_models(keep);
    ASSERT_EQ(keep.size(), 1u);
    EXPECT_EQ(keep[0].get(), Slot(0)->model);
}

TEST_F(AccessoriesTest, TheMotionThatShowsAnAccessoryKeepsItAndItsEndHidesIt) {
    puppet->attach_accessory(0, wide_t(u"PROP"));
    implement_t::accessory_t& prop = *Slot(0);
    Frame(0.0);
    EXPECT_FALSE(prop.shown);
    EXPECT_EQ(prop.model->flags & (CModel::kDrawn | CModel::kUpdated), 0) << "hidden until a motion shows it";
    ASSERT_TRUE(puppet->play_once(narrow_t("SWING"), -1, false, kNaN).first);
    Frame(0.1);
    EXPECT_TRUE(prop.shown);
    EXPECT_FALSE(prop.placed) << "placed at the next transform";
    EXPECT_EQ(prop.model->flags & (CModel::kDrawn | CModel::kUpdated), CModel::kUpdated);
    Frame(0.1);
    EXPECT_TRUE(prop.placed);
    EXPECT_EQ(prop.model->flags & (CModel::kDrawn | CModel::kUpdated), CModel::kDrawn | CModel::kUpdated);
    // Neutral: exactly the locater's matrix.
    const D3DXMATRIX at_tip = *prop.locater->matrix();
    EXPECT_EQ(prop.model->world, at_tip);
    // The hide and the second show at 0.5 s: the new transform moves it by 2 along z.
    Frame(0.4);
    ASSERT_TRUE(prop.transform);
    Frame(0.05);
    D3DXMATRIX moved;
    D3DXMatrixTranslation(&moved, 0, 0, 2);
    moved = moved * *prop.locater->matrix();
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(prop.model->world.m[i / 4][i % 4], moved.m[i / 4][i % 4], 1e-5) << i;
    // A faded puppet hides it; the alpha comes back with the puppet's.
    std::shared_ptr<double> fade = std::make_shared<double>(0.0);
    puppet->fade_sources = std::make_unique<std::vector<std::weak_ptr<const double>>>();
    puppet->fade_sources->push_back(fade);
    puppet->prepare_body();
    EXPECT_FALSE(prop.shown);
    EXPECT_FALSE(prop.placed);
    fade.reset();
    puppet->prepare_body();
    EXPECT_TRUE(prop.shown);
    // The motion ends: its tokens go and the accessory hides.
    Frame(1.0);
    Frame(0.1);
    EXPECT_FALSE(prop.shown);
    EXPECT_EQ(prop.model->flags & (CModel::kDrawn | CModel::kUpdated), 0);
}

TEST_F(AccessoriesTest, ACopyReloadsItsAccessoriesHidden) {
    puppet->attach_accessory(0, wide_t(u"PROP"));
    puppet->play_once(narrow_t("SWING"), -1, false, kNaN);
    Frame(0.1);
    ASSERT_TRUE(Slot(0)->shown);
    auto copy = pre_shared::make_pre_shared<implement_t>(*puppet, puppet->holder->clone());
    ASSERT_TRUE(copy->accessories);
    implement_t::accessory_t& mine = *(*copy->accessories)[0];
    EXPECT_NE(mine.model, Slot(0)->model) << "loaded again";
    EXPECT_TRUE(mine.model);
    EXPECT_FALSE(mine.shown);
    EXPECT_TRUE(mine.show_tokens.empty());
    EXPECT_EQ(mine.name, wide_t(u"PROP"));
}

} // namespace

} // namespace Accessories_test
