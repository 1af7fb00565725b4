// GDI fonts and GDI+ text on FreeType and fontconfig.
#include "platform/gdiplus/gdiplus.h"

#include "platform/win32/wstring.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Gdiplus {

struct FaceData {
    FT_Face face = nullptr;
    std::string file;
    int index = 0;
    int em = 16;     // pixels
    int ascent = 0;  // pixels above the baseline
    int descent = 0; // pixels below it
    int aveWidth = 0;
    int maxWidth = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    bool emboldenSynth = false;
    bool obliqueSynth = false;
    bool fixedPitch = false;
    std::string family;
    std::map<char32_t, FT_Face> fallback; // faces found for characters this face lacks
    std::vector<FT_Face> ownedFallbacks;
    ~FaceData();
};

} // namespace Gdiplus

using namespace Gdiplus;

namespace {

std::recursive_mutex g_ftLock;
FT_Library g_ft = nullptr;
ULONG_PTR g_nextToken = 0x47440000;

FT_Library Library() {
    if (!g_ft && FT_Init_FreeType(&g_ft) != 0)
        g_ft = nullptr;
    return g_ft;
}

struct Substitute {
    const char16_t* windowsName;
    const char* family;
};
// Faces the program names and the installed families that stand in for them.
const Substitute kSubstitutes[] = {
    {u"Arial", "DejaVu Sans"},
    {u"Segoe UI", "DejaVu Sans"},
    {u"Tahoma", "DejaVu Sans"},
    {u"Verdana", "DejaVu Sans"},
    {u"Trebuchet MS", "DejaVu Sans"},
    {u"Microsoft Sans Serif", "DejaVu Sans"},
    {u"MS Sans Serif", "DejaVu Sans"},
    {u"MS Shell Dlg", "DejaVu Sans"},
    {u"MS Shell Dlg 2", "DejaVu Sans"},
    {u"Georgia", "DejaVu Serif"},
    {u"Times New Roman", "DejaVu Serif"},
    {u"Lucida Console", "DejaVu Sans Mono"},
    {u"Consolas", "DejaVu Sans Mono"},
    {u"Courier New", "DejaVu Sans Mono"},
    {u"MS Gothic", "Noto Sans Mono CJK JP"},
    {u"ＭＳ ゴシック", "Noto Sans Mono CJK JP"},
    {u"MS PGothic", "Noto Sans CJK JP"},
    {u"ＭＳ Ｐゴシック", "Noto Sans CJK JP"},
    {u"MS UI Gothic", "Noto Sans CJK JP"},
    {u"Meiryo", "Noto Sans CJK JP"},
    {u"メイリオ", "Noto Sans CJK JP"},
    {u"Meiryo UI", "Noto Sans CJK JP"},
    {u"Yu Gothic", "Noto Sans CJK JP"},
    {u"游ゴシック", "Noto Sans CJK JP"},
    {u"Yu Gothic UI", "Noto Sans CJK JP"},
    {u"MS Mincho", "Noto Serif CJK JP"},
    {u"ＭＳ 明朝", "Noto Serif CJK JP"},
    {u"MS PMincho", "Noto Serif CJK JP"},
    {u"SimHei", "Noto Sans CJK SC"},
    {u"黑体", "Noto Sans CJK SC"},
    {u"SimSun", "Noto Serif CJK SC"},
    {u"宋体", "Noto Serif CJK SC"},
    {u"NSimSun", "Noto Sans Mono CJK SC"},
    {u"Microsoft YaHei", "Noto Sans CJK SC"},
    {u"微软雅黑", "Noto Sans CJK SC"},
    {u"MingLiU", "Noto Sans Mono CJK TC"},
    {u"細明體", "Noto Sans Mono CJK TC"},
    {u"PMingLiU", "Noto Serif CJK TC"},
    {u"新細明體", "Noto Serif CJK TC"},
    {u"Microsoft JhengHei", "Noto Sans CJK TC"},
    {u"微軟正黑體", "Noto Sans CJK TC"},
};

std::string FaceNameUtf8(const LOGFONTW& lf) {
    size_t n = Utf16LengthBounded(lf.lfFaceName, LF_FACESIZE);
    return Utf16ToUtf8(lf.lfFaceName, n);
}

const char* SubstituteFor(const std::u16string& name) {
    for (const Substitute& s : kSubstitutes)
        if (Utf16EqualsIgnoreCaseAscii(name, s.windowsName))
            return s.family;
    return nullptr;
}

bool FamilyInstalled(const std::string& family) {
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)family.c_str());
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* fs = FcFontList(nullptr, pat, os);
    bool found = fs && fs->nfont > 0;
    if (fs)
        FcFontSetDestroy(fs);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return found;
}

