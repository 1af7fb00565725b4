// What travels to GL: texels filled on any thread, only the rectangles that changed, UpdateTexture's marked
// rectangles, and the rings of GL storage that carry a frame's vertices and texels; every pixel shows what was
// drawn last on it.
#include "tests/support/platform/D3D9DeviceFixture.h"

#include <cstring>
#include <thread>

namespace d3d9_uploads_gl_test {

namespace {

class TextureUploads : public D3D9DeviceTest {};

TEST_F(TextureUploads, ATextureFilledOnALoaderThreadBetweenDrawsReachesOnlyTheLaterDraw) {
    IDirect3DTexture9* texture =
        MakeTexture(4, 4, D3DPOOL_MANAGED, [](UINT, UINT) -> uint32_t { return 0xFFFF0000; });
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetTexture(0, texture);
    TexturedQuad(0, 0, 4, 4.0f);
    std::thread([&] {
        Fill(texture, RECT{0, 0, 4, 4}, [](UINT, UINT) -> uint32_t { return 0xFF00FF00; });
    }).join();
    TexturedQuad(8, 0, 4, 4.0f);
    EXPECT_EQ(Pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(Pixel(9, 1), 0x00FF00u);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(TextureUploads, OnlyTheChangedRectangleOfATextureIsUploadedAndItLandsInPlace) {
    auto pattern = [](UINT x, UINT y) -> uint32_t {
        return 0xFF000000u | x * 0x0F0000u | y * 0x000F00u | 0x40;
    };
    IDirect3DTexture9* texture = MakeTexture(16, 16, D3DPOOL_DEFAULT, pattern);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetTexture(0, texture);
    TexturedQuad(0, 0, 16, 16.0f);
    ReadBack();
    // A rectangle away from the corner changes; with the whole level no longer marked, only it travels.
    RECT changed{5, 3, 11, 9};
    Fill(texture, changed, [](UINT x, UINT y) -> uint32_t { return 0xFF0000FFu | (x + y) << 16; });
    TexturedQuad(0, 0, 16, 16.0f);
    auto pixels = ReadBack();
    for (UINT y = 0; y < 16; ++y)
        for (UINT x = 0; x < 16; ++x) {
            bool inside = (LONG)x >= changed.left && (LONG)x < changed.right && (LONG)y >= changed.top &&
                          (LONG)y < changed.bottom;
            uint32_t expected = inside ? (0xFF0000FFu | (x + y) << 16) : pattern(x, y);
            ASSERT_EQ(pixels[y * kWidth + x], expected | 0xFF000000u) << x << "," << y;
        }
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(TextureUploads, UpdateTextureCopiesOnlyWhatChangedInTheSource) {
    auto red = [](UINT, UINT) -> uint32_t { return 0xFFFF0000; };
    IDirect3DTexture9* staging = MakeTexture(8, 8, D3DPOOL_SYSTEMMEM, red);
    IDirect3DTexture9* drawn = MakeTexture(8, 8, D3DPOOL_DEFAULT, red);
    ASSERT_EQ(device->UpdateTexture(staging, drawn), S_OK);
    // Changed without telling (no dirty update), then a marked rectangle: only the latter is copied.
    Fill(
        staging, RECT{0, 0, 8, 8}, [](UINT, UINT) -> uint32_t { return 0xFF0000FF; },
        D3DLOCK_NO_DIRTY_UPDATE);
    RECT marked{2, 2, 4, 4};
    ASSERT_EQ(staging->AddDirtyRect(&marked), S_OK);
    ASSERT_EQ(device->UpdateTexture(staging, drawn), S_OK);
    // Nothing changed since: the copy does nothing.
    ASSERT_EQ(device->UpdateTexture(staging, drawn), S_OK);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetTexture(0, drawn);
    TexturedQuad(0, 0, 8, 8.0f);
    EXPECT_EQ(Pixel(2, 2), 0x0000FFu);
    EXPECT_EQ(Pixel(3, 3), 0x0000FFu);
    EXPECT_EQ(Pixel(1, 1), 0xFF0000u);
    EXPECT_EQ(Pixel(4, 4), 0xFF0000u);
    device->SetTexture(0, nullptr);
    staging->Release();
    drawn->Release();
}

// The draws of a frame and of the frames after it go through rings of GL storage that the device reuses once
// the frames that wrote them are done: more than a ring holds in one frame, and ring after ring over several
// frames, every pixel shows the draw that came last on it.
TEST_F(TextureUploads, DrawsOverrunningTheStreamRingsInOneFrameAndOverManyFramesKeepTheirPixels) {
    struct Case {
        const char* name;
        int frames, quadsPerFrame;
    } cases[] = {
        {"one frame of 60,000 quads (4.8 MB of vertices)", 1, 60000},
        {"eight frames of 16,000 quads", 8, 16000},
    };
    auto colorOf = [](int frame, int i) -> D3DCOLOR {
        return 0xFF000000u | (DWORD)(frame * 37 % 256) << 16 | (DWORD)(i * 7 % 256) << 8 |
               (DWORD)(i / 97 % 256);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int frame = 0; frame < c.frames; ++frame) {
            std::vector<uint32_t> expected((size_t)kWidth * kHeight, 0xFF000000u);
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            for (int i = 0; i < c.quadsPerFrame; ++i) {
                const int x = (i * 13 + frame) % (int)kWidth, y = (i / 5 + frame * 3) % (int)kHeight;
                PixelQuad(x, y, x + 1, y + 1, colorOf(frame, i));
                expected[(size_t)y * kWidth + x] = colorOf(frame, i);
                // A batch ends now and then, so the frame goes out in many uploads.
                if (i % 1000 == 999)
                    device->SetRenderState(D3DRS_ALPHAREF, (DWORD)(i / 1000 % 200));
            }
            device->Present(nullptr, nullptr, nullptr, nullptr);
            std::vector<uint32_t> pixels = ReadBack();
            size_t differing = 0;
            for (size_t p = 0; p < pixels.size(); ++p)
                differing += (pixels[p] & 0xFFFFFF) != (expected[p] & 0xFFFFFF);
            EXPECT_EQ(differing, 0u) << "frame " << frame;
        }
    }
    device->SetRenderState(D3DRS_ALPHAREF, 0);
}

TEST_F(TextureUploads, TexturesFilledManyInAFrameAndAgainOverManyFramesAreSampledWithTheirOwnTexels) {
    struct Case {
        const char* name;
        int textures;
        UINT size;
        int frames;
    } cases[] = {
        {"120 textures of 4 x 4 made and drawn in one frame", 120, 4, 1},
        {"one texture of 16 x 16 filled anew in each of 40 frames", 1, 16, 40},
        {"six textures of 1024 x 1024 filled in one frame (24 MB)", 6, 1024, 1},
        {"a texture of 1100 x 1100", 1, 1100, 1},
    };
    auto texel = [](int frame, int texture, UINT x, UINT y) -> uint32_t {
        return 0xFF000000u | (uint32_t)(texture * 29 + frame * 53) % 256 << 16 | (x * 13 + y * 5) % 256 << 8 |
               (uint32_t)(y * 17 + frame) % 256;
    };
    constexpr int kCell = 4, kCells = (int)kWidth / kCell;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IDirect3DTexture9*> textures((size_t)c.textures, nullptr);
        for (IDirect3DTexture9*& texture : textures)
            ASSERT_EQ(device->CreateTexture(c.size, c.size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture,
                                            nullptr),
                      S_OK);
        for (int frame = 0; frame < c.frames; ++frame) {
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            for (int t = 0; t < c.textures; ++t) {
                D3DLOCKED_RECT locked{};
                ASSERT_EQ(textures[(size_t)t]->LockRect(0, &locked, nullptr, 0), S_OK);
                for (UINT y = 0; y < c.size; ++y)
                    for (UINT x = 0; x < c.size; ++x)
                        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                    y * locked.Pitch)[x] = texel(frame, t, x, y);
                textures[(size_t)t]->UnlockRect(0);
                device->SetTexture(0, textures[(size_t)t]);
                TexturedQuad(t % kCells * kCell, t / kCells * kCell, kCell, (float)c.size);
            }
            device->Present(nullptr, nullptr, nullptr, nullptr);
            const std::vector<uint32_t> pixels = ReadBack();
            size_t differing = 0;
            for (int t = 0; t < c.textures; ++t)
                for (UINT y = 0; y < kCell; ++y)
                    for (UINT x = 0; x < kCell; ++x) {
                        const size_t at = (size_t)(t / kCells * kCell + y) * kWidth + t % kCells * kCell + x;
                        differing += (pixels[at] & 0xFFFFFF) != (texel(frame, t, x, y) & 0xFFFFFF);
                    }
            EXPECT_EQ(differing, 0u) << "frame " << frame;
        }
        device->SetTexture(0, nullptr);
        for (IDirect3DTexture9* texture : textures)
            texture->Release();
    }
}

// The largest upload staged (a 256 KiB glyph sheet, as a screen's first text makes) fits the staging storage
// the device starts with: new storage mid-frame makes the frame wait for the driver to catch up.
TEST_F(TextureUploads, TheLargestStagedUploadFitsTheStagingStorageOfANewDevice) {
    const size_t before = d3d9test::TexelStagingSize(device);
    if (before == 0)
        GTEST_SKIP() << "GL has no buffer storage here: nothing is staged";
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(256, 256, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
              S_OK);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    for (UINT y = 0; y < 256; ++y)
        std::memset(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch, int(y), 256 * 4);
    texture->UnlockRect(0);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    device->SetTexture(0, texture);
    TexturedQuad(0, 0, 8, 256.0f);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(d3d9test::TexelStagingSize(device), before);
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(TextureUploads, PicturesOver256KiBGoFromMemoryAndLeaveTheStagingStorageAsItWas) {
    // Smaller pictures are staged for GL to read in its own time; larger ones are copied from memory at the
    // call, since storage grown to hold them would cost far more than the wait. Either way the texels drawn
    // are the picture's.
    if (d3d9test::TexelStagingSize(device) == 0)
        GTEST_SKIP() << "GL has no buffer storage here: nothing is staged";
    struct Case {
        const char* name;
        UINT size;
        bool staged;
    } cases[] = {
        {"128 x 128 (64 KiB)", 128, true},
        {"256 x 256 (256 KiB)", 256, true},
        {"257 x 257 (just over 256 KiB)", 257, false},
        {"512 x 512 (1 MiB)", 512, false},
        {"1024 x 1024 (4 MiB)", 1024, false},
    };
    auto texel = [](UINT x, UINT y) -> uint32_t {
        return 0xFF000000u | (x * 7 % 256) << 16 | (y * 3 % 256) << 8 | (x ^ y) % 256;
    };
    constexpr int kCell = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(
            device->CreateTexture(c.size, c.size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            S_OK);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
        for (UINT y = 0; y < c.size; ++y)
            for (UINT x = 0; x < c.size; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch)[x] =
                    texel(x, y);
        texture->UnlockRect(0);
        const size_t before = d3d9test::TexelStagingSize(device);
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
        device->SetTexture(0, texture);
        TexturedQuad(0, 0, kCell, (float)c.size);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        const size_t after = d3d9test::TexelStagingSize(device);
        if (c.staged)
            EXPECT_GE(after, size_t(c.size) * c.size * 4);
        else
            EXPECT_EQ(after, before);
        const std::vector<uint32_t> pixels = ReadBack();
        size_t differing = 0;
        for (UINT y = 0; y < kCell; ++y)
            for (UINT x = 0; x < kCell; ++x)
                differing += (pixels[y * kWidth + x] & 0xFFFFFF) != (texel(x, y) & 0xFFFFFF);
        EXPECT_EQ(differing, 0u);
        device->SetTexture(0, nullptr);
        texture->Release();
    }
}

// A large picture's texels, different for each picture and each filling (generation).
uint32_t LargeTexel(int picture, int generation, UINT x, UINT y) {
    return 0xFF000000u | (uint32_t)(picture * 71 + generation * 29 + (int)(x / 256)) % 256 << 16 |
           (x * 13 + y * 5) % 256 << 8 | (uint32_t)(y * 17 + (y >> 8) * 3 + (UINT)generation) % 256;
}

void FillLarge(IDirect3DTexture9* texture, const RECT& rect, int picture, int generation) {
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, &rect, 0), S_OK);
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) + (y - rect.top) * locked.Pitch);
        for (LONG x = rect.left; x < rect.right; ++x)
            row[x - rect.left] = LargeTexel(picture, generation, (UINT)x, (UINT)y);
    }
    texture->UnlockRect(0);
}

