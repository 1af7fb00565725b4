// Fonts on a headless device: sharing, the ASCII atlas, glyph cells and their reuse, icon tags, extents and
// drawn samples in English, Japanese and Chinese compared with reference pictures.
//
// Reference pictures live in tests/app/golden/. A missing or different picture fails the test; run with
// VELMORRA_UPDATE_GOLDEN=1 to write them anew (then look at them before committing).
#include "app/D3DFont.h"

#include "app/D3DTexture.h"
#include "app/GdiPlus.h"
#include "app/GraphicsDevice.h"
#include "app/MenuList.h"
#include "app/TextMarkup.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9test.h"
#include "platform/d3dx9/PictureCodec.h"
#include "platform/win32/paths.h"
#include "tests/support/platform/GoldenPicture.h"
#include "tests/support/platform/HeadlessDevice.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/platform/PictureFixtures.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace D3DFont_gl_test {

namespace {

constexpr UINT kWidth = 320, kHeight = 96;

class D3DFontTest : public ::testing::Test {
  protected:
    std::unique_ptr<testsupport::HeadlessDevice> headless;
    IDirect3DDevice9Ex* device = nullptr;

    void SetUp() override {
        testsupport::HeadlessDeviceOptions options;
        options.width = kWidth;
        options.height = kHeight;
        options.behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE;
        headless = std::make_unique<testsupport::HeadlessDevice>(options);
        device = headless->device();
        ASSERT_EQ(headless->result(), S_OK) << "EGL surfaceless OpenGL 3.3 core context unavailable";
        SetGraphicsDevice(device);
        GDIPLUS::Initialize();
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        Clear();
    }
    void TearDown() override {
        D3DFont::ReleaseAll();
        EXPECT_EQ(D3DFont::FontCount(), 0u);
        EXPECT_EQ(D3DFont::SharedObjectCount(), 0u);
        D3DTexture::ReleaseAll();
        GDIPLUS::Uninitialize();
        SetGraphicsDevice(nullptr);
        if (device) {
            EXPECT_EQ(headless->ReleaseDevice(), 0u);
        }
        EXPECT_EQ(headless->NewUnsupported(), 0u) << "a state or value was logged as unsupported";
        headless.reset();
    }
    void Clear() { device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0); }

    std::vector<uint32_t> ReadBack() {
        std::vector<uint32_t> pixels = headless->ReadBack();
        EXPECT_EQ(pixels.size(), (size_t)kWidth * kHeight) << "the back buffer could not be read";
        pixels.resize((size_t)kWidth * kHeight);
        for (uint32_t& p : pixels)
            p |= 0xFF000000u;
        return pixels;
    }

    static LOGFONTW Face(const char16_t* face, LONG height, BYTE charset = 0) {
        LOGFONTW lf{};
        lf.lfHeight = -height;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = charset;
        std::u16string f(face);
        std::copy(f.begin(), f.end(), lf.lfFaceName);
        return lf;
    }
    D3DFont* Make(const LOGFONTW& lf, uint32_t flags = 0, int textureSize = 0) {
        D3DFont* font = nullptr;
        EXPECT_EQ(D3DFont::CreateInstance(lf, textureSize, flags, &font), S_OK);
        return font;
    }
    static HRESULT Draw(D3DFont* font, int x, int y, const std::u16string& text) {
        return font->Draw(x, y, text.data(), text.data() + text.size());
    }
    // Columns that hold any lit pixel.
    std::vector<bool> LitColumns() {
        auto px = ReadBack();
        std::vector<bool> lit(kWidth, false);
        for (UINT y = 0; y < kHeight; ++y)
            for (UINT x = 0; x < kWidth; ++x)
                if (px[y * kWidth + x] & 0xFFFFFF)
                    lit[x] = true;
        return lit;
    }
};

// Golden pictures ------------------------------------------------------------------------------------------

void ExpectGolden(const std::string& name, const std::vector<uint32_t>& argb, uint32_t w, uint32_t h) {
    testsupport::ExpectGolden("app", name, argb, w, h);
}