// The font file for a family, weight and slant; an unknown family gets fontconfig's best match.
bool Resolve(const std::string& family, int weight, bool italic, FcCharSet* needs, std::string* file,
             int* index, std::string* resolvedFamily) {
    FcPattern* pat = FcPatternCreate();
    if (!family.empty())
        FcPatternAddString(pat, FC_FAMILY, (const FcChar8*)family.c_str());
    FcPatternAddInteger(pat, FC_WEIGHT,
                        FcWeightFromOpenType(std::clamp(weight ? weight : FW_NORMAL, 1, 1000)));
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (needs)
        FcPatternAddCharSet(pat, FC_CHARSET, needs);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    bool ok = false;
    if (needs) {
        FcFontSet* set = FcFontSort(nullptr, pat, FcFalse, nullptr, &result);
        for (int i = 0; set && i < set->nfont && !ok; ++i) {
            FcCharSet* cs = nullptr;
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cs) != FcResultMatch ||
                !FcCharSetIsSubset(needs, cs))
                continue;
            FcChar8* f = nullptr;
            int idx = 0;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &f) == FcResultMatch) {
                FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &idx);
                *file = (const char*)f;
                *index = idx;
                ok = true;
            }
        }
        if (set)
            FcFontSetDestroy(set);
    } else {
        FcPattern* match = FcFontMatch(nullptr, pat, &result);
        if (match) {
            FcChar8* f = nullptr;
            FcChar8* fam = nullptr;
            int idx = 0;
            if (FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch) {
                FcPatternGetInteger(match, FC_INDEX, 0, &idx);
                *file = (const char*)f;
                *index = idx;
                if (resolvedFamily && FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch)
                    *resolvedFamily = (const char*)fam;
                ok = true;
            }
            FcPatternDestroy(match);
        }
    }
    FcPatternDestroy(pat);
    return ok;
}

int Ceil26(FT_Pos v) {
    return (int)((v + 63) >> 6);
}

// Sets the face's pixel size for an em and fills the metrics the GDI reports.
void ApplySize(FaceData& d) {
    FT_Set_Pixel_Sizes(d.face, 0, (FT_UInt)std::max(d.em, 1));
    auto* os2 = (TT_OS2*)FT_Get_Sfnt_Table(d.face, FT_SFNT_OS2);
    double scale = d.face->units_per_EM ? (double)d.em / d.face->units_per_EM : 1.0;
    if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
        d.ascent = (int)std::ceil(os2->usWinAscent * scale);
        d.descent = (int)std::ceil(os2->usWinDescent * scale);
        d.aveWidth = (int)std::lround(os2->xAvgCharWidth * scale);
    } else {
        d.ascent = Ceil26(d.face->size->metrics.ascender);
        d.descent = Ceil26(-d.face->size->metrics.descender);
        d.aveWidth = 0;
    }
    d.maxWidth = Ceil26(d.face->size->metrics.max_advance);
    if (d.aveWidth <= 0)
        d.aveWidth = std::max(1, d.maxWidth / 2);
    d.fixedPitch = FT_IS_FIXED_WIDTH(d.face) != 0;
}

