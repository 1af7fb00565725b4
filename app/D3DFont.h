// D3DFont: text drawn as textured quads from an ASCII atlas and a cache of equal-sized glyph cells. This
// file holds the rules that need no device: description adjustment, texture sizes, rendering quality, glyph
// keys and cells, the atlas layout and the conversion of rasterised glyphs into texture pixels; the font
// objects with their shared textures, and drawing and measuring (markup rules in TextMarkup.h).
#pragma once

#include "app/D3DFont_UserIcon.h"
#include "platform/d3d9/d3d9types.h"
#include "platform/windows.h"
#include "qlib/FontDesc.h"
#include "qlib/Lock.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class D3DTexture;

class D3DFont {
  public:
    // Bits of a font description's flags word; bits 3 to 31 are the font's draw flags.
    enum : uint32_t {
        FLAG_NO_ASCII = 0x1,     // every grapheme goes through the glyph cells
        FLAG_PROPORTIONAL = 0x2, // advances come from measured glyph widths
        FLAG_DETECT_PITCH = 0x4, // set bits 0 and 1 at creation for a variable-pitch face
        DESCRIPTION_FLAGS = 0x7,
    };

    // Number of printable ASCII characters (U+0020 to U+007E) in the atlas.
    static constexpr int ASCII_COUNT = 95;
    // Life of a freshly filled glyph cell.
    static constexpr int32_t CELL_LIFE = 32766;
    // Baseline adjustment not yet known.
    static constexpr int32_t BASELINE_UNKNOWN = INT32_MIN;

    // --- Description -------------------------------------------------------------------------------------

    // Splits the flags word (the draw flags go to *drawFlags) and normalises the description: positive
    // height, a width of half the height (at least 1) when none is given, quality 3 or 4.
    static INTERNATIONAL::font_description AdjustDescription(INTERNATIONAL::font_description desc,
                                                             uint32_t* drawFlags);
    // Resolves the detect bit from a face's outline metrics (an OUTLINETEXTMETRICA, or empty): a
    // variable-pitch face gets bits 0 and 1. The detect bit is dropped in every case.
    static uint32_t ResolvePitchFlags(uint32_t flags, const std::vector<BYTE>* outlineMetrics);
    // Side of the glyph texture for a positive height when none is asked for.
    static int DeriveTextureSize(LONG lfHeight, uint32_t flags);

    struct SQuality {
        int hint;     // Gdiplus::TextRenderingHint
        int exponent; // percent; 0 = none
    };
    // Rendering hint and alpha exponent; sets lfQuality to 4 unless it is 3.
    static SQuality ChooseQuality(LOGFONTW* lf);

    // Width of a fixed-pitch face from its text metrics, or 0 for a face of variable pitch.
    static int FixedPitchWidth(LONG maxCharWidth, LONG aveCharWidth);

    // --- Glyph keys and cells ----------------------------------------------------------------------------

    struct SGlyphKey {
        const WCHAR* text;
        int32_t length;
        uint32_t hash;
        bool ascii; // one code unit in U+0020 to U+007E
    };
    // FNV-1a over the UTF-16 bytes (low byte first) of the text.
    static uint32_t GlyphHash(const WCHAR* text, int32_t length);
    static SGlyphKey MakeGlyphKey(const WCHAR* text, int32_t length);

    struct SGlyphCell {
        int32_t life = 0; // 0 = free
        std::u16string text;
        uint32_t hash = 0;
        RECT rect{}; // where the glyph lies in the glyph texture
        float advance = 0;
    };
    static bool KeyMatches(const SGlyphKey& key, const SGlyphCell& cell);
    // Index of the first cell that holds the key, or -1.
    static int FindCell(const std::vector<SGlyphCell>& cells, const SGlyphKey& key);
    // Ages every live cell by one and returns the cell to fill next: the first free one, else the one with
    // the smallest life (the first of equals). An empty list gives 0.
    static uint32_t ChooseVictim(std::vector<SGlyphCell>* cells);
    // Top-left texel of a cell in a glyph texture of the given width.
    static POINT CellOrigin(uint32_t index, int textureWidth, int cellWidth, int cellHeight);
    static uint32_t CellCount(int textureSize, int cellWidth, int cellHeight);

    struct SCellInput {
        bool worldUnit;      // the GDI+ font's unit is the world unit
        float fontSize;      // Gdiplus::Font::GetSize
        float fontHeight;    // Gdiplus::Font::GetHeight
        LOGFONTW lf;         // the adjusted description
        int tallestAscii;    // tallest measured ASCII height
        float twoSpaceWidth; // measured width of two spaces (for italic faces)
    };
    static SIZE GlyphCellSize(const SCellInput& in);

    // Horizontal draw origin of a glyph in its cell: left by GDI+'s blank margin before a string.
    static int GlyphOriginOffset(LONG lfHeight) { return (int)(-lfHeight / 6.0); }
    // Advance of a rasterised grapheme. measured is false when the width could not be measured.
    static float GlyphAdvance(const WCHAR* text, int32_t length, bool proportional, bool measured,
                              float measuredWidth, LONG lfHeight, int cellWidth);
    // The runtime's wide-character space test.
    static bool IsWideSpace(WCHAR ch);