class LargePictureUploads : public D3D9DeviceTest {
  protected:
    static constexpr int kCell = 8;

    // Draws the texels [tx, tx + kCell) x [ty, ty + kCell) of the bound `width` x `height` texture one to one
    // onto the pixels from (x, y) on.
    void DrawTexels(int x, int y, UINT tx, UINT ty, UINT width, UINT height) {
        const float l = x - 0.5f, t = y - 0.5f, r = l + kCell, b = t + kCell;
        const float u0 = (float)tx / (float)width, v0 = (float)ty / (float)height;
        const float u1 = (float)(tx + kCell) / (float)width, v1 = (float)(ty + kCell) / (float)height;
        TLTexVertex v[4] = {{l, t, 0, 1, 0xFFFFFFFF, u0, v0},
                            {r, t, 0, 1, 0xFFFFFFFF, u1, v0},
                            {l, b, 0, 1, 0xFFFFFFFF, u0, v1},
                            {r, b, 0, 1, 0xFFFFFFFF, u1, v1}};
        device->SetFVF(kFvfTLTex);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof v[0]), S_OK);
    }

    // Pixels of the cell at (x, y) that differ from the texels [tx, tx + kCell) x [ty, ty + kCell) of the
    // picture's generation.
    static size_t Differing(const std::vector<uint32_t>& pixels, int x, int y, int picture, int generation,
                            UINT tx, UINT ty) {
        size_t differing = 0;
        for (int j = 0; j < kCell; ++j)
            for (int i = 0; i < kCell; ++i)
                differing += (pixels[(size_t)(y + j) * kWidth + (size_t)(x + i)] & 0xFFFFFF) !=
                             (LargeTexel(picture, generation, tx + (UINT)i, ty + (UINT)j) & 0xFFFFFF);
        return differing;
    }

    IDirect3DTexture9* MakeLarge(UINT width, UINT height, int picture) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(
            device->CreateTexture(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr),
            S_OK);
        if (texture)
            FillLarge(texture, RECT{0, 0, (LONG)width, (LONG)height}, picture, 0);
        return texture;
    }
};

