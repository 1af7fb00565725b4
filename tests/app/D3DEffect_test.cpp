// The effect and surface registries: loading, the active effect, reset notifications, recreated surfaces.
#include "app/D3DApplication.h"
#include "app/D3DEffect.h"
#include "app/D3DSurface.h"
#include "tests/support/platform/FakeDevice.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace D3DEffect_test {

namespace {

using testsupport::FakeDirect3D;

std::vector<std::string> g_effectCalls;

// An effect that only records what the registry asks of it.
class RecordingEffect final : public ID3DXEffect {
  public:
    HRESULT QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG left = --refs_;
        if (left == 0) {
            g_effectCalls.push_back("released");
            delete this;
        }
        return left;
    }
    HRESULT GetDevice(IDirect3DDevice9**) override { return E_NOTIMPL; }
    D3DXHANDLE GetTechniqueByName(LPCSTR) override { return nullptr; }
    D3DXHANDLE GetParameterByName(D3DXHANDLE, LPCSTR) override { return nullptr; }
    HRESULT SetTechnique(D3DXHANDLE) override { return S_OK; }
    D3DXHANDLE GetCurrentTechnique() override { return nullptr; }
    HRESULT Begin(UINT*, DWORD flags) override {
        g_effectCalls.push_back("Begin " + std::to_string(flags));
        return S_OK;
    }
    HRESULT BeginPass(UINT) override { return S_OK; }
    HRESULT CommitChanges() override { return S_OK; }
    HRESULT EndPass() override { return S_OK; }
    HRESULT End() override {
        g_effectCalls.push_back("End");
        return S_OK;
    }
    HRESULT SetValue(D3DXHANDLE, LPCVOID, UINT) override { return S_OK; }
    HRESULT SetBool(D3DXHANDLE, BOOL) override { return S_OK; }
    HRESULT SetInt(D3DXHANDLE, INT) override { return S_OK; }
    HRESULT SetFloat(D3DXHANDLE, FLOAT) override { return S_OK; }
    HRESULT SetVector(D3DXHANDLE, const D3DXVECTOR4*) override { return S_OK; }
    HRESULT SetMatrix(D3DXHANDLE, const D3DXMATRIX*) override { return S_OK; }
    HRESULT SetTexture(D3DXHANDLE, IDirect3DBaseTexture9*) override { return S_OK; }
    HRESULT OnLostDevice() override {
        g_effectCalls.push_back("OnLostDevice");
        return S_OK;
    }
    HRESULT OnResetDevice() override {
        g_effectCalls.push_back("OnResetDevice");
        return S_OK;
    }

  private:
    ULONG refs_ = 1;
};

HRESULT MakeRecording(IDirect3DDevice9*, ID3DXEffect** effect, ID3DXBuffer**) {
    *effect = new RecordingEffect();
    return S_OK;
}

FakeDirect3D* g_fake = nullptr;
HRESULT FakeFactory(UINT, IDirect3D9Ex** out) {
    g_fake->AddRef();
    *out = g_fake;
    return S_OK;
}

std::u16string U16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_effectCalls.clear();
        g_fake = new FakeDirect3D();
        SetDirect3DFactory(&FakeFactory);
        D3DXRegisterEffect("Recording", &MakeRecording);
        D3DXRegisterEffect("Other", &MakeRecording);
        ASSERT_TRUE(D3DApplication::Create(false));
        InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, true);
        ASSERT_EQ(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK);
        recording = U16(dir.write("shader/Recording.fxo", "compiled bytes").string());
        other = U16(dir.write("shader/Other.fxo", "compiled bytes").string());
        log.clear();
    }
    void TearDown() override {
        D3DApplication::Release();
        D3DXUnregisterEffect("Recording");
        D3DXUnregisterEffect("Other");
        SetDirect3DFactory(nullptr);
        g_fake->Release();
    }
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    std::u16string recording, other;
};

TEST_F(RegistryTest, EffectLoadsFromItsFileAndIsFoundByPath) {
    D3DEffect* effect = nullptr;
    ASSERT_EQ(D3DEffect::Create(&effect, recording.c_str()), S_OK);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(std::u16string(effect->name), u"Recording.fxo");
    EXPECT_EQ(D3DEffect::FindByPath(recording.c_str()), effect);
    std::u16string upper = recording;
    for (auto& c : upper)
        if (c >= u'a' && c <= u'z')
            c = (char16_t)(c - 32);
    EXPECT_EQ(D3DEffect::FindByPath(upper.c_str()), effect);
    EXPECT_EQ(D3DEffect::Count(), 1u);
    EXPECT_EQ(effect->Release(), 0);
    EXPECT_EQ(D3DEffect::Count(), 0u);
}

TEST_F(RegistryTest, UnreadableEffectFileGivesOutOfMemoryAndNoEffect) {
    D3DEffect* effect = reinterpret_cast<D3DEffect*>(1);
    std::u16string missing = U16((dir.path() / "shader/Missing.fxo").string());
    EXPECT_EQ(D3DEffect::Create(&effect, missing.c_str()), E_OUTOFMEMORY);
    EXPECT_EQ(effect, nullptr);
    EXPECT_EQ(D3DEffect::Count(), 0u);
    EXPECT_TRUE(log.contains("E_OUTOFMEMORY")) << log.text();
    EXPECT_TRUE(log.contains("Missing.fxo"));
}