// Tests ----------------------------------------------------------------------------------------------------

TEST_F(D3DFontTest, EqualDescriptionsShareOneObjectAndALargerTextureGetsItsOwn) {
    LOGFONTW lf = Face(u"DejaVu Sans Mono", 16);
    D3DFont* a = Make(lf);
    D3DFont* b = Make(lf);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->shared(), b->shared());
    EXPECT_EQ(a->shared()->textureSize, 256);
    D3DFont* c = Make(lf, 0, 512);
    EXPECT_NE(c->shared(), a->shared());
    D3DFont* d = Make(lf, 0, 128); // a smaller size is served by an existing object
    EXPECT_EQ(d->shared(), a->shared());
    EXPECT_EQ(D3DFont::FontCount(), 4u);
    EXPECT_EQ(D3DFont::SharedObjectCount(), 2u);
    EXPECT_EQ(c->Release(), 0u);
    EXPECT_EQ(D3DFont::SharedObjectCount(), 1u);
    EXPECT_EQ(a->Release(), 0u);
    EXPECT_EQ(D3DFont::FontCount(), 2u);
    { std::shared_ptr<D3DFont> held(b, smart_ptr::t_releaser_t<D3DFont>()); }
    EXPECT_EQ(D3DFont::FontCount(), 1u);
}

TEST_F(D3DFontTest, FixedPitchLatinFaceUsesTheAtlasAndNoCells) {
    D3DFont* font = Make(Face(u"DejaVu Sans Mono", 16));
    ASSERT_TRUE(font);
    D3DFont::SSharedObject* so = font->shared();
    ASSERT_NE(so->ascii, nullptr);
    EXPECT_TRUE(so->cells.empty()); // lfCharSet 0 with an atlas
    EXPECT_EQ(so->ascii->width(), so->ascii->height());
    EXPECT_GE(so->ascii->width(), 128u);
    EXPECT_EQ(so->ascii->format(), D3DFMT_A8); // the device has per-stage constants
    // Every character has its own place.
    for (int i = 1; i < D3DFont::ASCII_COUNT; ++i) {
        const RECT& r = so->asciiRects[i];
        EXPECT_GT(r.right, r.left);
        EXPECT_LE(r.right, (LONG)so->ascii->width());
        EXPECT_LE(r.bottom, (LONG)so->ascii->height());
    }
    EXPECT_EQ(std::u16string(so->ascii->name()), u"ANSI:DejaVu Sans Mono(16)");
    // A big face needs a larger atlas.
    D3DFont* big = Make(Face(u"DejaVu Sans Mono", 40));
    EXPECT_GT(big->shared()->ascii->width(), so->ascii->width());
}

TEST_F(D3DFontTest, ProportionalFaceDetectedAndDrawnFromCells) {
    D3DFont* font = Make(Face(u"DejaVu Sans", 16), D3DFont::FLAG_DETECT_PITCH);
    ASSERT_TRUE(font);
    D3DFont::SSharedObject* so = font->shared();
    EXPECT_EQ(so->flags, D3DFont::FLAG_NO_ASCII | D3DFont::FLAG_PROPORTIONAL);
    EXPECT_EQ(so->ascii, nullptr);
    ASSERT_FALSE(so->cells.empty());
    EXPECT_EQ(so->textureSize, 512);
    EXPECT_EQ(Draw(font, 4, 4, u"Wii"), S_OK);
    // Proportional advances: W is wider than i.
    int w = D3DFont::FindCell(so->cells, D3DFont::MakeGlyphKey(u"W", 1));
    int i = D3DFont::FindCell(so->cells, D3DFont::MakeGlyphKey(u"i", 1));
    ASSERT_GE(w, 0);
    ASSERT_GE(i, 0);
    EXPECT_GT(so->cells[w].advance, so->cells[i].advance);
    EXPECT_EQ(so->glyphDirty, 0);
}