std::shared_ptr<FaceData> OpenFace(const LOGFONTW& lf) {
    std::lock_guard<std::recursive_mutex> lk(g_ftLock);
    if (!Library())
        return nullptr;
    std::string name = FaceNameUtf8(lf);
    std::u16string wname(lf.lfFaceName, Utf16LengthBounded(lf.lfFaceName, LF_FACESIZE));
    const char* sub = SubstituteFor(wname);
    std::string family = sub ? sub : name;
    if (family.empty() || (!sub && !FamilyInstalled(family)))
        family = (lf.lfPitchAndFamily & 3) == FIXED_PITCH ? "DejaVu Sans Mono" : "DejaVu Sans";
    auto d = std::make_shared<FaceData>();
    d->weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    d->italic = lf.lfItalic != 0;
    if (!Resolve(family, d->weight, d->italic, nullptr, &d->file, &d->index, &d->family))
        return nullptr;
    if (FT_New_Face(g_ft, d->file.c_str(), d->index, &d->face) != 0) {
        d->face = nullptr;
        return nullptr;
    }
    d->emboldenSynth = d->weight >= 600 && !(d->face->style_flags & FT_STYLE_FLAG_BOLD);
    d->obliqueSynth = d->italic && !(d->face->style_flags & FT_STYLE_FLAG_ITALIC);
    // Negative heights are character heights; positive ones are cell heights (ascent plus descent).
    LONG h = lf.lfHeight;
    if (h < 0) {
        d->em = -h;
    } else if (h > 0) {
        auto* os2 = (TT_OS2*)FT_Get_Sfnt_Table(d->face, FT_SFNT_OS2);
        double cell = os2 && (os2->usWinAscent || os2->usWinDescent) ? os2->usWinAscent + os2->usWinDescent
                                                                     : d->face->ascender - d->face->descender;
        d->em = std::max(1, (int)std::lround(h * (double)d->face->units_per_EM / std::max(cell, 1.0)));
    } else {
        d->em = 16;
    }
    ApplySize(*d);
    return d;
}

// The face and glyph index that draw a character: the font's own, else a fallback face that has it.
FT_Face FaceFor(FaceData& d, char32_t c, FT_UInt* glyph) {
    *glyph = FT_Get_Char_Index(d.face, c);
    if (*glyph || c < 0x20)
        return d.face;
    auto it = d.fallback.find(c);
    FT_Face f = nullptr;
    if (it != d.fallback.end()) {
        f = it->second;
    } else {
        FcCharSet* cs = FcCharSetCreate();
        FcCharSetAddChar(cs, c);
        std::string file;
        int index = 0;
        if (Resolve(d.family, d.weight, d.italic, cs, &file, &index, nullptr)) {
            for (FT_Face o : d.ownedFallbacks)
                if (o->face_index == index && file == d.file)
                    f = o;
            if (!f && FT_New_Face(g_ft, file.c_str(), index, &f) == 0)
                d.ownedFallbacks.push_back(f);
            else if (!f)
                f = nullptr;
        }
        FcCharSetDestroy(cs);
        d.fallback[c] = f;
    }
    if (!f) {
        *glyph = 0;
        return d.face;
    }
    FT_Set_Pixel_Sizes(f, 0, (FT_UInt)std::max(d.em, 1));
    *glyph = FT_Get_Char_Index(f, c);
    return f;
}

std::u32string CodePoints(const WCHAR* text, INT length) {
    std::u32string out;
    if (!text)
        return out;
    size_t n = length < 0 ? Utf16Length(text) : (size_t)length;
    for (size_t i = 0; i < n; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        out.push_back(c);
    }
    return out;
}

FT_Int32 LoadFlags(TextRenderingHint hint) {
    bool mono =
        hint == TextRenderingHintSingleBitPerPixelGridFit || hint == TextRenderingHintSingleBitPerPixel;
    return mono ? (FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) : (FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT);
}