    // --- ASCII atlas --------------------------------------------------------------------------------------

    // Measured bounds of one character: its character-range region, or the measured string's box.
    struct SAtlasBox {
        int x, y, width, height;
    };
    // Place of one character in the atlas: its left, its row top and the occupied width (measured + 2).
    struct SAtlasPlace {
        int x, top, width, height;
    };
    // Measure pass of an atlas of side `side`. *tallest is the running row height (kept between passes by
    // the caller). D3DERR_MOREDATA when the characters do not fit.
    static HRESULT LayoutAsciiAtlas(int side, const SAtlasBox boxes[ASCII_COUNT], int fixedWidth,
                                    int* tallest, SAtlasPlace places[ASCII_COUNT]);
    // Lays the atlas out at 128 x 128, doubling the side while the characters do not fit. Returns the side,
    // or 0 when even MAX_ATLAS_SIDE is too small.
    static constexpr int MAX_ATLAS_SIDE = 4096;
    static int FitAsciiAtlas(const SAtlasBox boxes[ASCII_COUNT], int fixedWidth, int* tallest,
                             SAtlasPlace places[ASCII_COUNT]);
    // Render pass: the draw origin of each character and its rectangle in the atlas.
    static void PlaceAsciiGlyphs(const SAtlasBox boxes[ASCII_COUNT], const SAtlasPlace places[ASCII_COUNT],
                                 POINT origins[ASCII_COUNT], RECT rects[ASCII_COUNT]);

    // --- Texture formats and pixels ----------------------------------------------------------------------

    // Formats for glyph textures, in the order they are tried.
    static std::vector<D3DFORMAT> GlyphTextureFormats(bool perStageConstant, bool antialiased);
    // Converts a white-on-black RGB 5-6-5 glyph (its 6-bit green channel) into texels of the format.
    // E_FAIL for a format outside the glyph formats.
    static HRESULT ConvertGlyphPixels(D3DFORMAT format, const BYTE* source, int sourcePitch, BYTE* dest,
                                      int destPitch, int width, int height, int exponent);
    // Alpha of `bits` bits for a 6-bit coverage value.
    static uint32_t GlyphAlpha(uint32_t green6, int bits, int exponent);

    // --- Font objects -------------------------------------------------------------------------------------

    struct SSharedObject;
    struct SPlacement;
    struct SQuadRun;

    // Makes a font (reference count 1) and registers it; the font is handed out even when its creation
    // failed, with that failure's HRESULT. E_POINTER without out.
    static HRESULT CreateInstance(INTERNATIONAL::font_description desc, int textureSize, D3DFont** out);
    static HRESULT CreateInstance(const LOGFONTW& lf, int textureSize, uint32_t flags, D3DFont** out);
    ULONG AddRef() { return (ULONG)(refs_.fetch_add(1) + 1); }
    ULONG Release();

    // Shut-down: destroys every font, resets the global icon sheet, then calls the release listeners.
    static void ReleaseAll();
    // A function ReleaseAll calls after the fonts are gone (caches of icon sheets drop theirs); added once.
    static void AddReleaseListener(void (*listener)());
    // Reset listener: uploads every staging texture to its drawn texture again.
    static void RestoreTextures(int phase, int success, void* user);
    // Puts ReleaseAll into the device's release hooks; start-up also registers RestoreTextures with
    // D3DApplication::AddResetListener.
    static void AddFontHooks(struct D3DResourceHooks* hooks);
    // Guards the font list, the shared-object list, shared-object destruction and the global icon sheet.
    static CriticalSection& FontLock();
    static size_t FontCount();
    static size_t SharedObjectCount(); // live shared objects in the list

    // The global icon sheet (used by fonts without their own sheet).
    static bool SetGlobalUserIcon(LPCWSTR path, int divX, int divY, int size);
    static void ResetGlobalUserIcon();
    static std::shared_ptr<D3DFont_UserIcon> GlobalUserIcon();

    // Draws text with this font's own scale, flags, colours and icon sheet.
    HRESULT Draw(int x, int y, const WCHAR* begin, const WCHAR* end, const float (*offsets)[2] = nullptr,
                 int offsetCount = 0);
    static HRESULT Draw(SSharedObject* shared, int x, int y, const float (*offsets)[2], int offsetCount,
                        const WCHAR* begin, const WCHAR* end, float scaleX, float scaleY, uint32_t flags,
                        D3DCOLOR defaultColour, D3DCOLOR* pendingColour, D3DCOLOR* currentColour,
                        const std::shared_ptr<D3DFont_UserIcon>& icons);
    static SIZE* GetTextExtent(SSharedObject* shared, SIZE* size, const WCHAR* begin, const WCHAR* end,
                               uint32_t flags, int* lineCount,
                               const std::shared_ptr<D3DFont_UserIcon>& icons);
    // Narrow text in the thread's ANSI code page; end == begin - 1 means up to the NUL.
    static SIZE* GetTextExtentNarrow(D3DFont* font, SIZE* size, const char* begin, const char* end);
    static WCHAR* CopySegments(WCHAR* buffer, size_t capacity, const WCHAR* begin, const WCHAR* end,
                               uint32_t flags);

