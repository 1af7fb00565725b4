// The camp scene core on a fake process stack: which process below the camp it keeps advancing and how
// (the camp hidden while the script runs, the order put back), the advancer leaving with its process, the
// camp's order after a system menu closes, the game-state view's scale and the 3D view's defaults and
// background quad on the recording device.
#include "camp/caption_stack.h"
#include "camp/holder3d.h"
#include "data/CampIo.h"
#include "tests/support/camp/CampFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace CampCore_test {

namespace {

using namespace quillon;
using camptest::counting_process_t;
using camptest::test_facility_t;

class CampCoreTest : public camptest::CampTest {
  protected:
    std::shared_ptr<test_facility_t> Facility(uint8_t keep_battle_still, uint8_t advance_script) {
        auto f = std::make_shared<test_facility_t>();
        f->keep_battle_still = keep_battle_still;
        f->advance_script = advance_script;
        return f;
    }
    CProcess* RunCamp(std::shared_ptr<camp::facilitator_t> facility) {
        EXPECT_TRUE(camp::run_camp(std::move(facility), std::make_shared<camp::camp_io_t>()));
        return camp::camp_process().body();
    }
    std::vector<std::string> Order() {
        std::vector<std::string> names;
        for (CProcess* p : GetProcessStack())
            names.push_back(p->GetName());
        return names;
    }
};

TEST_F(CampCoreTest, ScriptBelowRunsOnTopWithTheCampHiddenThenTheOrderComesBack) {
    counting_process_t script("Script");
    CProcess* camp = RunCamp(Facility(1, 1));
    ASSERT_NE(camp, nullptr);
    ASSERT_EQ(Order(), (std::vector<std::string>{"Script", "Camp"}));

    camp->Update(1.0 / 60.0);
    EXPECT_EQ(script.updates, 1);
    EXPECT_TRUE(script.was_top);
    EXPECT_EQ(script.camp_enabled_seen, 0);
    EXPECT_EQ(camp->updateEnabled_, 1);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Script", "Camp"}));
    EXPECT_EQ(camp::nested_update_depth(), 0);
}

TEST_F(CampCoreTest, BattleBelowIsAdvancedWithTheCampOnTop) {
    counting_process_t battle("Battle");
    CProcess* camp = RunCamp(Facility(0, 0));
    camp->Update(1.0 / 60.0);
    EXPECT_EQ(battle.updates, 1);
    EXPECT_FALSE(battle.was_top);
    EXPECT_EQ(battle.camp_enabled_seen, 1);
}

TEST_F(CampCoreTest, OnlyTheFirstFlagAdvancesNothingBelow) {
    counting_process_t battle("Battle");
    counting_process_t script("Script");
    CProcess* camp = RunCamp(Facility(1, 0));
    camp->Update(1.0 / 60.0);
    EXPECT_EQ(battle.updates, 0);
    EXPECT_EQ(script.updates, 0);
}

TEST_F(CampCoreTest, AnAdvancerWhoseProcessLeftRemovesItselfAndTheCampRunsOn) {
    auto script = std::make_unique<counting_process_t>("Script");
    std::shared_ptr<camp::system_t> system = MakeSystem(Facility(1, 1));
    auto advancers = [&] {
        size_t n = 0;
        for (const auto& node : *system->owned)
            n += dynamic_cast<camp::process_advancer_t*>(node.get()) != nullptr;
        return n;
    };
    EXPECT_EQ(advancers(), 1u);
    Step(*system);
    EXPECT_EQ(script->updates, 1);
    script.reset();
    Step(*system);
    EXPECT_EQ(advancers(), 0u);
    Step(*system);
}

TEST_F(CampCoreTest, WithoutTheNamedProcessThereIsNoAdvancer) {
    std::shared_ptr<camp::system_t> system = MakeSystem(Facility(1, 1));
    for (const auto& node : *system->owned)
        EXPECT_EQ(dynamic_cast<camp::process_advancer_t*>(node.get()), nullptr);
}

TEST_F(CampCoreTest, AfterTheSystemMenuClosesItStaysAboveTheCamp) {
    counting_process_t script("Script");
    RunCamp(Facility(1, 1));
    counting_process_t menu("SystemMenu");
    MoveProcessToTop(&script);
    ASSERT_EQ(Order(), (std::vector<std::string>{"Camp", "SystemMenu", "Script"}));

    NotifySystemMenuListeners(1);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Camp", "SystemMenu", "Script"}));
    NotifySystemMenuListeners(0);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Script", "Camp", "SystemMenu"}));
}

TEST_F(CampCoreTest, WithoutASystemMenuTheOrderIsLeftAlone) {
    counting_process_t script("Script");
    RunCamp(Facility(1, 1));
    MoveProcessToTop(&script);
    NotifySystemMenuListeners(0);
    EXPECT_EQ(Order(), (std::vector<std::string>{"Camp", "Script"}));
}

TEST_F(CampCoreTest, ConfigScaleWithoutItsEntryIsOne) {
    camp::camp_io_t io;
    EXPECT_EQ(io.config_scale(), 1.0f);
}

struct named_facility_t : test_facility_t, camp::has_bg_name_t {
    std::u16string bg_name() const override { return name; }
    std::u16string name;
};

TEST_F(CampCoreTest, TheViewDefaultsTo25And40DegreesAndDistance70WithoutAQuad) {
    auto facility = std::make_shared<named_facility_t>();
    std::shared_ptr<camp::system_t> system = MakeSystem(facility);
    auto view = std::static_pointer_cast<camp::holder3d_view_t>(camp::make_holder3d(system.get()));
    ASSERT_TRUE(view);
    const auto& perspective = *view->impl->view->perspective;
    EXPECT_FLOAT_EQ(perspective.fov, 0.4363323f);
    EXPECT_FLOAT_EQ(perspective.aspect, 1280.0f / 720.0f);
    EXPECT_FLOAT_EQ(perspective.zn, 1.0f);
    EXPECT_FLOAT_EQ(perspective.zf, 2000.0f);
    const auto& camera = *view->impl->view->camera;
    EXPECT_FLOAT_EQ(camera.pitch, 0.6981317f);
    EXPECT_FLOAT_EQ(camera.distance, 70.0f);
    EXPECT_FLOAT_EQ(camera.x, 0.0f);

    EXPECT_FALSE(view->background);
    device().ClearCalls();
    view->draw_background();
    EXPECT_EQ(device().Count("DrawPrimitiveUP"), 0u);
}

TEST_F(CampCoreTest, TheBackgroundQuadLeavesEveryDeviceStateAsItFoundIt) {
    auto facility = std::make_shared<named_facility_t>();
    std::shared_ptr<camp::system_t> system = MakeSystem(facility);
    auto view = std::static_pointer_cast<camp::holder3d_view_t>(camp::make_holder3d(system.get()));
    D3DTexture* texture = nullptr;
    ASSERT_EQ(D3DTexture::CreateNew(64, 64, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), S_OK);
    view->background = graphic::make_texture_ptr(texture, true);
    device().SetRenderState(D3DRS_ZENABLE, TRUE);
    device().SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device().SetFVF(D3DFVF_XYZ);
    const scenetest::DeviceSnapshot before(device());
    device().ClearCalls();
    view->draw_background();
    EXPECT_EQ(device().Count("DrawPrimitiveUP(6, 2, 28)"), 1u) << ::testing::PrintToString(device().calls);
    const scenetest::DeviceSnapshot after(device());
    EXPECT_EQ(after.renderStates, before.renderStates);
    EXPECT_EQ(after.fvf, before.fvf);
    EXPECT_EQ(after.texture0, before.texture0);
}

TEST_F(CampCoreTest, PlayerSwitchReachesLiveListenersAndDropsExpiredOnes) {
    struct listener_t : camp::on_switch_player_t {
        void on_switch_player(int32_t unit) override { seen.push_back(unit); }
        std::vector<int32_t> seen;
    };
    std::shared_ptr<camp::system_t> system = MakeSystem(Facility(0, 0));
    auto first = std::make_shared<listener_t>();
    auto gone = std::make_shared<listener_t>();
    auto last = std::make_shared<listener_t>();
    system->switch_listeners = {first, gone, last};
    gone.reset();
    system->broadcast_switch_player(20);
    EXPECT_EQ(first->seen, std::vector<int32_t>{20});
    EXPECT_EQ(last->seen, std::vector<int32_t>{20});
    EXPECT_EQ(system->switch_listeners.size(), 2u);
}

TEST_F(CampCoreTest, TheCampsCaptionStackServesTheGameStateViewWhileTheCampLives) {
    camp::camp_io_t io;
    EXPECT_FALSE(io.show_text(56, std::make_shared<int>(0), 0)) << "no camp, no handler";
    std::shared_ptr<camp::system_t> system = MakeSystem(Facility(0, 0));
    ASSERT_TRUE(system->captions);
    camp::caption_stack_t& captions = *system->captions;

    auto lower = std::make_shared<int>(1);
    auto upper = std::make_shared<int>(2);
    EXPECT_TRUE(io.show_text(56, lower, 0));
    EXPECT_TRUE(io.show_text(61, upper, 0));
    EXPECT_EQ(captions.shown(), 61);
    EXPECT_TRUE(io.show_text(0, upper, 0)) << "an empty caption keeps the top one";
    EXPECT_EQ(captions.shown(), 61);
    EXPECT_EQ(captions.depth(), 2u);
    upper.reset();
    EXPECT_TRUE(io.show_text(0, lower, 0));
    EXPECT_EQ(captions.shown(), 56) << "the closed screen's caption went; the lower one shows again";
    EXPECT_EQ(captions.depth(), 1u);
    EXPECT_TRUE(io.show_text(0, nullptr, 1));
    EXPECT_EQ(captions.depth(), 0u) << "a reset without an owner only empties the stack";
    EXPECT_EQ(captions.shown(), 0);
    EXPECT_TRUE(io.show_text(0, lower, 1));
    EXPECT_EQ(captions.depth(), 1u) << "a reset pushes even an empty caption";

    system.reset();
    EXPECT_FALSE(io.show_text(56, lower, 0)) << "the handler goes with its camp";
}

} // namespace

} // namespace CampCore_test
