// The drawing scopes on the recording device: the 2D scope leaves every binding and reference count as it
// found them, failed reads are not put back, and the clip scope falls back to the viewport without scissors.
#include "ui/menu2/DrawScopes.h"

#include "app/D3DTexture.h"
#include "tests/support/scene/SceneFixtures.h"

#include <gtest/gtest.h>

namespace DrawScopes_test {

namespace {

using scenetest::RefCount;

class DrawScopesTest : public scenetest::FakeDeviceTest {};

TEST_F(DrawScopesTest, TwoDScopeRestoresStatesBindingsAndReferenceCounts) {
    auto& d = device();
    IDirect3DTexture9* texture = nullptr;
    IDirect3DVertexBuffer9* stream = nullptr;
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(d.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    ASSERT_EQ(d.CreateVertexBuffer(64, 0, 0, D3DPOOL_DEFAULT, &stream, nullptr), S_OK);
    ASSERT_EQ(d.CreateIndexBuffer(64, 0, D3DFMT_INDEX16, D3DPOOL_DEFAULT, &indices, nullptr), S_OK);
    d.SetTexture(0, texture);
    d.SetStreamSource(0, stream, 0, 16);
    d.SetIndices(indices);
    d.SetFVF(0x142);
    d.SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    d.SetRenderState(D3DRS_STENCILENABLE, TRUE);
    d.SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    const ULONG refs[3] = {RefCount(texture), RefCount(stream), RefCount(indices)};
    const scenetest::DeviceSnapshot before(d);
    TextureSizeDivisor = 0;
    {
        menu2::CDraw2DScope scope(true);
        EXPECT_EQ(d.renderStates[D3DRS_ZFUNC], DWORD(D3DCMP_ALWAYS));
        EXPECT_EQ(d.samplerStates[(std::pair<DWORD, DWORD>{0, D3DSAMP_MINFILTER})], DWORD(D3DTEXF_LINEAR));
        EXPECT_EQ(TextureSizeDivisor, 1);
        d.SetFVF(0x44);
        d.SetTexture(0, nullptr);
    }
    EXPECT_EQ(TextureSizeDivisor, 1); // a saved 0 comes back as 1
    const scenetest::DeviceSnapshot after(d);
    EXPECT_TRUE(before == after) << before.Diff(after);
    IDirect3DVertexBuffer9* boundStream = nullptr;
    UINT offset = 0, stride = 0;
    d.GetStreamSource(0, &boundStream, &offset, &stride);
    EXPECT_EQ(boundStream, stream);
    boundStream->Release();
    IDirect3DIndexBuffer9* boundIndices = nullptr;
    d.GetIndices(&boundIndices);
    EXPECT_EQ(boundIndices, indices);
    boundIndices->Release();
    EXPECT_EQ(RefCount(texture), refs[0]);
    EXPECT_EQ(RefCount(stream), refs[1]);
    EXPECT_EQ(RefCount(indices), refs[2]);
    d.SetTexture(0, nullptr);
    d.SetStreamSource(0, nullptr, 0, 0);
    d.SetIndices(nullptr);
    texture->Release();
    stream->Release();
    indices->Release();
}

TEST_F(DrawScopesTest, StatesWhoseReadFailedAreSetButNotPutBack) {
    device().Fail("GetRenderState", E_FAIL);
    device().Fail("GetFVF", E_FAIL);
    { menu2::CDraw2DScope scope(false); }
    EXPECT_EQ(device().Count("SetRenderState"), size_t(menu2::CDraw2DScope::kStateCount));
    EXPECT_EQ(device().Count("SetFVF"), 0u);
    device().ClearCalls();
    { menu2::CRenderStateScope scope(D3DRS_LIGHTING, FALSE); }
    EXPECT_EQ(device().Count("SetRenderState"), 1u);
}

TEST_F(DrawScopesTest, ClipUsesScissorsWhenTheDeviceHasThemElseTheViewport) {
    auto& d = device();
    const RECT rect{10, 20, 110, 70};
    {
        menu2::CClipScope clip(&rect);
        EXPECT_TRUE(clip.ScissorApplied());
        EXPECT_EQ(d.renderStates[D3DRS_SCISSORTESTENABLE], DWORD(TRUE));
        EXPECT_EQ(d.scissor.right, 110);
        // SetRect puts the previous clip back first: clips never nest in one scope.
        const RECT second{0, 0, 5, 5};
        d.ClearCalls();
        clip.SetRect(&second);
        EXPECT_EQ(d.calls.front(), "SetScissorRect(0, 0, 0, 0)");
        EXPECT_EQ(d.scissor.right, 5);
    }
    EXPECT_EQ(d.renderStates[D3DRS_SCISSORTESTENABLE], DWORD(FALSE));

    D3DApplication::Get()->caps.RasterCaps &= ~DWORD(D3DPRASTERCAPS_SCISSORTEST);
    {
        menu2::CClipScope clip(&rect);
        EXPECT_FALSE(clip.ScissorApplied());
        EXPECT_TRUE(clip.ViewportApplied());
        EXPECT_EQ(d.viewport.X, 10u);
        EXPECT_EQ(d.viewport.Height, 50u);
        EXPECT_EQ(d.viewport.MinZ, 0.0f);
        EXPECT_EQ(d.viewport.MaxZ, 1000.0f);
    }
    EXPECT_EQ(d.viewport.Width, 1280u);
    EXPECT_EQ(d.viewport.MaxZ, 1.0f);
}

TEST_F(DrawScopesTest, FilterAndQuadDepthScopesPutTheirValuesBack) {
    auto& d = device();
    d.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    {
        menu2::CFilterScope filter(D3DTEXF_POINT);
        EXPECT_EQ(d.samplerStates[(std::pair<DWORD, DWORD>{0, D3DSAMP_MINFILTER})], DWORD(D3DTEXF_POINT));
        d.ClearCalls();
    }
    EXPECT_EQ(d.calls.front(), "SetSamplerState(0, 5, 1)"); // MAGFILTER first
    EXPECT_EQ(d.samplerStates[(std::pair<DWORD, DWORD>{0, D3DSAMP_MINFILTER})], DWORD(D3DTEXF_LINEAR));
    const float depth = ScreenQuadDepth;
    {
        menu2::CQuadDepthScope scope(0.01f);
        EXPECT_EQ(ScreenQuadDepth, 0.01f);
    }
    EXPECT_EQ(ScreenQuadDepth, depth);
}

} // namespace

} // namespace DrawScopes_test