// Pictures too large for the texel ring travel from memory at their draw: every draw shows the texels the
// picture had then, filled anew between its load and its first draw, between two draws of one frame, and in
// frame after frame.
TEST_F(LargePictureUploads, EachDrawOfALargePictureShowsTheTexelsItHadThen) {
    struct Case {
        const char* name;
        UINT width, height;
        int pictures, frames, drawsPerFrame; // each draw of a picture follows a filling of all of it
    } cases[] = {
        {"a backdrop filled again before its first draw", 1280, 720, 1, 1, 1},
        {"a backdrop drawn twice in a frame, filled again between", 1280, 720, 1, 1, 2},
        {"three backdrops in a frame", 1280, 720, 3, 1, 1},
        {"a backdrop filled anew in each of 12 frames", 1280, 720, 1, 12, 1},
        {"two pictures of 1024 x 1024 drawn twice in each of 3 frames", 1024, 1024, 2, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IDirect3DTexture9*> textures;
        for (int p = 0; p < c.pictures; ++p) {
            textures.push_back(MakeLarge(c.width, c.height, p));
            ASSERT_NE(textures.back(), nullptr);
        }
        const RECT whole{0, 0, (LONG)c.width, (LONG)c.height};
        for (int frame = 0; frame < c.frames; ++frame) {
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
            for (int d = 0; d < c.drawsPerFrame; ++d)
                for (int p = 0; p < c.pictures; ++p) {
                    const int generation = 1 + frame * c.drawsPerFrame + d;
                    FillLarge(textures[(size_t)p], whole, p, generation);
                    device->SetTexture(0, textures[(size_t)p]);
                    const int x = (d * c.pictures + p) * kCell;
                    DrawTexels(x, 0, 0, 0, c.width, c.height);
                    DrawTexels(x, kCell, c.width - kCell, c.height - kCell, c.width, c.height);
                }
            device->Present(nullptr, nullptr, nullptr, nullptr);
            const std::vector<uint32_t> pixels = ReadBack();
            for (int d = 0; d < c.drawsPerFrame; ++d)
                for (int p = 0; p < c.pictures; ++p) {
                    const int generation = 1 + frame * c.drawsPerFrame + d;
                    const int x = (d * c.pictures + p) * kCell;
                    EXPECT_EQ(Differing(pixels, x, 0, p, generation, 0, 0), 0u)
                        << "frame " << frame << ", draw " << d << ", picture " << p;
                    EXPECT_EQ(Differing(pixels, x, kCell, p, generation, c.width - kCell, c.height - kCell),
                              0u)
                        << "frame " << frame << ", draw " << d << ", picture " << p;
                }
        }
        device->SetTexture(0, nullptr);
        for (IDirect3DTexture9* texture : textures)
            texture->Release();
    }
}

// A changed rectangle over 256 KiB of a larger picture travels by itself, row by row at the picture's pitch,
// and lands in place: the texels around it keep the picture as it was drawn before.
TEST_F(LargePictureUploads, AChangedRectangleOfALargePictureLandsInPlace) {
    constexpr UINT kSide = 1024;
    IDirect3DTexture9* texture = MakeLarge(kSide, kSide, 0);
    ASSERT_NE(texture, nullptr);
    device->SetTexture(0, texture);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    DrawTexels(0, 0, 0, 0, kSide, kSide);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    const RECT changed{300, 200, 940, 840}; // 640 x 640 texels, 1.6 MB
    FillLarge(texture, changed, 0, 1);
    // Cells over each corner of the rectangle: half of each (by rows and columns) inside it.
    const struct { UINT tx, ty; } corners[] = {{296, 196}, {936, 196}, {296, 836}, {936, 836}};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    for (int i = 0; i < 4; ++i)
        DrawTexels(i * kCell, 0, corners[i].tx, corners[i].ty, kSide, kSide);
    device->Present(nullptr, nullptr, nullptr, nullptr);
    const std::vector<uint32_t> pixels = ReadBack();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < kCell; ++j)
            for (int k = 0; k < kCell; ++k) {
                const UINT tx = corners[i].tx + (UINT)k, ty = corners[i].ty + (UINT)j;
                const bool inside = (LONG)tx >= changed.left && (LONG)tx < changed.right &&
                                    (LONG)ty >= changed.top && (LONG)ty < changed.bottom;
                ASSERT_EQ(pixels[(size_t)j * kWidth + (size_t)(i * kCell + k)] & 0xFFFFFF,
                          LargeTexel(0, inside ? 1 : 0, tx, ty) & 0xFFFFFF)
                    << "texel " << tx << "," << ty;
            }
    device->SetTexture(0, nullptr);
    texture->Release();
}

} // namespace

} // namespace d3d9_uploads_gl_test
