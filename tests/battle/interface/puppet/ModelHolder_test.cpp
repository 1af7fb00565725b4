// The model body and its locaters on a hand-written model: loading, loop counting, cross-fades from the last
// pose shown, smooth turning, the world matrix, shared mesh alpha, and frames found by the end of their
// names.
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/puppet/model_t.h"
#include "scene/render_nodes.h"

#include "tests/battle/interface/puppet/PuppetFixture.h"

#include <cmath>
#include <limits>

namespace ModelHolder_test {

namespace {

using namespace quillon::puppet;
using puppettest::PuppetWorld;

constexpr float kDegree = 0.017453292f;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

class ModelHolderTest : public PuppetWorld {
  protected:
    // A model body on its own, playing nothing.
    static std::unique_ptr<model_t> Beast(bool fast_turn = false) {
        return std::make_unique<model_t>(wide_t(u"ENEMY\\BEAST"), fast_turn, 0, nullptr);
    }
    static model_t& Body(implement_t& puppet) { return dynamic_cast<model_t&>(*puppet.holder); }
};

TEST(WrapLoopStart, WholePeriodsUseUpLoops) {
    struct Case {
        double period, start;
        int32_t count;
        double start_out;
        int32_t count_out;
    } cases[] = {
        {1.0, 2.5, 3, 0.5, 1},
        {1.0, 2.5, 2, 0.5, 0},
        {1.0, 0.25, 2, 0.25, 2},
        {1.0, 2.5, -4, 2.5, 0},
        {0.0, 2.5, 3, 0.0, 3},
        {-1.0, 2.5, 3, 0.0, 3},
        {1.0, 1.7976931348623157e308, 5, 1.0, 0},
        {1.0, 1e300, 5, 1e300, 0},
        {0.5, 1e9, 2000000000, 0.0, 0},
        {0.5, 1e9 + 0.25, 2000000001, 0.25, 1},
    };
    for (const Case& c : cases) {
        double start = c.start;
        int32_t count = c.count;
        wrap_loop_start(start, count, c.period);
        EXPECT_DOUBLE_EQ(start, c.start_out) << c.period << " " << c.start << " " << c.count;
        EXPECT_EQ(count, c.count_out) << c.period << " " << c.start << " " << c.count;
    }
    double start = std::numeric_limits<double>::infinity();
    int32_t count = 3;
    wrap_loop_start(start, count, std::numeric_limits<double>::infinity());
    EXPECT_EQ(start, 0.0);
}

TEST_F(ModelHolderTest, LoadsTheModelAndPlaysItsSets) {
    auto owned = Beast();
    model_t& body = *owned;
    ASSERT_NE(body.model, nullptr) << log.text();
    EXPECT_EQ(body.model->flags & (CModel::kDrawn | CModel::kUpdated), 0);
    EXPECT_EQ(body.frame_rate(), 60);
    EXPECT_DOUBLE_EQ(body.motion_length(narrow_t("STAND")), 1.0);
    EXPECT_DOUBLE_EQ(body.exact_motion_length(narrow_t("damage")), 0.5);
    EXPECT_EQ(body.motion_length(narrow_t()), 0.0);
    EXPECT_FALSE(body.play(narrow_t("RUN"), kNaN, false));
    EXPECT_FALSE(body.playing);
    ASSERT_TRUE(body.play(narrow_t("STAND"), kNaN, false));
    EXPECT_TRUE(body.playing);
    EXPECT_EQ(body.model->flags & CModel::kUpdated, 0) << "the update flag is set only during updates";
    // A play_range of an unknown name stops what runs.
    EXPECT_FALSE(body.play_range(narrow_t("RUN"), kNaN, 0.0));
    EXPECT_FALSE(body.playing);

    // Models that fail to load leave a body that does nothing.
    auto missing = puppettest::MakeBodyOf('M', u"NOWHERE");
    model_t& none = Body(*missing);
    EXPECT_EQ(none.model, nullptr);
    EXPECT_FALSE(none.play(narrow_t("STAND"), kNaN, false));
    EXPECT_EQ(none.motion_length(narrow_t("STAND")), 0.0);
    EXPECT_EQ(none.find_locater(missing, "TIP"), nullptr);
}

TEST_F(ModelHolderTest, NamesOutsideTheMeshFolderAreRefused) {
    folder.Write("outside.x", puppettest::kProp);
    CModel* climbing = load_model(wide_t(u"..\\outside"), 0, 0);
    EXPECT_EQ(climbing, nullptr);
    EXPECT_TRUE(log.contains("mesh folder")) << log.text();
    // A name that climbs out and back in is found.
    CModel* back = load_model(wide_t(u"..\\MESH\\PROP"), 0, 0);
    ASSERT_NE(back, nullptr);
    back->Release();
}

TEST_F(ModelHolderTest, CountedLoopsAndTheEndPose) {
    auto owned = Beast();
    model_t& body = *owned;
    // Start 1.25 into three loops of a 0.5 s set: two whole periods skipped, 0.25 with one loop left.
    ASSERT_TRUE(body.play_loop(narrow_t("DAMAGE"), 0.0, 1.25, 3));
    EXPECT_EQ(body.loop_count, 1);
    EXPECT_TRUE(body.playing);
    body.turn(0.3);
    EXPECT_FALSE(body.playing) << "the last loop ended";
    // Count 0 shows the last frame at once and plays until the end callback fires.
    ASSERT_TRUE(body.play_loop(narrow_t("DAMAGE"), 0.0, 0.0, 0));
    EXPECT_EQ(body.history.front().mode, model_t::mode_hold);
    body.turn(1.0 / 60);
    EXPECT_FALSE(body.playing);
    // Two loops from the start run for two periods.
    ASSERT_TRUE(body.play_loop(narrow_t("DAMAGE"), 0.0, 0.0, 2));
    body.turn(0.6);
    EXPECT_TRUE(body.playing);
    body.turn(0.45);
    EXPECT_FALSE(body.playing);
}

TEST_F(ModelHolderTest, ARestartFadesFromTheLastPoseShownLongEnough) {
    auto owned = Beast();
    model_t& body = *owned;
    ASSERT_TRUE(body.play(narrow_t("STAND"), kNaN, false));
    EXPECT_EQ(body.last_blend, 0.0) << "nothing was shown before";
    body.turn(0.9);
    ASSERT_TRUE(body.play(narrow_t("DAMAGE"), kNaN, false));
    // STAND had reached 0.9: min(0.25, 0.9 x min(0.5, 0.9)).
    EXPECT_DOUBLE_EQ(body.last_blend, 0.25);
    // At once again: DAMAGE was hardly shown, STAND was (0.9 s), with 0.1 s left: 0.9 x 0.1.
    ASSERT_TRUE(body.play(narrow_t("STAND"), kNaN, false));
    EXPECT_NEAR(body.last_blend, 0.09, 1e-9);
    EXPECT_NEAR(body.history[2].reached, 0.9, 1e-9);
    // A blend the caller gives caps the computed one; 0 starts without a fade.
    body.turn(0.5);
    ASSERT_TRUE(body.play(narrow_t("DAMAGE"), 0.0, false));
    EXPECT_EQ(body.last_blend, 0.0);
    body.turn(0.3);
    ASSERT_TRUE(body.play(narrow_t("STAND"), 0.1, false));
    EXPECT_DOUBLE_EQ(body.last_blend, 0.1);
    // The history keeps the last ten starts.
    for (int i = 0; i < 12; ++i)
        body.play(narrow_t(i % 2 ? "STAND" : "DAMAGE"), 0.0, false);
    EXPECT_EQ(body.history.size(), model_t::history_size);
}

TEST_F(ModelHolderTest, TurningTakesTheShortWayAndSnaps) {
    auto owned = Beast();
    model_t& body = *owned;
    body.target_facing = 350 * kDegree;
    body.turn(1.0 / 60);
    EXPECT_FLOAT_EQ(body.facing(), 350 * kDegree) << "the first turn takes the target";
    body.target_facing = 10 * kDegree;
    body.turn(1.0 / 60);
    // Each 1/60 s substep at rate 5 closes 1/12 of the remaining 20 degrees, forward through 0.
    EXPECT_NEAR(body.facing(), (350 + 20.0 / 12) * kDegree, 1e-5);
    for (int i = 0; i < 300 && body.facing() != body.target_facing; ++i)
        body.turn(1.0 / 60);
    EXPECT_EQ(body.facing(), 10 * kDegree) << "within 0.1 degree it snaps";
    // After reset_facing the reported facing stays until the next update, which snaps.
    body.target_facing = 90 * kDegree;
    body.reset_facing();
    EXPECT_EQ(body.facing(), 10 * kDegree);
    body.turn(0.0);
    EXPECT_FLOAT_EQ(body.facing(), 90 * kDegree);
    // A facing that is not a number is not taken.
    body.target_facing = std::numeric_limits<float>::quiet_NaN();
    body.turn(1.0 / 60);
    body.update_transform(nullptr, D3DXVECTOR3(1, 2, 3), D3DXVECTOR2(1, 1), 0, 0, 0, 0xFFFFFFFF);
    EXPECT_FLOAT_EQ(body.facing(), 90 * kDegree);
    EXPECT_FALSE(std::isnan(body.model->world._11));
    // A fast turner closes 1/6 per substep.
    EXPECT_EQ(Beast(true)->turn_rate, 10.0f);
}

TEST_F(ModelHolderTest, TheWorldMatrixFollowsPositionScaleFacingAndTilt) {
    auto owned = Beast();
    model_t& body = *owned;
    body.target_facing = 0.0f;
    body.update_transform(nullptr, D3DXVECTOR3(5, 0, -5), D3DXVECTOR2(2, 3), 0.0f, 0.0f, 0.0f, 0x80FFFFFF);
    EXPECT_EQ(body.alpha, 0x80);
    // Yaw = facing + pi turns x to -x; scale (2, 3, 2); then the position.
    const D3DXMATRIX& w = body.model->world;
    EXPECT_NEAR(w._11, -2.0f, 1e-5);
    EXPECT_NEAR(w._22, 3.0f, 1e-5);
    EXPECT_NEAR(w._33, -2.0f, 1e-5);
    EXPECT_EQ(w._41, 5.0f);
    EXPECT_EQ(w._43, -5.0f);
    // A tilt turns between the moves up and back down by the pivot times the vertical scale (h = 3 here):
    // the scaled point (0, -h, 0) stays put.
    body.update_transform(nullptr, D3DXVECTOR3(0, 0, 0), D3DXVECTOR2(1, 2), 0.5f, 1.5f, 0.0f, 0xFFFFFFFF);
    D3DXVECTOR3 pivot(0, -1.5f, 0), moved;
    D3DXVec3TransformCoord(&moved, &pivot, &body.model->world);
    EXPECT_NEAR(moved.x, 0.0f, 1e-5);
    EXPECT_NEAR(moved.y, -3.0f, 1e-5);
    EXPECT_NEAR(moved.z, 0.0f, 1e-5);
    // The same inputs leave the matrix alone (a changed copy is not overwritten).
    body.model->world._41 = 99.0f;
    body.update_transform(nullptr, D3DXVECTOR3(0, 0, 0), D3DXVECTOR2(1, 2), 0.5f, 1.5f, 0.0f, 0xFFFFFFFF);
    EXPECT_EQ(body.model->world._41, 99.0f);
    // Rendering shows the model for a visible puppet only.
    quillon::render::param_t param{};
    body.render(param, 0, nullptr);
    EXPECT_EQ(body.model->flags & CModel::kDrawn, 0);
    body.render(param, 1, nullptr);
    EXPECT_NE(body.model->flags & CModel::kDrawn, 0);
}

TEST_F(ModelHolderTest, SharedMeshAlphaIsAppliedOnlyWhenItChanges) {
    files.set(u"btPuppet", testsupport::tagged_from_json(R"({"M": {"PROP": {}}})"));
    auto a = puppettest::MakeBodyOf('M', u"PROP");
    auto b = puppettest::MakeBodyOf('M', u"PROP");
    model_t& first = Body(*a);
    model_t& second = Body(*b);
    ASSERT_NE(first.model, nullptr);
    ASSERT_EQ(first.model->object, second.model->object) << "a static mesh is shared";
    D3DMesh* mesh = static_cast<D3DMesh*>(first.model->object->root->pMeshContainer);
    ASSERT_NE(mesh, nullptr);
    first.alpha = 128;
    first.on_model_draw(first.model);
    EXPECT_EQ(mesh->alpha, 128);
    mesh->alpha = 7; // marks whether the next draw applies the alpha again
    second.alpha = 128;
    second.on_model_draw(second.model);
    EXPECT_EQ(mesh->alpha, 7) << "the other holder drew the mesh with the same alpha";
    EXPECT_EQ(first.mesh_alpha, second.mesh_alpha);
    second.alpha = 200;
    second.on_model_draw(second.model);
    EXPECT_EQ(mesh->alpha, 200);
    first.on_model_draw(first.model);
    EXPECT_EQ(mesh->alpha, 128);
}

TEST_F(ModelHolderTest, LocatersFindFramesByTheEndOfTheirNames) {
    auto puppet = puppettest::MakeBodyOf('M', u"ENEMY\\BEAST");
    struct Case {
        const char* name;
        const char* frame; // null: none
    } cases[] = {
        {"TIP", "HandL_TIP"}, // pre-order: ArmL's child before ArmL's sibling arm_tip
        {"tip", "HandL_TIP"}, {"arm_tip", "arm_tip"},  {"ARM_TIP", "arm_tip"}, {"ArmL", "ArmL"},
        {"Root", "Root"},     {"xHandL_TIP", nullptr}, {"nothing", nullptr},
    };
    for (const Case& c : cases) {
        auto locater = Body(*puppet).find_locater(puppet, c.name);
        if (!c.frame) {
            EXPECT_EQ(locater, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(locater, nullptr) << c.name;
        D3DXFRAME* expected = D3DXFrameFind(Body(*puppet).model->object->root, c.frame);
        EXPECT_EQ(locater->matrix(), &static_cast<D3DFrame*>(expected)->combined) << c.name;
    }
    // The puppet's locater names: index 0 is "TIP", index 1 names no frame, index 2 is past the list.
    EXPECT_NE(puppet->find_locater_at(0), nullptr);
    EXPECT_EQ(puppet->find_locater_at(1), nullptr);
    EXPECT_EQ(puppet->find_locater_at(2), nullptr);
    EXPECT_EQ(puppet->find_locater(narrow_t()), nullptr);
}

TEST_F(ModelHolderTest, LocatersReadTheFrameWhileThePuppetLivesAndNeutralValuesAfter) {
    auto puppet = puppettest::MakeBodyOf('M', u"ENEMY\\BEAST");
    auto tip = puppet->find_locater(narrow_t("TIP"));
    auto flat = puppet->find_locater(narrow_t("Flat"));
    ASSERT_TRUE(tip && flat);
    EXPECT_EQ(*tip->position(), D3DXVECTOR3(1, 2, 0));
    EXPECT_EQ(*tip->translation(), D3DXVECTOR3(1, 2, 0));
    EXPECT_EQ(*tip->scale(), D3DXVECTOR3(1, 1, 1));
    // A zero scale does not decompose: neutral parts while the puppet lives.
    D3DXVECTOR3 s, t;
    D3DXQUATERNION r;
    EXPECT_FALSE(flat->decompose(&s, &r, &t));
    EXPECT_EQ(s, D3DXVECTOR3(1, 1, 1));
    EXPECT_EQ(*flat->translation(), D3DXVECTOR3(0, 0, 0));
    EXPECT_EQ(*flat->position(), D3DXVECTOR3(0, 0, 0));
    EXPECT_TRUE(tip->decompose(&s, &r, &t));
    // A clone outlives its source, and both stop tracking when the puppet goes.
    auto copy = tip->clone();
    tip.reset();
    EXPECT_EQ(*copy->position(), D3DXVECTOR3(1, 2, 0));
    auto second = copy->clone();
    puppet.reset();
    for (locater_t* l : {copy.get(), second.get()}) {
        EXPECT_EQ(*l->position(), D3DXVECTOR3(0, 0, 0));
        EXPECT_EQ(*l->direction(), D3DXVECTOR3(0, 0, -1));
        EXPECT_EQ(*l->scale(), D3DXVECTOR3(1, 1, 1));
        const D3DXQUATERNION q = *l->rotation();
        EXPECT_TRUE(q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1);
        EXPECT_EQ(*l->translation(), D3DXVECTOR3(0, 0, 0));
        EXPECT_FALSE(l->decompose(&s, &r, &t));
        EXPECT_EQ(l->matrix()->_11, 1.0f);
    }
}

} // namespace

} // namespace ModelHolder_test
