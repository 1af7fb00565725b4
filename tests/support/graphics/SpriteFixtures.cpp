#include "tests/support/graphics/SpriteFixtures.h"

#include "app/D3DTexture.h"
#include "platform/win32/paths.h"
#include "qlib/FileName.h"
#include "tests/support/platform/PictureFixtures.h"

#include <cstdlib>

namespace spritetest {

std::vector<uint8_t> SpriteBytes(const sprctool::SpriteSource& source) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(sprctool::WriteSprite(source, bytes, error)) << error;
    return bytes;
}

sprctool::SpriteSource Source(const std::string& magic, std::vector<sprctool::Cell> cells,
                              std::vector<sprctool::Animation> animations, const std::string& texture) {
    sprctool::SpriteSource s;
    s.magic = magic;
    if (!texture.empty())
        s.textures.push_back({texture, 0});
    s.cells = std::move(cells);
    s.animations = std::move(animations);
    return s;
}

namespace {
testsupport::FakeDirect3D* g_fake = nullptr;
HRESULT FakeFactory(UINT, IDirect3D9Ex** out) {
    g_fake->AddRef();
    *out = g_fake;
    return S_OK;
}
} // namespace

FakeDeviceWorld::FakeDeviceWorld() : fake_(new testsupport::FakeDirect3D()) {
    g_fake = fake_;
    SetDirect3DFactory(&FakeFactory);
    EXPECT_TRUE(D3DApplication::Create(false));
    InitPresentParameters(&g_presentParameters, 1280, 720, nullptr, true, true);
    DefaultDisplaySettings().ApplyDisplaySettings(&g_presentParameters);
    EXPECT_EQ(D3DApplication::Get()->SetDevice(&g_presentParameters, D3DDEVTYPE_HAL), S_OK);
    D3DVIEWPORT9 vp{0, 0, 1280, 720, 0.0f, 1.0f};
    D3DApplication::Get()->SetViewport(&vp);
    fake_->device->ClearCalls();
}

FakeDeviceWorld::~FakeDeviceWorld() {
    D3DTexture::ReleaseAll();
    D3DApplication::Release();
    SetDirect3DFactory(nullptr);
    fake_->Release();
    g_fake = nullptr;
}

} // namespace spritetest
