#include "app/GdiPlus.h"

#include "qlib/Lock.h"
#include "qlib/SystemTimer.h"
#include "qlib/log.h"

#include <cstring>
#include <unordered_map>

namespace {

CriticalSection& GdiLock() {
    static CriticalSection lock;
    return lock;
}
ULONG_PTR g_token = 0;
std::unique_ptr<Gdiplus::SolidBrush> g_white, g_black;

struct Entry {
    LOGFONTW lf;
    std::shared_ptr<Gdiplus::Font> font;
    int adjustment = 0;
    double lastUse = 0;
};
std::vector<Entry> g_gdi_plus_fonts;

std::shared_ptr<Gdiplus::Bitmap> g_scratch;
int g_scratchW = 0, g_scratchH = 0;

struct MetricsEntry {
    bool used = false;
    LOGFONTW lf{};
    std::shared_ptr<std::vector<BYTE>> buffer;
};
MetricsEntry g_metrics[2];
int g_metricsCurrent = 0;

size_t NameLength(const LOGFONTW& lf) {
    size_t n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n])
        ++n;
    return n;
}

} // namespace

namespace GDIPLUS {

bool LogFontEqual(const LOGFONTW& a, const LOGFONTW& b) {
    if (std::memcmp(&a, &b, offsetof(LOGFONTW, lfFaceName)) != 0)
        return false;
    size_t na = NameLength(a), nb = NameLength(b);
    return na == nb && std::memcmp(a.lfFaceName, b.lfFaceName, na * sizeof(WCHAR)) == 0;
}

const char* StatusName(int status) {
    static const char* const names[] = {"Ok",
                                        "Generic Error",
                                        "Invalid Parameter",
                                        "Out Of Memory",
                                        "Object Busy",
                                        "Insufficient Buffer",
                                        "Not Implemented",
                                        "Win32 Error",
                                        "Wrong State",
                                        "Aborted",
                                        "File Not Found",
                                        "Value Overflow",
                                        "Access Denied",
                                        "Unknown Image Format",
                                        "Font Family Not Found",
                                        "Font Style Not Found",
                                        "Not True Type Font",
                                        "Unsupported Gdiplus Version",
                                        "Gdiplus Not Initialized",
                                        "Property Not Found",
                                        "Property Not Supported",
                                        "Profile Not Found"};
    return status >= 0 && status <= 21 ? names[status] : "Unknown Status";
}

bool Initialize() {
    CriticalSectionLock lk(GdiLock());
    if (g_token)
        return false;
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::Status st = Gdiplus::GdiplusStartup(&g_token, &input, nullptr);
    if (st != Gdiplus::Ok) {
        g_token = 0;
        quillon::log_print("%s: %s", "GDIPLUS::Initialize", StatusName(st));
        return false;
    }
    g_white = std::make_unique<Gdiplus::SolidBrush>(Gdiplus::Color(0xFFFFFFFF));
    g_black = std::make_unique<Gdiplus::SolidBrush>(Gdiplus::Color(0xFF000000));
    return true;
}

void Uninitialize() {
    CriticalSectionLock lk(GdiLock());
    g_black.reset();
    g_white.reset();
    g_gdi_plus_fonts.clear();
    g_scratch.reset();
    g_scratchW = g_scratchH = 0;
    if (g_token) {
        Gdiplus::GdiplusShutdown(g_token);
        g_token = 0;
    }
}

bool IsStarted() {
    return g_token != 0;
}
const Gdiplus::SolidBrush* WhiteBrush() {
    return g_white.get();
}
const Gdiplus::SolidBrush* BlackBrush() {
    return g_black.get();
}
size_t FontCacheSize() {
    return g_gdi_plus_fonts.size();
}

std::shared_ptr<Gdiplus::Font> GetFont(const LOGFONTW& lf, int* baselineAdjustment) {
    if (g_gdi_plus_fonts.size() > 32) {
        size_t oldest = 0;
        for (size_t i = 1; i < g_gdi_plus_fonts.size(); ++i)
            if (g_gdi_plus_fonts[i].lastUse < g_gdi_plus_fonts[oldest].lastUse)
                oldest = i;
        g_gdi_plus_fonts.erase(g_gdi_plus_fonts.begin() + (ptrdiff_t)oldest);
    }
    Entry* e = nullptr;
    for (Entry& f : g_gdi_plus_fonts)
        if (LogFontEqual(f.lf, lf))
            e = &f;
    if (!e) {
        g_gdi_plus_fonts.push_back(Entry{lf, nullptr, 0, 0});
        e = &g_gdi_plus_fonts.back();
        HDC dc = GetDC(nullptr);
        LOGFONTW copy = lf;
        copy.lfHeight = -std::abs(copy.lfHeight);
        auto font = std::make_shared<Gdiplus::Font>(dc, &copy);
        if (font->GetLastStatus() == Gdiplus::Ok) {
            e->font = font;
            HFONT gdi = CreateFontIndirectW(&copy);
            HGDIOBJ old = SelectObject(dc, gdi);
            TEXTMETRICA tm{};
            if (GetTextMetricsA(dc, &tm))
                e->adjustment = tm.tmDescent - tm.tmHeight / 8 - tm.tmInternalLeading;
            SelectObject(dc, old);
            DeleteObject(gdi);
        }
        ReleaseDC(nullptr, dc);
    }
    e->lastUse = SystemTimer::now();
    if (baselineAdjustment)
        *baselineAdjustment = e->adjustment;
    return e->font;
}

std::shared_ptr<Gdiplus::Bitmap> GetScratchBitmap(int width, int height) {
    if (!g_scratch || width > g_scratchW || height > g_scratchH) {
        int w = std::max(((width + 3) / 4) * 4 + 32, 256);
        int h = std::max(height + 32, 256);
        g_scratch = std::make_shared<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat16bppRGB565);
        g_scratchW = w;
        g_scratchH = h;
    }
    return g_scratch;
}

std::shared_ptr<std::vector<BYTE>> GetOutlineTextMetrics(LOGFONTW lf) {
    lf.lfHeight = -lf.lfHeight;
    MetricsEntry* cur = &g_metrics[g_metricsCurrent];
    if (cur->used && LogFontEqual(cur->lf, lf))
        return cur->buffer;
    g_metricsCurrent ^= 1;
    cur = &g_metrics[g_metricsCurrent];
    if (cur->used && LogFontEqual(cur->lf, lf))
        return cur->buffer;
    HDC dc = GetDC(nullptr);
    HFONT gdi = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, gdi);
    std::shared_ptr<std::vector<BYTE>> result;
    UINT size = gdi ? GetOutlineTextMetricsA(dc, 0, nullptr) : 0;
    if (size) {
        auto buffer = std::make_shared<std::vector<BYTE>>(size, 0);
        if (GetOutlineTextMetricsA(dc, size, reinterpret_cast<OUTLINETEXTMETRICA*>(buffer->data()))) {
            cur->used = true;
            cur->lf = lf;
            cur->buffer = buffer;
            result = buffer;
        }
    }
    SelectObject(dc, old);
    if (gdi)
        DeleteObject(gdi);
    ReleaseDC(nullptr, dc);
    return result;
}

} // namespace GDIPLUS