TEST_F(D3DFontTest, TheMenuListFontAdvancesEachLetterByItsOwnWidth) {
    // A fixed half cell per Latin letter drew "Game" as "Gane": the m ran under the e.
    D3DFont* font = nullptr;
    ASSERT_EQ(D3DFont::CreateInstance(MenuListFontDescription(), 0, &font), S_OK);
    ASSERT_TRUE(font);
    auto width = [&](const std::u16string& text) {
        SIZE size{};
        D3DFont::GetTextExtent(font->shared(), &size, text.data(), text.data() + text.size(), font->drawFlags,
                               nullptr, font->icons);
        return (int)size.cx;
    };
    EXPECT_GT(width(u"mmmmmm"), 2 * width(u"iiiiii"));
    EXPECT_GE(width(u"Game"), width(u"G") + width(u"a") + width(u"m") + width(u"e") - 4);
    EXPECT_EQ(Draw(font, 4, 4, u"Game"), S_OK);
    font->Release();
}

TEST_F(D3DFontTest, ABlankBetweenWordsAdvancesAsTheFacesOwnBlank) {
    // The face's blank: the ASCII atlas measures each character by its advance alone.
    D3DFont* atlas = Make(Face(u"DejaVu Sans", 25));
    ASSERT_TRUE(atlas);
    const RECT& blank = atlas->shared()->asciiRects[0];
    const int faceBlank = (int)(blank.right - blank.left - 2);
    atlas->Release();
    ASSERT_GT(faceBlank, 4);
    // Fonts whose every grapheme goes through the glyph cells, measured or not: one blank between two words
    // is one blank wide, not one blank and the string's padding.
    for (uint32_t flags : {(uint32_t)D3DFont::FLAG_NO_ASCII,
                           (uint32_t)(D3DFont::FLAG_NO_ASCII | D3DFont::FLAG_PROPORTIONAL)}) {
        D3DFont* font = Make(Face(u"DejaVu Sans", 25), flags);
        ASSERT_TRUE(font);
        auto width = [&](const std::u16string& text) {
            SIZE size{};
            D3DFont::GetTextExtent(font->shared(), &size, text.data(), text.data() + text.size(),
                                   font->drawFlags, nullptr, font->icons);
            return (int)size.cx;
        };
        EXPECT_NEAR(width(u"a a") - width(u"aa"), faceBlank, 1) << flags;
        font->Release();
    }
}

TEST_F(D3DFontTest, CellsAreReusedAfterTheLastOne) {
    D3DFont* font = Make(Face(u"MS Gothic", 24, 128), 0, 128);
    ASSERT_TRUE(font);
    D3DFont::SSharedObject* so = font->shared();
    const size_t count = so->cells.size();
    ASSERT_GT(count, 0u);
    ASSERT_LT(count, 64u);
    for (size_t k = 0; k <= count; ++k) {
        std::u16string g(1, char16_t(0x4E00 + k));
        Draw(font, 0, 0, g);
    }
    EXPECT_EQ(so->cells[0].text, std::u16string(1, char16_t(0x4E00 + count)));
    EXPECT_EQ(so->cells[1].text, std::u16string(1, char16_t(0x4E01)));
}

TEST_F(D3DFontTest, ExtentCountsLinesAndHeights) {
    D3DFont* font = Make(Face(u"DejaVu Sans Mono", 16));
    std::u16string t = u"ab\r\n\r\ncdef";
    SIZE s{};
    int lines = 0;
    D3DFont::GetTextExtent(font->shared(), &s, t.data(), t.data() + t.size(), 0, &lines, nullptr);
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(s.cy, 32);
    const RECT& c = font->shared()->asciiRects[u'c' - 0x20];
    // Four atlas glyphs of the same width, plus the 2 extra pixels of the last one.
    EXPECT_EQ(s.cx, 4 * (c.right - c.left - 2) + 2);
    SIZE n{};
    D3DFont::GetTextExtentNarrow(font, &n, "ab\r\n\r\ncdef", nullptr);
    EXPECT_EQ(n.cx, 0); // the narrow end before the begin only means "up to the NUL" when it is begin - 1
    static const char buffer[] = "#ab\r\n\r\ncdef";
    const char* narrow = buffer + 1;
    D3DFont::GetTextExtentNarrow(font, &n, narrow, buffer);
    EXPECT_EQ(n.cx, s.cx);
    EXPECT_EQ(n.cy, s.cy);
}

