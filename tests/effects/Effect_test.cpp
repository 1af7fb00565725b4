// The effect table: registration modes and slot reuse, delays and time groups, effects made during a pass,
// kept effects, weak handles, the layered draw pass on the recording device and the clear.
#include "effects/Effect.h"

#include "effects/EffectSound.h"
#include "tests/support/effects/EffectFixture.h"

namespace Effect_test {

namespace {

using effecttest::EffectTest;
using effecttest::Probe;

std::vector<int32_t> Slots(std::initializer_list<CEffect*> effects) {
    std::vector<int32_t> out;
    for (CEffect* e : effects)
        out.push_back(e->slot);
    return out;
}

TEST_F(EffectTest, RegistrationModesPlaceEffectsAndKeepSlotsEqualToIndices) {
    CEffectTable& table = CEffectTable::Get();
    auto* a = new Probe(nullptr, "a");
    auto* b = new Probe(nullptr, "b");
    auto* c = new Probe(nullptr, "c");
    auto* d = new Probe(nullptr, "d");
    EXPECT_EQ(Slots({a, b, c, d}), (std::vector<int32_t>{0, 1, 2, 3}));
    delete b;
    EXPECT_EQ(table.freeSlots, std::vector<int32_t>{1});

    // Mode 2 inserts at the front and renumbers the entries and the free list.
    auto* e = new Probe(nullptr, "e", 16, 1, 1, 0, 2);
    EXPECT_EQ(Slots({e, a, c, d}), (std::vector<int32_t>{0, 1, 3, 4}));
    EXPECT_EQ(table.freeSlots, std::vector<int32_t>{2});
    EXPECT_EQ(table.entries[2], nullptr);
    for (size_t i = 0; i < table.Count(); ++i) {
        if (table.entries[i]) {
            EXPECT_EQ(table.entries[i]->slot, (int32_t)i);
        }
    }

    // Freed A then C: mode 1 reuses C's slot first, then A's.
    delete a;
    delete c;
    EXPECT_EQ(table.freeSlots, (std::vector<int32_t>{2, 1, 3}));
    auto* f = new Probe(nullptr, "f");
    auto* g = new Probe(nullptr, "g");
    EXPECT_EQ(Slots({f, g}), (std::vector<int32_t>{3, 1}));

    // Mode 3 always appends; mode 5 appends on layers 1 and 2 and reuses elsewhere; mode 4 inserts on 1
    // and 2.
    const size_t before = table.Count();
    auto* h = new Probe(nullptr, "h", 16, 1, 1, 0, 3);
    EXPECT_EQ(h->slot, (int32_t)before);
    auto* onLayer1 = new Probe(nullptr, "l1", 1, 1, 1, 0, 5);
    EXPECT_EQ(onLayer1->slot, (int32_t)before + 1);
    EXPECT_EQ(table.freeSlots, std::vector<int32_t>{2});
    auto* onLayer6 = new Probe(nullptr, "l6", 6, 1, 1, 0, 5);
    EXPECT_EQ(onLayer6->slot, 2);
    auto* front = new Probe(nullptr, "front", 2, 1, 1, 0, 4);
    EXPECT_EQ(front->slot, 0);
    EXPECT_EQ(table.layerCounts[1], 1);
    EXPECT_EQ(table.layerCounts[2], 1);
    EXPECT_EQ(table.layerCounts[6], 1);

    // Mode 0 and unknown modes leave the effect outside; Register twice changes nothing.
    Probe outside(nullptr, "out", 16, 1, 1, 0, 0);
    Probe unknown(nullptr, "odd", 16, 1, 1, 0, 9);
    EXPECT_EQ(outside.slot, -1);
    EXPECT_EQ(unknown.flags & EFFECT_REGISTERED, 0u);
    const int32_t slot = front->slot;
    front->Register(1);
    EXPECT_EQ(front->slot, slot);
    EXPECT_EQ(table.layerCounts[2], 1);
    front->Unregister();
    front->Unregister();
    EXPECT_EQ(table.layerCounts[2], 0);
    delete front;
    (void)d, (void)e, (void)g;
}

TEST_F(EffectTest, ADelayedEffectStartsWithAZeroStepAndIsDrawnOnlyAfterItsFirstUpdate) {
    std::vector<std::string> log;
    auto* late = new Probe(&log, "late", 5, 1, 1, -0.5);
    late->device = &device();
    CEffect::UpdateAll(0.2);
    CEffect::UpdateAll(0.2);
    EXPECT_TRUE(log.empty());
    EXPECT_NEAR(late->time, -0.1, 1e-12);
    CEffect::DrawLayer(5, -1);
    EXPECT_TRUE(log.empty()) << "drawn before its first update";
    CEffect::UpdateAll(0.2);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "late update 0.000000 at 0.000000");
    CEffect::UpdateAll(0.25);
    EXPECT_EQ(log.back(), "late update 0.250000 at 0.250000");
    log.clear();
    CEffect::DrawLayer(5, -1);
    EXPECT_EQ(log, (std::vector<std::string>{"late draw 5"}));
}

TEST_F(EffectTest, TheScenarioMaskFreezesGroupsOneAndTwoAndAdvancesGroupMinusOne) {
    auto* normal = new Probe(nullptr, "normal", 16, 1);
    auto* face = new Probe(nullptr, "face", 16, 2);
    auto* every = new Probe(nullptr, "every", 16, -1);
    auto* waiting = new Probe(nullptr, "waiting", 16, 1, 1, -0.5);
    CEffect::UpdateAll(0.1); // first updates get 0
    effectUpdateMask = kEffectMaskScenario;
    for (int i = 0; i < 10; ++i)
        CEffect::UpdateAll(0.1);
    EXPECT_EQ(normal->time, 0.0);
    EXPECT_EQ(face->time, 0.0);
    EXPECT_NEAR(every->time, 1.0, 1e-9);
    EXPECT_NEAR(waiting->time, -0.4, 1e-12) << "only the pass before the mask ran its delay down";
    EXPECT_EQ(waiting->updates, 0);
    // All bits but bit 2: the interface group stands still.
    effectUpdateMask = kEffectMaskNoInterface;
    CEffect::UpdateAll(0.1);
    EXPECT_NEAR(normal->time, 0.1, 1e-12);
    EXPECT_EQ(face->time, 0.0);
}

TEST_F(EffectTest, EffectsMadeDuringAPassJoinItOnlyThroughAFreedSlotAboveTheCurrentIndex) {
    std::vector<std::string> log;
    auto* gap = new Probe(nullptr, "gap");
    auto* maker = new Probe(&log, "maker");
    auto* tail = new Probe(nullptr, "tail");
    delete gap; // slot 0 free: below the maker
    auto* spare = new Probe(nullptr, "spare");
    EXPECT_EQ(spare->slot, 0);
    delete tail; // slot 2 free: above the maker
    Probe* intoGap = nullptr;
    Probe* appended = nullptr;
    maker->onUpdate = [&] {
        if (!intoGap) {
            intoGap = new Probe(&log, "intoGap");
            appended = new Probe(&log, "appended");
        }
    };
    CEffect::UpdateAll(0.1);
    EXPECT_EQ(intoGap->slot, 2);
    EXPECT_EQ(appended->slot, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"maker update 0.000000 at 0.000000",
                                             "intoGap update 0.000000 at 0.000000"}));
    CEffect::UpdateAll(0.1);
    EXPECT_EQ(log.back(), "appended update 0.000000 at 0.000000");
}

