// The effect tests' set-up: a D3DApplication on the recording fake device with a 1280 x 720 viewport, a
// camera looking down +z from the origin, and the effect framework cleared before and after each test.
#pragma once

#include "app/D3DApplication.h"
#include "effects/Effect.h"
#include "effects/EffectView.h"
#include "qlib/FileName.h"
#include "tests/support/platform/FakeDevice.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace effecttest {

inline testsupport::FakeDirect3D*& FakeObject() {
    static testsupport::FakeDirect3D* fake = nullptr;
    return fake;
}

inline HRESULT FakeFactory(UINT, IDirect3D9Ex** out) {
    FakeObject()->AddRef();
    *out = FakeObject();
    return S_OK;
}

inline void ResetPassState() {
    effectTimeStep = 0;
    effectUpdateMask = kEffectMaskAll;
    effectDrawLayer = kEffectLogicLayer;
    effectDrawMask = kEffectMaskAll;
    effectInterfaceFlag = 0;
    effectVolumeContext = 100;
}

class EffectTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        ResetPassState();
        CEffect::ClearAll();
        FakeObject() = new testsupport::FakeDirect3D();
        SetDirect3DFactory(&FakeFactory);
        ASSERT_TRUE(D3DApplication::Create(false));
        InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, true);
        DefaultDisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        ASSERT_EQ(app()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK);
        D3DVIEWPORT9 vp{0, 0, 1280, 720, 0.0f, 1.0f};
        app()->SetViewport(&vp);
        Look(D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 1));
        app()->SetPerspective(D3DX_PI / 2, 1280.0f / 720.0f, 1.0f, 1000.0f);
        CEffectView::Get()->Update();
        device().ClearCalls();
    }
    void TearDown() override {
        CEffect::ClearAll();
        ResetPassState();
        D3DApplication::Release();
        SetDirect3DFactory(nullptr);
        FakeObject()->Release();
        FakeObject() = nullptr;
    }
    D3DApplication* app() { return D3DApplication::Get(); }
    testsupport::LogCapture log;
    testsupport::FakeDevice& device() { return *FakeObject()->device; }
    void Look(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
        const D3DXVECTOR3 up(0, 1, 0);
        app()->SetView(&eye, &at, &up);
    }
    // The recorded calls that start with one of the prefixes, in order.
    std::vector<std::string> CallsOf(std::initializer_list<const char*> prefixes) {
        std::vector<std::string> out;
        for (const std::string& call : device().calls)
            for (const char* p : prefixes)
                if (call.rfind(p, 0) == 0) {
                    out.push_back(call);
                    break;
                }
        return out;
    }
};

// A probe effect that records its updates and draws.
class Probe : public CEffect {
  public:
    Probe(std::vector<std::string>* log, std::string name, int layer = 16, int group = 1, int mask = 1,
          double start = 0, int mode = 1)
        : CEffect(layer, group, mask, start, mode), log_(log), name_(std::move(name)) {}
    ~Probe() override {
        if (onDestroy)
            onDestroy();
    }
    bool Update(double dt) override {
        if (log_)
            log_->push_back(name_ + " update " + std::to_string(dt) + " at " + std::to_string(time));
        lastDt = dt;
        ++updates;
        if (onUpdate)
            onUpdate();
        return alive;
    }
    bool Draw() override {
        if (log_)
            log_->push_back(name_ + " draw " + std::to_string(effectDrawLayer));
        if (device)
            device->calls.push_back("Draw(" + name_ + ")");
        if (onDraw)
            onDraw();
        return true;
    }

    bool alive = true;
    double lastDt = -1;
    int updates = 0;
    testsupport::FakeDevice* device = nullptr;
    std::function<void()> onUpdate, onDraw, onDestroy;

  private:
    std::vector<std::string>* log_;
    std::string name_;
};

} // namespace effecttest