TEST_F(D3DFontTest, OffsetListDrawsEveryGlyphOncePerOffset) {
    D3DFont* font = Make(Face(u"DejaVu Sans", 16), D3DFont::FLAG_NO_ASCII | D3DFont::FLAG_PROPORTIONAL);
    const std::u16string text = u"Ab\u3042";
    auto litCount = [&]() {
        int n = 0;
        for (uint32_t p : ReadBack())
            n += (p & 0xFFFFFF) != 0;
        return n;
    };
    EXPECT_EQ(Draw(font, 10, 10, text), S_OK);
    const int single = litCount();
    ASSERT_GT(single, 20);
    Clear();
    const float apart[2][2] = {{0, 0}, {0, 40}}; // a second copy well below the first
    EXPECT_EQ(font->Draw(10, 10, text.data(), text.data() + text.size(), apart, 2), S_OK);
    EXPECT_EQ(litCount(), 2 * single);
    // Text that starts left of the target is cut, not dropped.
    Clear();
    EXPECT_EQ(Draw(font, -6, 10, text), S_OK);
    const int cut = litCount();
    EXPECT_GT(cut, 0);
    EXPECT_LT(cut, single);
}

TEST_F(D3DFontTest, TextRightOfTheTargetDrawsNothing) {
    D3DFont* font = Make(Face(u"DejaVu Sans Mono", 16));
    EXPECT_EQ(Draw(font, kWidth + 1, 0, u"abc"), S_OK);
    for (bool lit : LitColumns())
        EXPECT_FALSE(lit);
}