TEST_F(EffectTest, AKeptEffectLeavesTheTableWhenFinishedAndStaysAllocated) {
    std::vector<std::string> log;
    auto* kept = new Probe(&log, "kept", 5);
    kept->flags |= EFFECT_KEEP;
    kept->device = &device();
    CEffect::UpdateAll(0.1);
    kept->alive = false;
    CEffect::UpdateAll(0.1);
    EXPECT_EQ(kept->flags & EFFECT_REGISTERED, 0u);
    EXPECT_NE(kept->flags & EFFECT_UPDATED, 0u);
    EXPECT_EQ(CEffectTable::Get().layerCounts[5], 0);
    log.clear();
    CEffect::UpdateAll(0.1);
    CEffect::DrawLayer(5, -1);
    EXPECT_TRUE(log.empty());
    // Re-registered, it runs again.
    kept->alive = true;
    kept->Register(1);
    CEffect::UpdateAll(0.1);
    EXPECT_EQ(log.size(), 1u);
    delete kept;

    // Without the keep flag a finished effect is deleted, and a weak handle reads null.
    auto* done = new Probe(nullptr, "done");
    EffectRef<Probe> ref(done);
    CEffect::UpdateAll(0.1);
    EXPECT_EQ(ref.get(), done);
    done->alive = false;
    CEffect::UpdateAll(0.1);
    EXPECT_EQ(ref.get(), nullptr);
}