    SSharedObject* shared() const { return shared_.get(); }
    const std::shared_ptr<SSharedObject>& sharedPtr() const { return shared_; }
    uint32_t drawFlags = 0;
    D3DCOLOR defaultColour = 0xFFFFFFFF;
    D3DCOLOR pendingColour = 0;
    D3DCOLOR currentColour = 0xFFFFFFFF;
    std::shared_ptr<D3DFont_UserIcon> icons; // empty: the global sheet
    float scaleX = 1.0f, scaleY = 1.0f;
    // The description the font was made from, as the caller gave it.
    INTERNATIONAL::font_description description{};

  private:
    D3DFont() = default;
    ~D3DFont();
    D3DFont(const D3DFont&) = delete;
    D3DFont& operator=(const D3DFont&) = delete;
    HRESULT Create(const INTERNATIONAL::font_description& desc, int textureSize, uint32_t drawFlags);

    std::atomic<int32_t> refs_{1};
    std::shared_ptr<SSharedObject> shared_;
};

// Textures, metrics and glyph cells shared by every font of one description.
struct D3DFont::SSharedObject {
    SSharedObject() = default;
    ~SSharedObject(); // releases the textures under the font lock
    SSharedObject(const SSharedObject&) = delete;
    SSharedObject& operator=(const SSharedObject&) = delete;

    D3DTexture* asciiStaging = nullptr;
    D3DTexture* glyphStaging = nullptr;
    BYTE glyphDirty = 0; // cells written to the staging texture and not yet uploaded
    D3DTexture* ascii = nullptr;
    D3DTexture* glyph = nullptr;
    LOGFONTW lf{};
    uint32_t flags = 0;
    int32_t tallest = 0;
    int32_t textureSize = 0;
    int32_t hint = 0;
    int32_t exponent = 0;
    int32_t baseline = BASELINE_UNKNOWN;
    RECT asciiRects[ASCII_COUNT]{};
    int32_t cellWidth = 0, cellHeight = 0;
    std::vector<SGlyphCell> cells;

    // Finds or rasterises the grapheme's cell and draws it (into at.run when given); *advance gets the
    // cell's.
    HRESULT DrawGlyph(const SGlyphKey& key, const SPlacement& at, float* advance);
    // Rasterises the grapheme into a cell and returns the cell's index. Quads of `run` that still show the
    // cell chosen for it are drawn first.
    uint32_t RenderGlyph(const SGlyphKey& key, SQuadRun* run = nullptr);
    // The cell of a grapheme, rasterised when missing (-1 without cells).
    int LookUpGlyph(const SGlyphKey& key, SQuadRun* run = nullptr);
    // One glyph quad per offset, added to `run` (drawn at once without one); `cell` is the glyph cell shown,
    // or -1 for the atlas.
    HRESULT DrawQuads(float x, float y, const float (*offsets)[2], int offsetCount, const RECT& source,
                      D3DCOLOR colour, float scaleX, float scaleY, const RECT& clip, D3DTexture* texture,
                      const struct D3DFont_Rotation* rotation, SQuadRun* run = nullptr, int cell = -1);
};

// The glyph quads of one Draw waiting for the device: consecutive quads with the same texture and filtering
// are drawn together with the states set once, and the glyph texture's new cells are uploaded once before.
struct D3DFont::SQuadRun {
    SQuadRun() = default;
    SQuadRun(const SQuadRun&) = delete;
    SQuadRun& operator=(const SQuadRun&) = delete;
    // Readies the run for quads of this texture (drawing what it holds when they differ).
    HRESULT use(SSharedObject* so, D3DTexture* texture, bool filtered);
    // Adds one quad: four corners and its two triangles as corner numbers (drawing what the run holds
    // first when it is full).
    HRESULT add(const void* corners, const WORD (&triangles)[6], int cell);
    // Draws what the run holds.
    HRESULT flush();
    // True while a pending quad shows that cell of that font.
    bool shows(const SSharedObject* so, uint32_t cell) const;

  private:
    SSharedObject* so_ = nullptr;
    D3DTexture* texture_ = nullptr;
    bool filtered_ = false;
    size_t quads_ = 0;
};

// Where and how one grapheme is drawn.
struct D3DFont::SPlacement {
    float x, y;
    const float (*offsets)[2];
    int offsetCount;
    D3DCOLOR colour;
    float scaleX, scaleY;
    RECT clip;
    const struct D3DFont_Rotation* rotation;
    SQuadRun* run = nullptr; // where the quads go; null: drawn at once
};

namespace smart_ptr {
template <class T> struct t_releaser_t;
// Deleter of shared pointers to fonts: gives up the reference the pointer holds.
template <> struct t_releaser_t<D3DFont> {
    void operator()(D3DFont* font) const {
        if (font)
            font->Release();
    }
};
} // namespace smart_ptr