// Advance of one character in whole pixels; the same for drawing and measuring.
int Advance(FaceData& d, char32_t c, TextRenderingHint hint) {
    if (c == '\n' || c == '\r')
        return 0;
    FT_UInt g;
    FT_Face f = FaceFor(d, c, &g);
    if (FT_Load_Glyph(f, g, LoadFlags(hint)) != 0)
        return 0;
    FT_Pos adv = f->glyph->advance.x;
    if (d.emboldenSynth)
        adv += (FT_MulFix(f->units_per_EM, f->size->metrics.y_scale) / 24) & ~63;
    return (int)((adv + 32) >> 6);
}

struct GdiplusLine {
    std::u32string text;
    int width;
};

std::vector<GdiplusLine> Lines(FaceData& d, const std::u32string& text, TextRenderingHint hint) {
    std::vector<GdiplusLine> lines(1);
    for (char32_t c : text) {
        if (c == '\n') {
            lines.push_back({});
            continue;
        }
        lines.back().text.push_back(c);
        lines.back().width += Advance(d, c, hint);
    }
    return lines;
}

WORD GdiplusTo565(ARGB c) {
    return (WORD)((((c >> 16) & 0xFF) >> 3) << 11 | (((c >> 8) & 0xFF) >> 2) << 5 | ((c & 0xFF) >> 3));
}

struct HdcState {
    HFONT font = nullptr;
    COLORREF text = 0, back = 0xFFFFFF;
    int mode = OPAQUE;
};
struct BrushObject {
    COLORREF color;
};
std::set<BrushObject*> g_brushes;
std::map<HDC, HdcState> g_dcs;
uintptr_t g_nextDc = 0x1000;

struct FontObject {
    LOGFONTW lf;
    std::shared_ptr<FaceData> face;
};
// The font objects alive, so a handle can be told from anything else.
std::set<FontObject*> g_fonts;

} // namespace

Gdiplus::FaceData::~FaceData() {
    std::lock_guard<std::recursive_mutex> lk(g_ftLock);
    for (FT_Face f : ownedFallbacks)
        FT_Done_Face(f);
    if (face)
        FT_Done_Face(face);
}

// --- GDI -------------------------------------------------------------------------------------------------

HDC GetDC(HWND) {
    std::lock_guard<std::recursive_mutex> lk(g_ftLock);
    HDC dc = (HDC)g_nextDc++;
    g_dcs[dc] = {};
    return dc;
}

int ReleaseDC(HWND, HDC hdc) {
    std::lock_guard<std::recursive_mutex> lk(g_ftLock);
    return g_dcs.erase(hdc) ? 1 : 0;
}

int GetDeviceCaps(HDC, int index) {
    return (index == LOGPIXELSX || index == LOGPIXELSY) ? 96 : 0;
}

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
    if (!lf)
        return nullptr;
    auto face = OpenFace(*lf);
    if (!face)
        return nullptr;
    auto* font = new FontObject{*lf, face};
    std::lock_guard<std::recursive_mutex> lk(g_ftLock);
    g_fonts.insert(font);
    return (HFONT)font;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    std::lock_guard<std::recursive_mutex> lk(g_ftLock);
    auto it = g_dcs.find(hdc);
    if (it == g_dcs.end())
        return nullptr;
    HGDIOBJ old = (HGDIOBJ)it->second.font;
    it->second.font = (HFONT)object;
    return old;
}

BOOL DeleteObject(HGDIOBJ object) {
    if (!object)
        return FALSE;
    std::lock_guard<std::recursive_mutex> lk(g_ftLock);
    if (g_brushes.erase((BrushObject*)object)) {
        delete (BrushObject*)object;
        return TRUE;
    }
    if (!g_fonts.count((FontObject*)object))
        return FALSE;
    for (auto& [dc, st] : g_dcs)
        if ((HGDIOBJ)st.font == object)
            st.font = nullptr;
    g_fonts.erase((FontObject*)object);
    delete (FontObject*)object;
    return TRUE;
}