TEST_F(D3DFontTest, IconTagsDrawFromTheGlobalSheetOrTakeNoSpace) {
    D3DFont* font = Make(Face(u"DejaVu Sans Mono", 16), D3DFont::FLAG_NO_ASCII); // icons take a cell
    // Without a sheet texture nothing is drawn and the pen does not move.
    EXPECT_EQ(Draw(font, 0, 0, u"{01}"), S_OK);
    for (bool lit : LitColumns())
        EXPECT_FALSE(lit);

    testsupport::TempDir dir;
    std::vector<uint32_t> sheet(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            sheet[y * 32 + x] = (x >= 16 && y < 16) ? 0xFF00FF00u : 0xFFFF0000u; // icon 1 green, others red
    dir.write("icons.png", imagefixtures::PictureFile(d3dxpic::FileKind::Png, 32, 32, sheet));
    const std::u16string path = GamePathFromHostPath((dir.path() / "icons.png").string());
    ASSERT_TRUE(D3DFont::SetGlobalUserIcon(path.c_str(), 2, 2, 16));
    Clear();
    EXPECT_EQ(Draw(font, 0, 0, u"{01}"), S_OK);
    auto px = ReadBack();
    int green = 0, red = 0;
    for (uint32_t p : px) {
        green += (p & 0xFFFFFF) == 0x00FF00;
        red += (p & 0xFF0000) != 0;
    }
    EXPECT_EQ(green, 16 * 16); // natural size: min(cell width, height) is 16
    EXPECT_EQ(red, 0);
    // Hidden icons still take their space.
    SIZE s{};
    std::u16string t = u"{01}a";
    D3DFont::GetTextExtent(font->shared(), &s, t.data(), t.data() + t.size(), D3DFONT_MEASURE_ICONS, nullptr,
                           nullptr);
    EXPECT_GT(s.cx, font->shared()->cellWidth);
    D3DFont::ResetGlobalUserIcon();
    EXPECT_EQ(D3DFont::GlobalUserIcon()->texture, nullptr);
    EXPECT_EQ(D3DFont::GlobalUserIcon()->div_x, 16);
}

TEST_F(D3DFontTest, RefusedIconSheetLeavesTheGlobalOneAlone) {
    testsupport::LogCapture log;
    EXPECT_FALSE(D3DFont::SetGlobalUserIcon(u"whatever.png", 0, 16, 16));
    EXPECT_FALSE(D3DFont::SetGlobalUserIcon(u"whatever.png", 16, 16, -1));
    EXPECT_TRUE(log.contains("D3DFont::SetGlobalUserIcon"));
    EXPECT_EQ(D3DFont::GlobalUserIcon()->size, 16);
    D3DFont_UserIcon zero(u"whatever.png", 0);
    EXPECT_EQ(zero.texture, nullptr);
}

TEST_F(D3DFontTest, ALineGoesToTheDeviceAsOneDrawAndLeavesItsStatesAsTheyWere) {
    D3DFont* font = Make(Face(u"DejaVu Sans", 16), D3DFont::FLAG_NO_ASCII | D3DFont::FLAG_PROPORTIONAL);
    device->SetTextureStageState(0, D3DTSS_CONSTANT, 0x12345678);
    for (float scale : {1.0f, 2.0f}) {
        font->scaleX = font->scaleY = scale;
        Clear();
        device->Present(nullptr, nullptr, nullptr, nullptr);
        const uint64_t before = d3d9test::GLDrawCount(device);
        // Every glyph new the first time round (rasterised into its cell), all cached the second.
        EXPECT_EQ(Draw(font, 4, 4, u"Twenty glyphs in one line"), S_OK);
        device->Present(nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(d3d9test::GLDrawCount(device) - before, 1u) << "scale " << scale;
        DWORD arg = 0, constant = 0, minFilter = 0, magFilter = 0;
        device->GetTextureStageState(0, D3DTSS_COLORARG1, &arg);
        device->GetTextureStageState(0, D3DTSS_CONSTANT, &constant);
        device->GetSamplerState(0, D3DSAMP_MINFILTER, &minFilter);
        device->GetSamplerState(0, D3DSAMP_MAGFILTER, &magFilter);
        EXPECT_EQ(arg, (DWORD)D3DTA_TEXTURE);
        EXPECT_EQ(constant, 0x12345678u);
        EXPECT_EQ(minFilter, (DWORD)D3DTEXF_POINT);
        EXPECT_EQ(magFilter, (DWORD)D3DTEXF_POINT);
    }
}

TEST_F(D3DFontTest, ALineWithMoreGraphemesThanCellsShowsEachOfThem) {
    // A small glyph texture holds fewer cells than the line has graphemes, so cells are taken again while the
    // line is drawn; the picture must be the one a texture with room for all of them gives.
    D3DFont* small = Make(Face(u"MS Gothic", 24, 128), 0, 128);
    D3DFont* roomy = Make(Face(u"MS Gothic", 24, 128), 0, 1024);
    ASSERT_NE(small->shared(), roomy->shared());
    const size_t cells = small->shared()->cells.size();
    ASSERT_GT(cells, 0u);
    ASSERT_LT(cells, 40u);
    std::u16string line;
    for (int i = 0; i < 12; ++i)
        line += char16_t(0x4E00 + i * 3);
    line += u"\r\n";
    for (int i = 12; i < 40; ++i)
        line += char16_t(0x4E00 + i * 3);
    EXPECT_EQ(Draw(roomy, 0, 0, line), S_OK);
    auto expected = ReadBack();
    Clear();
    EXPECT_EQ(Draw(small, 0, 0, line), S_OK);
    auto pixels = ReadBack();
    size_t differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        differing += pixels[i] != expected[i];
    EXPECT_EQ(differing, 0u);
}

TEST_F(D3DFontTest, RestoringUploadsTheStagingCopiesAgain) {
    D3DFont* font = Make(Face(u"DejaVu Sans", 16), D3DFont::FLAG_NO_ASCII | D3DFont::FLAG_PROPORTIONAL);
    EXPECT_EQ(Draw(font, 4, 4, u"Hello"), S_OK);
    auto before = ReadBack();
    // Wipe the drawn texture, then restore it from the staging copy.
    IDirect3DTexture9* drawn = static_cast<IDirect3DTexture9*>(font->shared()->glyph->texture());
    IDirect3DTexture9* blank = nullptr;
    D3DSURFACE_DESC desc{};
    drawn->GetLevelDesc(0, &desc);
    ASSERT_EQ(
        device->CreateTexture(desc.Width, desc.Height, 1, 0, desc.Format, D3DPOOL_SYSTEMMEM, &blank, nullptr),
        S_OK);
    ASSERT_EQ(device->UpdateTexture(blank, drawn), S_OK);
    blank->Release();
    Clear();
    EXPECT_EQ(Draw(font, 4, 4, u"Hello"), S_OK);
    EXPECT_NE(ReadBack(), before); // the wipe took
    D3DFont::RestoreTextures(1, 1, nullptr);
    Clear();
    EXPECT_EQ(Draw(font, 4, 4, u"Hello"), S_OK);
    EXPECT_EQ(ReadBack(), before);
}

struct Sample {
    const char* name;
    const char16_t* face;
    BYTE charset;
    uint32_t flags;
    const char16_t* text;
};

TEST_F(D3DFontTest, SamplesMatchTheirReferencePictures) {
    const Sample samples[] = {
        {"english.png", u"DejaVu Sans", 0, D3DFont::FLAG_NO_ASCII | D3DFont::FLAG_PROPORTIONAL,
         u"The [ff4040]quick[] brown fox\r\n[80ffff00]jumps[] over [[42]."},
        {"japanese.png", u"MS Gothic", 128, 0, u"[ffa0a0]日本語[]のテキスト\r\nｶﾀｶﾅ and ASCII"},
        {"chinese.png", u"Microsoft YaHei", 134, D3DFont::FLAG_NO_ASCII | D3DFont::FLAG_PROPORTIONAL,
         u"中文[40ff40]字体[]测试\r\n汉字，标点。"},
    };
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        D3DFont* font = Make(Face(s.face, 20, s.charset), s.flags);
        ASSERT_TRUE(font);
        Clear();
        const std::u16string text(s.text);
        EXPECT_EQ(Draw(font, 8, 8, text), S_OK);
        auto px = ReadBack();
        int lit = 0;
        for (uint32_t p : px)
            lit += (p & 0xFFFFFF) != 0;
        EXPECT_GT(lit, 200); // something was drawn
        ExpectGolden(s.name, px, kWidth, kHeight);
        font->Release();
    }
}

TEST_F(D3DFontTest, AtlasDumpMatchesItsReferencePicture) {
    D3DFont* font = Make(Face(u"DejaVu Sans Mono", 14));
    ASSERT_TRUE(font && font->shared()->ascii);
    D3DTexture* staging = font->shared()->asciiStaging;
    ASSERT_NE(staging, nullptr);
    auto* tex = static_cast<IDirect3DTexture9*>(staging->texture());
    D3DSURFACE_DESC desc{};
    tex->GetLevelDesc(0, &desc);
    D3DLOCKED_RECT locked{};
    ASSERT_EQ(tex->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
    std::vector<uint32_t> argb(desc.Width * desc.Height);
    d3dxpic::ReadArgb((d3dxpic::PixelFormat)desc.Format, static_cast<uint8_t*>(locked.pBits), locked.Pitch,
                      desc.Width, desc.Height, argb.data());
    tex->UnlockRect(0);
    for (uint32_t& p : argb) { // coverage as grey
        uint32_t a = p >> 24;
        p = 0xFF000000u | (a << 16) | (a << 8) | a;
    }
    ExpectGolden("atlas.png", argb, desc.Width, desc.Height);
}

} // namespace

namespace {

TEST(D3DFontHooks, ReleaseAllGoesIntoTheReleaseHooks) {
    D3DResourceHooks hooks;
    D3DFont::AddFontHooks(&hooks);
    EXPECT_EQ(hooks.releaseFonts, &D3DFont::ReleaseAll);
}

} // namespace

} // namespace D3DFont_gl_test
