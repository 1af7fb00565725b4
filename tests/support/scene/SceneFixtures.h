// Fixtures of the scene tests: D3DApplication over the recording fake device, and a snapshot of every state,
// binding, light and reference count the fake keeps.
#pragma once

#include "app/D3DApplication.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "scene/graphic_records.h"
#include "tests/support/platform/FakeDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace scenetest {

inline testsupport::FakeDirect3D*& fake_d3d() {
    static testsupport::FakeDirect3D* fake = nullptr;
    return fake;
}

inline HRESULT FakeFactory(UINT, IDirect3D9Ex** out) {
    fake_d3d()->AddRef();
    *out = fake_d3d();
    return S_OK;
}

// D3DApplication with the fake device at 1280 x 720 (the layout rectangle the whole screen).
class FakeDeviceTest : public ::testing::Test {
  public:
    void SetUp() override {
        fake_d3d() = new testsupport::FakeDirect3D();
        SetDirect3DFactory(&FakeFactory);
        g_screen.width = 1280;
        g_screen.height = 720;
        g_picture = ComputePicturePlacement(1280, 720);
        InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, true);
        DefaultDisplaySettings().ApplyDisplaySettings(&g_presentParameters);
        ASSERT_TRUE(D3DApplication::Create(false));
        ASSERT_EQ(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK);
        quillon::graphic::reset_default_2d_filter();
        device().ClearCalls();
    }
    void TearDown() override {
        D3DApplication::Release();
        SetDirect3DFactory(nullptr);
        fake_d3d()->Release();
        fake_d3d() = nullptr;
        quillon::graphic::reset_default_2d_filter();
    }
    testsupport::FakeDevice& device() { return *fake_d3d()->device; }
};

inline ULONG RefCount(IUnknown* object) {
    if (!object)
        return 0;
    object->AddRef();
    return object->Release();
}

// Everything the fake device remembers, for before-and-after comparisons.
struct DeviceSnapshot {
    std::map<DWORD, DWORD> renderStates;
    std::map<std::pair<DWORD, DWORD>, DWORD> stageStates, samplerStates;
    std::map<DWORD, std::vector<float>> transforms;
    std::map<DWORD, std::vector<uint8_t>> lights;
    std::map<DWORD, BOOL> lightEnabled;
    DWORD fvf = 0;
    IDirect3DBaseTexture9* texture0 = nullptr;
    ULONG texture0Refs = 0;

    explicit DeviceSnapshot(testsupport::FakeDevice& d)
        : renderStates(d.renderStates), stageStates(d.stageStates), samplerStates(d.samplerStates),
          lightEnabled(d.lightEnabled), fvf(d.fvf), texture0(d.textures[0]),
          texture0Refs(RefCount(d.textures[0])) {
        // A state absent from the fake reads as 0 and an absent transform as the identity: compare values.
        std::erase_if(renderStates, [](const auto& e) { return e.second == 0; });
        std::erase_if(stageStates, [](const auto& e) { return e.second == 0; });
        std::erase_if(samplerStates, [](const auto& e) { return e.second == 0; });
        static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (auto& [k, m] : d.transforms)
            if (std::memcmp(&m._11, identity, sizeof identity) != 0)
                transforms[k].assign(&m._11, &m._11 + 16);
        for (auto& [k, l] : d.lights) {
            const auto* b = reinterpret_cast<const uint8_t*>(&l);
            lights[k].assign(b, b + sizeof l);
        }
    }
    bool operator==(const DeviceSnapshot&) const = default;

    // What differs from another snapshot, for failure messages.
    std::string Diff(const DeviceSnapshot& o) const {
        std::string out;
        auto maps = [&](const char* what, const auto& a, const auto& b) {
            for (const auto& [k, v] : a) {
                auto it = b.find(k);
                if (it == b.end() || it->second != v)
                    out += std::string(what) + " differs; ";
            }
            for (const auto& [k, v] : b)
                if (!a.count(k))
                    out += std::string(what) + " appeared; ";
        };
        for (const auto& [k, v] : renderStates)
            if (!o.renderStates.count(k) || o.renderStates.at(k) != v)
                out += "render state " + std::to_string(k) + " " + std::to_string(v) + " -> " +
                       (o.renderStates.count(k) ? std::to_string(o.renderStates.at(k)) : "0") + "; ";
        for (const auto& [k, v] : o.renderStates)
            if (!renderStates.count(k))
                out += "render state " + std::to_string(k) + " 0 -> " + std::to_string(v) + "; ";
        maps("stage state", stageStates, o.stageStates);
        maps("sampler state", samplerStates, o.samplerStates);
        maps("transform", transforms, o.transforms);
        maps("light", lights, o.lights);
        maps("light enable", lightEnabled, o.lightEnabled);
        if (fvf != o.fvf)
            out += "fvf; ";
        if (texture0 != o.texture0 || texture0Refs != o.texture0Refs)
            out += "texture 0; ";
        return out;
    }
};

} // namespace scenetest