int GetObjectW(HGDIOBJ object, int size, void* out) {
    std::lock_guard<std::recursive_mutex> lk(g_ftLock);
    if (g_brushes.count((BrushObject*)object)) {
        if (size < (int)sizeof(LOGBRUSH) || !out)
            return 0;
        LOGBRUSH lb{BS_SOLID, ((BrushObject*)object)->color, 0};
        std::memcpy(out, &lb, sizeof lb);
        return (int)sizeof lb;
    }
    if (!g_fonts.count((FontObject*)object) || size < (int)sizeof(LOGFONTW) || !out)
        return 0;
    std::memcpy(out, &((FontObject*)object)->lf, sizeof(LOGFONTW));
    return (int)sizeof(LOGFONTW);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto* brush = new BrushObject{color & 0xFFFFFF};
    std::lock_guard<std::recursive_mutex> lk(g_ftLock);
    g_brushes.insert(brush);
    return (HBRUSH)brush;
}

namespace {

// Reads and replaces one field of a device context's state; `fallback` for an unknown context.
template <class T> T SwapDcField(HDC hdc, T HdcState::*field, T value, T fallback, bool write) {
    std::lock_guard<std::recursive_mutex> lk(g_ftLock);
    auto it = g_dcs.find(hdc);
    if (it == g_dcs.end())
        return fallback;
    T old = it->second.*field;
    if (write)
        it->second.*field = value;
    return old;
}

} // namespace

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    return SwapDcField(hdc, &HdcState::text, color & 0xFFFFFF, (COLORREF)CLR_INVALID, true);
}
COLORREF GetTextColor(HDC hdc) {
    return SwapDcField(hdc, &HdcState::text, (COLORREF)0, (COLORREF)CLR_INVALID, false);
}
COLORREF SetBkColor(HDC hdc, COLORREF color) {
    return SwapDcField(hdc, &HdcState::back, color & 0xFFFFFF, (COLORREF)CLR_INVALID, true);
}
COLORREF GetBkColor(HDC hdc) {
    return SwapDcField(hdc, &HdcState::back, (COLORREF)0, (COLORREF)CLR_INVALID, false);
}
int SetBkMode(HDC hdc, int mode) {
    return SwapDcField(hdc, &HdcState::mode, mode, 0, mode == TRANSPARENT || mode == OPAQUE);
}
int GetBkMode(HDC hdc) {
    return SwapDcField(hdc, &HdcState::mode, 0, 0, false);
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
    std::lock_guard<std::recursive_mutex> lk(g_ftLock);
    auto it = g_dcs.find(hdc);
    if (type != OBJ_FONT || it == g_dcs.end())
        return nullptr;
    return (HGDIOBJ)it->second.font;
}

BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm) {
    std::lock_guard<std::recursive_mutex> lk(g_ftLock);
    auto it = g_dcs.find(hdc);
    if (!tm || it == g_dcs.end() || !it->second.font)
        return FALSE;
    auto* f = (FontObject*)it->second.font;
    const FaceData& d = *f->face;
    *tm = TEXTMETRICA{};
    tm->tmAscent = d.ascent;
    tm->tmDescent = d.descent;
    tm->tmHeight = d.ascent + d.descent;
    tm->tmInternalLeading = std::max(0, tm->tmHeight - d.em);
    tm->tmAveCharWidth = d.aveWidth;
    tm->tmMaxCharWidth = d.fixedPitch ? d.aveWidth : d.maxWidth;
    tm->tmWeight = d.weight;
    tm->tmItalic = d.italic ? 1 : 0;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    // As GDI reports it: the bit is set for variable-pitch fonts.
    tm->tmPitchAndFamily = (BYTE)((d.fixedPitch ? 0 : TMPF_FIXED_PITCH) | (f->lf.lfPitchAndFamily & 0xF0));
    tm->tmCharSet = f->lf.lfCharSet;
    return TRUE;
}