TEST_F(EffectTest, AnUpdateRunsWithTheEffectsVolumeContextAndInterfaceFlag) {
    effectVolumeContext = 40;
    auto* quiet = new Probe(nullptr, "quiet", 16, 2);
    effectVolumeContext = 100;
    int seenContext = -1, seenFlag = -1;
    quiet->onUpdate = [&] {
        seenContext = effectVolumeContext;
        seenFlag = effectInterfaceFlag;
    };
    CEffect::UpdateAll(0.1);
    EXPECT_EQ(seenContext, 40);
    EXPECT_EQ(seenFlag, 1);
    EXPECT_EQ(effectVolumeContext, 100);
    // The flag is cleared after each effect, whatever it was before.
    effectInterfaceFlag = 1;
    EXPECT_TRUE(CEffect::UpdateOne(quiet));
    EXPECT_EQ(effectInterfaceFlag, 0);
    // Effects made while the flag is set join the interface group, except group -1.
    effectInterfaceFlag = 1;
    Probe face(nullptr, "face", 16, 1, 1, 0, 0);
    Probe every(nullptr, "every", 16, -1, 1, 0, 0);
    effectInterfaceFlag = 0;
    EXPECT_EQ(face.timeGroup, 2);
    EXPECT_EQ(every.timeGroup, -1);
}

// Draw passes: the render-state guards and the draws of each layer, in call order.
struct LayerCase {
    int layer;
    std::vector<std::string> calls;
};

TEST_F(EffectTest, EachLayerDrawsWithItsStatesAndPutsThemBack) {
    const std::string M2X = "SetTextureStageState(0, 1, 5)";
    const LayerCase cases[] = {
        {0,
         {"SetRenderState(24, 8)", "SetRenderState(25, 7)", "SetRenderState(15, 1)", "SetRenderState(27, 1)",
          "SetRenderState(19, 5)", "SetRenderState(20, 6)", "Draw(L0)", "SetRenderState(20, 0)",
          "SetRenderState(19, 0)", "SetRenderState(27, 0)", "SetRenderState(15, 0)", "SetRenderState(25, 0)",
          "SetRenderState(24, 0)"}},
        {1, {"Draw(L1)", "Draw(L1)"}},
        {2, {"Draw(L2)", "Draw(L3)"}},
        {4, {M2X, "Draw(L4)", "SetTextureStageState(0, 1, 0)", "Draw(L4)"}},
        {5, {M2X, "Draw(L5)", "SetTextureStageState(0, 1, 0)", "Draw(L3)"}},
        {7,
         {"SetRenderState(29, 0)", "SetRenderState(28, 0)", "SetRenderState(137, 0)", "Draw(L7)",
          "SetRenderState(137, 0)", "SetRenderState(28, 0)", "SetRenderState(29, 0)"}},
    };
    for (int layer : {0, 1, 2, 3, 4, 5, 7}) {
        auto* p = new Probe(nullptr, "L" + std::to_string(layer), layer, 1, -1);
        p->device = &device();
    }
    CEffect::UpdateAll(0.1);
    for (const LayerCase& c : cases) {
        device().ClearCalls();
        CEffect::DrawLayer(c.layer, -1);
        EXPECT_EQ(CallsOf({"SetRenderState", "SetTextureStageState", "Draw("}), c.calls)
            << "layer " << c.layer;
        EXPECT_EQ(effectDrawLayer, c.layer);
        EXPECT_EQ(CEffectView::Get()->valid, 0);
        // The world transform read before the pass is set back.
        EXPECT_TRUE(device().Called("GetTransform(256)"));
        EXPECT_EQ(device().calls.back(), "SetTransform(256)");
    }
}

