// GDI font objects and metrics, and the GDI+ rasteriser and measurer the text renderer uses, on FreeType with
// faces chosen by fontconfig. Glyph metrics come from the installed fonts, not from the Windows faces the
// program names, so layout follows the same rules with different widths.
#pragma once

#include "platform/win32/windef.h"
#include "platform/win32/winerror.h"

#include <memory>
#include <string>
#include <vector>

// --- GDI -------------------------------------------------------------------------------------------------
#define FW_NORMAL 400
#define FW_BOLD 700
#define DEFAULT_CHARSET 1
#define SHIFTJIS_CHARSET 128
#define GB2312_CHARSET 134
#define CHINESEBIG5_CHARSET 136
#define ANTIALIASED_QUALITY 4
#define NONANTIALIASED_QUALITY 3
#define CLEARTYPE_QUALITY 5
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_MODERN (3 << 4)
#define FF_SWISS (2 << 4)
#define FF_ROMAN (1 << 4)
#define LOGPIXELSX 88
#define LOGPIXELSY 90
#define TMPF_FIXED_PITCH 0x01

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

struct PANOSE {
    BYTE bFamilyType, bSerifStyle, bWeight, bProportion, bContrast, bStrokeVariation, bArmStyle, bLetterform,
        bMidline, bXHeight;
};

struct OUTLINETEXTMETRICA {
    UINT otmSize;
    TEXTMETRICA otmTextMetrics;
    BYTE otmFiller;
    PANOSE otmPanoseNumber;
    UINT otmfsSelection;
    UINT otmfsType;
    int otmsCharSlopeRise;
    int otmsCharSlopeRun;
    int otmItalicAngle;
    UINT otmEMSquare;
    int otmAscent;
    int otmDescent;
    UINT otmLineGap;
    UINT otmsCapEmHeight;
    UINT otmsXHeight;
    RECT otmrcFontBox;
    int otmMacAscent;
    int otmMacDescent;
    UINT otmMacLineGap;
    UINT otmusMinimumPPEM;
    POINT otmptSubscriptSize;
    POINT otmptSubscriptOffset;
    POINT otmptSuperscriptSize;
    POINT otmptSuperscriptOffset;
    UINT otmsStrikeoutSize;
    int otmsStrikeoutPosition;
    int otmsUnderscoreSize;
    int otmsUnderscorePosition;
    // The face's family name follows the record (offset in otmpFamilyName) in the same buffer.
    uintptr_t otmpFamilyName;
    uintptr_t otmpFaceName;
    uintptr_t otmpStyleName;
    uintptr_t otmpFullName;
};

struct ENUMLOGFONTW {
    LOGFONTW elfLogFont;
    WCHAR elfFullName[64];
    WCHAR elfStyle[32];
};
typedef int (*FONTENUMPROCW)(const LOGFONTW*, const TEXTMETRICA*, DWORD, LPARAM);

HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
int GetDeviceCaps(HDC hdc, int index);
HFONT CreateFontIndirectW(const LOGFONTW* lf);
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
// The logical font of a font object (size sizeof(LOGFONTW)), the LOGBRUSH of a brush; 0 for anything else.
int GetObjectW(HGDIOBJ object, int size, void* out);
#define OBJ_FONT 6
// The font selected into a device context, or null.
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
// Solid brushes and a device context's text colours (what a dialog answers a control's colour request with).
#define BS_SOLID 0
#define TRANSPARENT 1
#define OPAQUE 2
#define CLR_INVALID 0xFFFFFFFF
struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    ULONG_PTR lbHatch;
};
HBRUSH CreateSolidBrush(COLORREF color);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);
BOOL GetTextMetricsA(HDC hdc, TEXTMETRICA* tm);
UINT GetOutlineTextMetricsA(HDC hdc, UINT size, OUTLINETEXTMETRICA* otm);
// Calls the procedure once when a family of that name (or a substitute the program knows for it) is
// installed.
int EnumFontFamiliesW(HDC hdc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam);

// --- GDI+ --------------------------------------------------------------------------------------------------
namespace Gdiplus {

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
    PropertyNotFound = 19,
    PropertyNotSupported = 20,
    ProfileNotFound = 21,
};

enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3 };
enum TextRenderingHint {
    TextRenderingHintSystemDefault = 0,
    TextRenderingHintSingleBitPerPixelGridFit = 1,
    TextRenderingHintSingleBitPerPixel = 2,
    TextRenderingHintAntiAliasGridFit = 3,
    TextRenderingHintAntiAlias = 4,
    TextRenderingHintClearTypeGridFit = 5,
};
typedef int PixelFormat;
typedef int PixelFormatValue;
constexpr PixelFormat PixelFormat16bppRGB565 = 0x21006;
enum ImageLockMode { ImageLockModeRead = 1, ImageLockModeWrite = 2 };
typedef DWORD ARGB;
typedef float REAL;

struct GdiplusStartupInput {
    UINT32 GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, void* output);