UINT GetOutlineTextMetricsA(HDC hdc, UINT size, OUTLINETEXTMETRICA* otm) {
    std::lock_guard<std::recursive_mutex> lk(g_ftLock);
    auto it = g_dcs.find(hdc);
    if (it == g_dcs.end() || !it->second.font)
        return 0;
    auto* f = (FontObject*)it->second.font;
    std::string family = f->face->family;
    UINT need = (UINT)(sizeof(OUTLINETEXTMETRICA) + family.size() + 1);
    if (!otm)
        return need;
    if (size < need)
        return 0;
    std::memset(otm, 0, size);
    otm->otmSize = need;
    GetTextMetricsA(hdc, &otm->otmTextMetrics);
    const FaceData& d = *f->face;
    otm->otmEMSquare = d.face->units_per_EM;
    otm->otmAscent = d.ascent;
    otm->otmDescent = -d.descent;
    otm->otmPanoseNumber.bProportion = d.fixedPitch ? 9 : 0;
    otm->otmpFamilyName = sizeof(OUTLINETEXTMETRICA);
    std::memcpy(reinterpret_cast<char*>(otm) + sizeof(OUTLINETEXTMETRICA), family.c_str(), family.size() + 1);
    return need;
}

int EnumFontFamiliesW(HDC, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam) {
    if (!family || !proc)
        return 1;
    std::u16string name(family);
    const char* sub = SubstituteFor(name);
    std::string installed = sub ? sub : Utf16ToUtf8(name);
    if (!FamilyInstalled(installed))
        return 1;
    LOGFONTW lf{};
    Utf16CopyBounded(lf.lfFaceName, LF_FACESIZE, family);
    TEXTMETRICA tm{};
    return proc(&lf, &tm, 4 /* TRUETYPE_FONTTYPE */, lParam);
}

// --- GDI+ --------------------------------------------------------------------------------------------------

Status Gdiplus::GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void*) {
    if (!token || !input)
        return InvalidParameter;
    if (input->GdiplusVersion != 1)
        return UnsupportedGdiplusVersion;
    std::lock_guard<std::recursive_mutex> lk(g_ftLock);
    if (!Library() || !FcInit())
        return GenericError;
    *token = ++g_nextToken;
    return Ok;
}

void Gdiplus::GdiplusShutdown(ULONG_PTR) {}

Font::Font(HDC, const LOGFONTW* lf) {
    if (!lf) {
        status_ = InvalidParameter;
        return;
    }
    face_ = OpenFace(*lf);
    if (!face_)
        status_ = FontFamilyNotFound;
}

Font::~Font() = default;

REAL Font::GetSize() const {
    return face_ ? (REAL)face_->em : 0;
}
REAL Font::GetHeight(REAL) const {
    return face_ ? (REAL)(face_->ascent + face_->descent) : 0;
}

float GdiplusTextPadding(const Font& font) {
    return font.Face() ? font.Face()->em / 6.0f : 0;
}

Status StringFormat::SetMeasurableCharacterRanges(INT count, const CharacterRange* ranges) {
    if (count < 0 || count > 32 || (count && !ranges))
        return count > 32 ? ValueOverflow : InvalidParameter;
    ranges_.assign(ranges, ranges + count);
    return Ok;
}

Bitmap::Bitmap(INT width, INT height, PixelFormat format) : format_(format) {
    if (width <= 0 || height <= 0 || format != PixelFormat16bppRGB565) {
        status_ = InvalidParameter;
        return;
    }
    width_ = (UINT)width;
    height_ = (UINT)height;
    pixels_.assign((size_t)width * (size_t)height, 0);
}

