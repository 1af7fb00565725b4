// The effect body: made when the puppet becomes visible (alpha above 16), facing the target of that moment,
// moved and scaled with the puppet, removed while it is transparent, and made again when it shows again.
#include "battle/interface/puppet/effect_t.h"

#include "tests/support/effects/RecordingCatalog.h"

#include <cmath>

namespace EffectHolder_test {

namespace {

using namespace quillon::puppet;

// An effect that notes what the holder asks of it.
class Watched : public CEffect {
  public:
    explicit Watched(std::vector<std::string>* log) : CEffect(16, 1, 1, 0, 1), log_(log) {}
    ~Watched() override { log_->push_back("deleted"); }
    void SetPosition(const D3DXVECTOR3* p) override {
        log_->push_back("SetPosition(" + effecttest::RecordingCatalog::Number(p->x) + ")");
    }
    void SetScale(float s) override {
        log_->push_back("SetScale(" + effecttest::RecordingCatalog::Number(s) + ")");
    }
    bool Update(double) override { return false; } // finished at once: only the keep flag holds it

  private:
    std::vector<std::string>* log_;
};

class WatchingCatalog : public effecttest::RecordingCatalog {
  public:
    CEffect* Call(CatalogOp op, const SEffectRequest& request, std::span<const CatalogArg> args) override {
        effecttest::RecordingCatalog::Call(op, request, args);
        return new Watched(&log);
    }
    std::vector<std::string> log;
};

class EffectHolderTest : public effecttest::EffectTest {
  protected:
    void SetUp() override {
        EffectTest::SetUp();
        catalog.makeEffects = false;
        SetEffectCatalog(&catalog);
    }
    void TearDown() override {
        SetEffectCatalog(nullptr);
        EffectTest::TearDown();
    }
    static void Show(effect_t& body, float x, float scale, D3DCOLOR colour) {
        body.update_transform(nullptr, D3DXVECTOR3(x, 0, 0), D3DXVECTOR2(1, scale), 0, 0, 0, colour);
    }
    std::string Log() {
        std::string out;
        for (const std::string& line : catalog.log)
            out += (out.empty() ? "" : " ") + line;
        catalog.log.clear();
        return out;
    }
    WatchingCatalog catalog;
};

TEST_F(EffectHolderTest, AlphaAbove16CreatesAndAtMost16Removes) {
    effect_t body(96, false, 5, 1.5f, 2.5f);
    Show(body, 1, 2, 0x10FFFFFF);
    EXPECT_TRUE(catalog.calls.empty());
    EXPECT_FALSE(body.effect);
    body.target_facing = 0.5f;
    Show(body, 1, 2, 0x11FFFFFF);
    ASSERT_TRUE(body.effect);
    EXPECT_EQ(Log(), "SetPosition(1) SetScale(2)");
    ASSERT_EQ(catalog.requests.size(), 1u);
    const SEffectRequest& made = catalog.requests[0];
    EXPECT_EQ(made.id, 96);
    EXPECT_EQ(made.direction.x, 0.5f);
    EXPECT_EQ(made.scale.x, 2.0f);
    EXPECT_EQ(made.variant, 5);
    EXPECT_EQ(made.ValueFloat(), 1.5f);
    EXPECT_EQ(made.Value2Float(), 2.5f);
    EXPECT_EQ(catalog.interfaceFlags[0], 1) << "not world time: the interface group";
    EXPECT_EQ(effectInterfaceFlag, 0) << "restored";
    EXPECT_TRUE(body.effect->flags & EFFECT_KEEP);
    EXPECT_TRUE(body.effect->flags & EFFECT_REGISTERED);
    // The table does not delete a finished effect the holder keeps.
    CEffect::UpdateAll(0.1);
    EXPECT_TRUE(body.effect);

    // A later facing does not reach the live effect; moving alone only moves it.
    body.target_facing = 1.0f;
    Show(body, 3, 2, 0xFFFFFFFF);
    EXPECT_EQ(Log(), "SetPosition(3)");
    Show(body, 3, 2, 0xFFFFFFFF);
    EXPECT_EQ(Log(), "");
    Show(body, 3, 4, 0xFFFFFFFF);
    EXPECT_EQ(Log(), "SetScale(4)");
    Show(body, std::nanf(""), 4, 0xFFFFFFFF);
    EXPECT_EQ(Log(), "SetPosition(nan)") << "a NaN component always counts as a change";

    Show(body, 3, 4, 0x10FFFFFF);
    EXPECT_FALSE(body.effect);
    EXPECT_EQ(Log(), "deleted");
    EXPECT_EQ(CEffectTable::Get().LiveCount(), 0u);
    Show(body, 3, 4, 0x11FFFFFF);
    ASSERT_TRUE(body.effect);
    EXPECT_EQ(catalog.requests.back().direction.x, 1.0f) << "made again: the new facing";
    EXPECT_EQ(catalog.requests.size(), 2u);
}

TEST_F(EffectHolderTest, WorldTimeEffectsAreMadeOutsideTheInterfaceGroup) {
    effectInterfaceFlag = 1;
    effect_t body(96, true, 0, 0, 0);
    Show(body, 0, 1, 0xFFFFFFFF);
    ASSERT_EQ(catalog.interfaceFlags.size(), 1u);
    EXPECT_EQ(catalog.interfaceFlags[0], 0);
    EXPECT_EQ(effectInterfaceFlag, 1);
}

TEST_F(EffectHolderTest, AnIdWithoutAnEffectIsConsumed) {
    effect_t body(12, false, 0, 0, 0); // lives in the table only: the factory hands back nothing
    Show(body, 0, 1, 0xFFFFFFFF);
    const size_t calls = catalog.calls.size();
    EXPECT_GT(calls, 0u);
    EXPECT_FALSE(body.effect);
    EXPECT_EQ(body.request.id, 0);
    Show(body, 1, 1, 0xFFFFFFFF);
    EXPECT_EQ(catalog.calls.size(), calls) << "not tried again while visible";
    Show(body, 1, 1, 0x00FFFFFF);
    Show(body, 1, 1, 0xFFFFFFFF);
    EXPECT_GT(catalog.calls.size(), calls) << "tried again once it showed again";
    // The holder plays nothing and has no length.
    EXPECT_FALSE(body.play(narrow_t("STAND"), 0, false));
    EXPECT_EQ(body.motion_length(narrow_t("STAND")), 0.0);
    EXPECT_EQ(body.frame_rate(), 0);
    EXPECT_EQ(body.facing(), body.target_facing);
}

TEST_F(EffectHolderTest, TheHolderDeletesItsEffectAndClearAllLeavesItANullReference) {
    {
        effect_t body(96, false, 0, 0, 0);
        Show(body, 0, 1, 0xFFFFFFFF);
        ASSERT_TRUE(body.effect);
    }
    EXPECT_EQ(Log(), "SetPosition(0) SetScale(1) deleted");
    effect_t body(96, false, 0, 0, 0);
    Show(body, 0, 1, 0xFFFFFFFF);
    CEffect::ClearAll();
    EXPECT_FALSE(body.effect);
    Show(body, 1, 1, 0xFFFFFFFF); // nothing to move, nothing made
    EXPECT_FALSE(body.effect);
}

} // namespace

} // namespace EffectHolder_test