void GdiplusShutdown(ULONG_PTR token);

struct PointF {
    REAL X = 0, Y = 0;
    PointF() = default;
    PointF(REAL x, REAL y) : X(x), Y(y) {}
};
struct RectF {
    REAL X = 0, Y = 0, Width = 0, Height = 0;
    RectF() = default;
    RectF(REAL x, REAL y, REAL w, REAL h) : X(x), Y(y), Width(w), Height(h) {}
};
struct Rect {
    INT X = 0, Y = 0, Width = 0, Height = 0;
    Rect() = default;
    Rect(INT x, INT y, INT w, INT h) : X(x), Y(y), Width(w), Height(h) {}
};
struct CharacterRange {
    INT First = 0, Length = 0;
    CharacterRange() = default;
    CharacterRange(INT f, INT l) : First(f), Length(l) {}
};
struct BitmapData {
    UINT Width;
    UINT Height;
    INT Stride;
    PixelFormatValue PixelFormat;
    void* Scan0;
    UINT_PTR Reserved;
};

class Color {
  public:
    explicit Color(ARGB argb = 0xFF000000) : argb_(argb) {}
    ARGB GetValue() const { return argb_; }

  private:
    ARGB argb_;
};

class Brush {
  public:
    virtual ~Brush() = default;
};
class SolidBrush : public Brush {
  public:
    explicit SolidBrush(const Color& c) : color_(c) {}
    ARGB GetColor() const { return color_.GetValue(); }

  private:
    Color color_;
};

struct FaceData; // a resolved face: FreeType face, size and metrics (private)

class Font {
  public:
    // Realises a LOGFONTW (a negative height is the character height in pixels, a positive one the cell
    // height).
    Font(HDC hdc, const LOGFONTW* lf);
    ~Font();
    Status GetLastStatus() const { return status_; }
    Unit GetUnit() const { return UnitPixel; }
    REAL GetSize() const;
    // Line spacing in pixels.
    REAL GetHeight(REAL dpi) const;
    const std::shared_ptr<FaceData>& Face() const { return face_; }

  private:
    std::shared_ptr<FaceData> face_;
    Status status_ = Ok;
};

// The measured width of a line includes the blanks at its end (without it they are left out).
constexpr INT StringFormatFlagsMeasureTrailingSpaces = 0x0800;

class StringFormat {
  public:
    StringFormat(INT flags = 0, LANGID language = 0x400) : flags_(flags), language_(language) {}
    INT GetFormatFlags() const { return flags_; }
    Status SetMeasurableCharacterRanges(INT count, const CharacterRange* ranges);
    const std::vector<CharacterRange>& Ranges() const { return ranges_; }

  private:
    INT flags_;
    LANGID language_;
    std::vector<CharacterRange> ranges_;
};

class Region {
  public:
    Status GetBounds(RectF* rect, const class Graphics*) const {
        *rect = bounds_;
        return Ok;
    }
    RectF bounds_;
};

class Image {
  public:
    virtual ~Image() = default;
    UINT GetWidth() const { return width_; }
    UINT GetHeight() const { return height_; }

  protected:
    UINT width_ = 0, height_ = 0;
};

class Bitmap : public Image {
  public:
    Bitmap(INT width, INT height, PixelFormat format);
    Status GetLastStatus() const { return status_; }
    PixelFormat GetPixelFormat() const { return format_; }
    Status LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data);
    Status UnlockBits(BitmapData* data);
    // Pixel rows of 16-bit RGB 5-6-5 values.
    WORD* Pixels() { return pixels_.data(); }

  private:
    PixelFormat format_;
    Status status_ = Ok;
    std::vector<WORD> pixels_;
};

class Graphics {
  public:
    explicit Graphics(Image* image);
    explicit Graphics(HDC hdc);
    Status GetLastStatus() const { return status_; }
    Status SetTextRenderingHint(TextRenderingHint hint);
    Status SetPageUnit(Unit unit);
    Status SetPageScale(REAL scale);
    Status FillRectangle(const Brush* brush, REAL x, REAL y, REAL width, REAL height);
    Status DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                      const Brush* brush);
    Status DrawString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                      const StringFormat* format, const Brush* brush);
    Status MeasureString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                         RectF* bounds);
    Status MeasureString(const WCHAR* text, INT length, const Font* font, const PointF& origin,
                         const StringFormat* format, RectF* bounds);
    Status MeasureCharacterRanges(const WCHAR* text, INT length, const Font* font, const RectF& layout,
                                  const StringFormat* format, INT regionCount, Region* regions);
    Status Flush() { return Ok; }

  private:
    Bitmap* bitmap_ = nullptr;
    TextRenderingHint hint_ = TextRenderingHintSystemDefault;
    Status status_ = Ok;
};

} // namespace Gdiplus

// Text layout rules shared by drawing and measuring: text starts one sixth of the em size after the origin
// and a measured run is padded by that much on both sides, as GDI+ does.
float GdiplusTextPadding(const Gdiplus::Font& font);