Status Bitmap::LockBits(const Rect* rect, UINT, PixelFormat format, BitmapData* data) {
    if (status_ != Ok || !data || format != format_)
        return InvalidParameter;
    Rect r = rect ? *rect : Rect(0, 0, (INT)width_, (INT)height_);
    if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || (UINT)(r.X + r.Width) > width_ ||
        (UINT)(r.Y + r.Height) > height_)
        return InvalidParameter;
    data->Width = (UINT)r.Width;
    data->Height = (UINT)r.Height;
    data->Stride = (INT)(width_ * 2);
    data->PixelFormat = format_;
    data->Scan0 = pixels_.data() + (size_t)r.Y * width_ + (size_t)r.X;
    data->Reserved = 0;
    return Ok;
}

Status Bitmap::UnlockBits(BitmapData*) {
    return Ok;
}

Graphics::Graphics(Image* image) {
    bitmap_ = dynamic_cast<Bitmap*>(image);
    if (!bitmap_)
        status_ = InvalidParameter;
}

Graphics::Graphics(HDC) {}

Status Graphics::SetTextRenderingHint(TextRenderingHint hint) {
    hint_ = hint;
    return Ok;
}
Status Graphics::SetPageUnit(Unit unit) {
    return unit == UnitPixel ? Ok : NotImplemented;
}
Status Graphics::SetPageScale(REAL scale) {
    return scale == 1.0f ? Ok : NotImplemented;
}

Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height) {
    auto* solid = dynamic_cast<const SolidBrush*>(brush);
    if (!bitmap_ || !solid)
        return InvalidParameter;
    WORD c = GdiplusTo565(solid->GetColor());
    int x0 = std::max(0, (int)std::lround(x)), y0 = std::max(0, (int)std::lround(y));
    int x1 = std::min((int)bitmap_->GetWidth(), (int)std::lround(x + width));
    int y1 = std::min((int)bitmap_->GetHeight(), (int)std::lround(y + height));
    for (int j = y0; j < y1; ++j)
        for (int i = x0; i < x1; ++i)
            bitmap_->Pixels()[(size_t)j * bitmap_->GetWidth() + (size_t)i] = c;
    return Ok;
}

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                            const Brush* brush) {
    return DrawString(text, length, font, origin, nullptr, brush);
}

Status Graphics::DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                            const StringFormat*, const Brush* brush) {
    auto* solid = dynamic_cast<const SolidBrush*>(brush);
    if (!bitmap_ || !font || !font->Face() || !solid || !text)
        return InvalidParameter;
    std::lock_guard<std::recursive_mutex> lk(g_ftLock);
    FaceData& d = *font->Face();
    ARGB color = solid->GetColor();
    int cr = (color >> 16) & 0xFF, cg = (color >> 8) & 0xFF, cb = color & 0xFF;
    bool mono =
        hint_ == TextRenderingHintSingleBitPerPixelGridFit || hint_ == TextRenderingHintSingleBitPerPixel;
    int W = (int)bitmap_->GetWidth(), H = (int)bitmap_->GetHeight();
    WORD* px = bitmap_->Pixels();
    int lineHeight = d.ascent + d.descent;
    int y = (int)std::lround(origin.Y) + d.ascent;
    for (const GdiplusLine& line : Lines(d, CodePoints(text, length), hint_)) {
        int x = (int)std::lround(origin.X + GdiplusTextPadding(*font));
        for (char32_t c : line.text) {
            FT_UInt g;
            FT_Face f = FaceFor(d, c, &g);
            if (FT_Load_Glyph(f, g, LoadFlags(hint_)) == 0) {
                if (d.emboldenSynth)
                    FT_GlyphSlot_Embolden(f->glyph);
                if (d.obliqueSynth)
                    FT_GlyphSlot_Oblique(f->glyph);
                if (FT_Render_Glyph(f->glyph, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) == 0) {
                    const FT_Bitmap& bm = f->glyph->bitmap;
                    int gx = x + f->glyph->bitmap_left, gy = y - f->glyph->bitmap_top;
                    for (int j = 0; j < (int)bm.rows; ++j) {
                        int py = gy + j;
                        if (py < 0 || py >= H)
                            continue;
                        const unsigned char* row = bm.buffer + (ptrdiff_t)j * bm.pitch;
                        for (int i = 0; i < (int)bm.width; ++i) {
                            int pxx = gx + i;
                            if (pxx < 0 || pxx >= W)
                                continue;
                            int a = bm.pixel_mode == FT_PIXEL_MODE_MONO
                                        ? ((row[i >> 3] >> (7 - (i & 7))) & 1) * 255
                                        : row[i];
                            if (!a)
                                continue;
                            WORD& p = px[(size_t)py * W + pxx];
                            int r = ((p >> 11) & 31) * 255 / 31, gg = ((p >> 5) & 63) * 255 / 63,
                                b = (p & 31) * 255 / 31;
                            r += (cr - r) * a / 255;
                            gg += (cg - gg) * a / 255;
                            b += (cb - b) * a / 255;
                            p = (WORD)((r >> 3) << 11 | (gg >> 2) << 5 | (b >> 3));
                        }
                    }
                }
            }
            x += Advance(d, c, hint_);
        }
        y += lineHeight;
    }
    return Ok;
}

