// The scenario player's surroundings with a device: the recording fake at 1280 x 720 behind D3DApplication,
// an empty scene object list and no pending tracks.
#pragma once

#include "app/D3DApplication.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/PictureCommands.h"
#include "script/scenario/SceneObjects.h"
#include "tests/support/scene/SceneFixtures.h"
#include "tests/support/script/ScenarioFixture.h"

namespace scripttest {

class SceneFixture : public ScenarioFixture {
  protected:
    void SetUp() override {
        ScenarioFixture::SetUp();
        scenetest::fake_d3d() = new testsupport::FakeDirect3D();
        SetDirect3DFactory(&scenetest::FakeFactory);
        InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, true);
        DefaultDisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        ASSERT_TRUE(D3DApplication::Create(false));
        ASSERT_EQ(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK);
        Reset();
    }
    void TearDown() override {
        Reset();
        D3DApplication::Release();
        SetDirect3DFactory(nullptr);
        scenetest::fake_d3d()->Release();
        scenetest::fake_d3d() = nullptr;
        ScenarioFixture::TearDown();
    }
    static void Reset() {
        RemoveObjects(nullptr);
        scenario::pendingTracks.clear();
        scenario::currentObjectName.clear();
        scenario::spriteCounter = 0;
        scenario::replayTime = 0;
        scenario::scenarioLoading = 0;
        scenario::skipActive = 0;
        TracksDuration = 0;
        SetSceneModelServices({});
    }
    testsupport::FakeDevice& device() { return *scenetest::fake_d3d()->device; }
};

} // namespace scripttest