TEST_F(EffectTest, GuardsWhoseReadFailsLeaveTheStateAlone) {
    auto* p = new Probe(nullptr, "L0", 0, 1, -1);
    p->device = &device();
    CEffect::UpdateAll(0.1);
    device().Fail("GetRenderState", E_FAIL);
    device().ClearCalls();
    CEffect::DrawLayer(0, -1);
    EXPECT_EQ(CallsOf({"SetRenderState", "Draw("}), std::vector<std::string>{"Draw(L0)"});
}

TEST_F(EffectTest, ADrawPassSkipsEmptyLayersAndForeignMasks) {
    std::vector<std::string> log;
    auto* p = new Probe(&log, "p", 3, 1, 1);
    CEffect::UpdateAll(0.1);
    // Layer 5 runs for its layer-3 companion even when it has no effect of its own; layer 6 does not run.
    CEffect::DrawLayer(5, -1);
    EXPECT_EQ(log.back(), "p draw 3");
    log.clear();
    device().ClearCalls();
    CEffect::DrawLayer(6, -1);
    EXPECT_TRUE(device().calls.empty());
    // The scenario's mask draws only effects whose mask has its bit.
    CEffect::DrawLayer(5, kEffectMaskScenario);
    EXPECT_TRUE(log.empty());
    p->drawMask = -1;
    CEffect::DrawLayer(5, kEffectMaskScenario);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(EffectTest, ClearAllDeletesEverythingIncludingEffectsRegisteredByDestructors) {
    auto* kept = new Probe(nullptr, "kept");
    kept->flags |= EFFECT_KEEP;
    EffectRef<Probe> keptRef(kept);
    auto* second = new Probe(nullptr, "second");
    auto* first = new Probe(nullptr, "first");
    delete second; // frees slot 1, below `first`
    Probe* late = nullptr;
    EffectRef<Probe> lateRef;
    first->onDestroy = [&] {
        late = new Probe(nullptr, "late"); // takes slot 1, which the walk has passed
        lateRef = late;
    };
    CEffect::ClearAll();
    EXPECT_EQ(keptRef.get(), nullptr);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(lateRef.get(), nullptr) << "an effect made during the clear survived it";
    CEffectTable& table = CEffectTable::Get();
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_TRUE(table.freeSlots.empty());
    for (int32_t count : table.layerCounts)
        EXPECT_EQ(count, 0);
}

TEST_F(EffectTest, ClearAllOnAnEmptyFrameworkStillResetsItsState) {
    effectVolumeContext = 0;
    PlayEffectSE(u"se076", 100);
    EffectCameraWork& camera = EffectCameraWork::Get();
    camera.keys.resize(2);
    camera.duration = 3;
    camera.users = 1;
    CEffect::ClearAll();
    EXPECT_EQ(effectVolumeContext, 100);
    EXPECT_EQ(RecentEffectSoundCount(), 0u);
    EXPECT_TRUE(camera.keys.empty());
    EXPECT_EQ(camera.duration, 0);
    EXPECT_EQ(camera.users, 0);
}

} // namespace

} // namespace Effect_test