TEST_F(RegistryTest, EffectWithoutAnImplementationLogsTheCompilerText) {
    std::u16string unknown = U16(dir.write("shader/Nobody.fxo", "x").string());
    D3DEffect* effect = nullptr;
    EXPECT_EQ(D3DEffect::Create(&effect, unknown.c_str()), D3DXERR_INVALIDDATA);
    EXPECT_EQ(effect, nullptr);
    EXPECT_TRUE(log.contains("no effect named \"nobody\"")) << log.text();
}

TEST_F(RegistryTest, BeginningWhileAnotherIsActiveEndsTheOtherWithALogLine) {
    D3DEffect *a = nullptr, *b = nullptr;
    ASSERT_EQ(D3DEffect::Create(&a, recording.c_str()), S_OK);
    ASSERT_EQ(D3DEffect::Create(&b, other.c_str()), S_OK);
    ASSERT_EQ(a->Begin(), S_OK);
    EXPECT_EQ(D3DEffect::Active(), a);
    log.clear();
    g_effectCalls.clear();
    ASSERT_EQ(b->Begin(), S_OK);
    EXPECT_EQ(D3DEffect::Active(), b);
    EXPECT_TRUE(log.contains("Recording.fxo")) << log.text();
    std::vector<std::string> expected = {"End", "Begin 0"};
    EXPECT_EQ(g_effectCalls, expected);
    EXPECT_EQ(b->End(), S_OK);
    EXPECT_EQ(D3DEffect::Active(), nullptr);
    // Ending an effect that is not active leaves the active one alone.
    a->Begin();
    b->End();
    EXPECT_EQ(D3DEffect::Active(), a);
    a->End();
    a->Release();
    b->Release();
}

TEST_F(RegistryTest, DestroyingTheActiveEffectEndsItFirst) {
    D3DEffect* effect = nullptr;
    ASSERT_EQ(D3DEffect::Create(&effect, recording.c_str()), S_OK);
    effect->Begin();
    g_effectCalls.clear();
    log.clear();
    effect->Release();
    std::vector<std::string> expected = {"End", "released"};
    EXPECT_EQ(g_effectCalls, expected);
    EXPECT_EQ(D3DEffect::Active(), nullptr);
    EXPECT_TRUE(log.contains("Recording.fxo"));
}

TEST_F(RegistryTest, ResetTellsEveryEffectLostThenReset) {
    D3DEffect *a = nullptr, *b = nullptr;
    D3DEffect::Create(&a, recording.c_str());
    D3DEffect::Create(&b, other.c_str());
    g_effectCalls.clear();
    ASSERT_EQ(D3DApplication::Get()->Reset(nullptr), S_OK);
    std::vector<std::string> expected = {"OnLostDevice", "OnLostDevice", "OnResetDevice", "OnResetDevice"};
    EXPECT_EQ(g_effectCalls, expected);
    // Release drops references until the registry is empty.
    a->AddRef();
    D3DApplication::Release();
    EXPECT_EQ(D3DEffect::Count(), 0u);
}

struct SurfaceCase {
    const char* what;
    INT lockable, discard;
    D3DPOOL pool;
    const char* recreated; // null: not recreated
};

TEST_F(RegistryTest, DefaultPoolSurfacesAreMadeAgainAfterAReset) {
    const SurfaceCase cases[] = {
        {"plain", -1, -1, D3DPOOL_DEFAULT, "CreateOffscreenPlainSurface(64, 32, 21, 0)"},
        {"depth-stencil", -1, 1, D3DPOOL_DEFAULT, "CreateDepthStencilSurface(64, 32, 21, 4, 1, 1)"},
        {"render target", 0, -1, D3DPOOL_DEFAULT, "CreateRenderTarget(64, 32, 21, 4, 1, 0)"},
        {"system memory", -1, -1, D3DPOOL_SYSTEMMEM, nullptr},
    };
    auto& device = *g_fake->device;
    for (const SurfaceCase& c : cases) {
        auto* s = new D3DSurface();
        s->desc = {D3DFMT_A8R8G8B8, D3DRTYPE_SURFACE, 0, c.pool, D3DMULTISAMPLE_4_SAMPLES, 1, 64, 32};
        s->lockable = c.lockable;
        s->discard = c.discard;
        device.CreateOffscreenPlainSurface(64, 32, D3DFMT_A8R8G8B8, c.pool, &s->surface, nullptr);
        IDirect3DSurface9* before = s->surface;
        device.ClearCalls();
        ASSERT_EQ(D3DApplication::Get()->Reset(nullptr), S_OK) << c.what;
        if (c.recreated) {
            EXPECT_TRUE(device.Called(c.recreated)) << c.what;
            EXPECT_NE(s->surface, nullptr);
        } else {
            EXPECT_EQ(s->surface, before) << c.what;
            EXPECT_EQ(device.Count("Create"), 0u);
        }
        EXPECT_EQ(s->Release(), 0);
    }
    EXPECT_EQ(D3DSurface::Count(), 0u);
}

TEST_F(RegistryTest, FailedSurfaceRestorationIsLoggedAndFailsTheReset) {
    auto* s = new D3DSurface();
    s->desc = {D3DFMT_A8R8G8B8, D3DRTYPE_SURFACE, 0, D3DPOOL_DEFAULT, D3DMULTISAMPLE_NONE, 0, 8, 8};
    g_fake->device->Fail("CreateOffscreenPlainSurface", D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(D3DApplication::Get()->Reset(nullptr), D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_TRUE(log.contains("D3DERR_OUTOFVIDEOMEMORY \"no name\"")) << log.text();
    EXPECT_EQ(s->surface, nullptr);
    s->Release();
}

} // namespace

} // namespace D3DEffect_test