Status Graphics::MeasureString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                               RectF* bounds) {
    return MeasureString(text, length, font, origin, nullptr, bounds);
}

Status Graphics::MeasureString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                               const StringFormat* format, RectF* bounds) {
    if (!font || !font->Face() || !bounds || !text)
        return InvalidParameter;
    std::lock_guard<std::recursive_mutex> lk(g_ftLock);
    FaceData& d = *font->Face();
    auto lines = Lines(d, CodePoints(text, length), hint_);
    // As GDI+ measures: the blanks at a line's end take no room unless the format asks for them, so a lone
    // blank measures as the padding alone.
    const bool trailing = format && (format->GetFormatFlags() & StringFormatFlagsMeasureTrailingSpaces);
    int width = 0;
    for (const GdiplusLine& l : lines) {
        int w = l.width;
        for (size_t i = l.text.size();
             !trailing && i > 0 && (l.text[i - 1] == U' ' || l.text[i - 1] == U'\t'); --i)
            w -= Advance(d, l.text[i - 1], hint_);
        width = std::max(width, w);
    }
    float pad = GdiplusTextPadding(*font);
    bool empty = lines.size() == 1 && lines[0].text.empty();
    *bounds =
        RectF(origin.X, origin.Y, empty ? 0 : width + 2 * pad, (REAL)(lines.size() * (d.ascent + d.descent)));
    return Ok;
}

Status Graphics::MeasureCharacterRanges(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                                        const StringFormat* format, INT regionCount, Region* regions) {
    if (!font || !font->Face() || !format || !regions || !text)
        return InvalidParameter;
    const auto& ranges = format->Ranges();
    if (regionCount < (INT)ranges.size())
        return InvalidParameter;
    std::lock_guard<std::recursive_mutex> lk(g_ftLock);
    FaceData& d = *font->Face();
    size_t n = length < 0 ? Utf16Length(text) : (size_t)length;
    // Ranges count UTF-16 units; advances are per character, with a surrogate pair's width on its first unit.
    std::vector<int> unitAdvance(n, 0);
    for (size_t i = 0; i < n; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            unitAdvance[i] = Advance(d, c, hint_);
            ++i;
            continue;
        }
        unitAdvance[i] = Advance(d, c, hint_);
    }
    float pad = GdiplusTextPadding(*font);
    for (size_t r = 0; r < ranges.size(); ++r) {
        int first = std::clamp(ranges[r].First, 0, (int)n),
            last = std::clamp(ranges[r].First + ranges[r].Length, 0, (int)n);
        int before = 0, width = 0;
        for (int i = 0; i < first; ++i)
            before += unitAdvance[(size_t)i];
        for (int i = first; i < last; ++i)
            width += unitAdvance[(size_t)i];
        regions[r].bounds_ =
            RectF(layout.X + pad + before, layout.Y, (REAL)width, (REAL)(d.ascent + d.descent));
    }
    return Ok;
}
