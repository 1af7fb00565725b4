#include "app/Cursor.h"

#include "app/D3DApplication.h"
#include "app/D3DFont.h"
#include "app/D3DTexture.h"
#include "app/MainLoop.h"
#include "qlib/FontDesc.h"
#include "app/MainWindow.h"
#include "app/WndProc.h"
#include "platform/d3dx9/PictureCodec.h"
#include "app/Settings.h"
#include "app/ShellServices.h"
#include "app/Startup.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/win32/byteorder.h"
#include "platform/win32/time.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/RegistrySettings.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

CursorState g_cursor;

std::vector<CursorRecord> ParseCursorTable(const BYTE* data, size_t size) {
    std::vector<CursorRecord> out;
    if (!data)
        return out;
    for (size_t off = 0; off + kCursorRecordSize <= size; off += kCursorRecordSize) {
        const BYTE* r = data + off;
        CursorRecord rec;
        // The name field is 32 bytes: at most 16 units, read only up to its end.
        for (int i = 0; i < 16; ++i) {
            char16_t c = (char16_t)(r[64 + 2 * i] | r[65 + 2 * i] << 8);
            if (!c)
                break;
            rec.name.push_back(c);
        }
        rec.cellWidth = le_i32(r + 96);
        rec.cellHeight = le_i32(r + 100);
        for (int i = 0; i < 16; ++i) {
            rec.hotSpots[i] = {le_i32(r + 104 + 8 * i), le_i32(r + 108 + 8 * i)};
            rec.animation[i] = {(uint32_t)le_i32(r + 232 + 8 * i), (uint32_t)le_i32(r + 236 + 8 * i)};
        }
        out.push_back(std::move(rec));
    }
    return out;
}

std::vector<BYTE> SerializeCursorTable(const std::vector<CursorRecord>& records) {
    std::vector<BYTE> out(records.size() * kCursorRecordSize, 0);
    for (size_t n = 0; n < records.size(); ++n) {
        size_t base = n * kCursorRecordSize;
        const CursorRecord& rec = records[n];
        for (size_t i = 0; i < rec.name.size() && i < 15; ++i) {
            out[base + 64 + 2 * i] = (BYTE)(rec.name[i] & 0xFF);
            out[base + 65 + 2 * i] = (BYTE)(rec.name[i] >> 8);
        }
        put_le_i32(out.data() + base + 96, rec.cellWidth);
        put_le_i32(out.data() + base + 100, rec.cellHeight);
        for (size_t i = 0; i < 16; ++i) {
            put_le_i32(out.data() + base + 104 + 8 * i, rec.hotSpots[i].x);
            put_le_i32(out.data() + base + 108 + 8 * i, rec.hotSpots[i].y);
            put_le_i32(out.data() + base + 232 + 8 * i, (int32_t)rec.animation[i].frames);
            put_le_i32(out.data() + base + 236 + 8 * i, (int32_t)rec.animation[i].durationMs);
        }
    }
    return out;
}

namespace {
// Entries of the table whose sheet could not be loaded: never tried again, so a damaged table costs one line
// per entry and not one per frame.
std::set<uint32_t> g_failedSheets;
} // namespace

void LoadCursorTable() {
    g_failedSheets.clear();
    DWORD size = 0;
    BYTE* data = LoadFile(CreateFileName(4, u"mainCursor.dat"), &size);
    g_cursor.table = ParseCursorTable(data, data ? size : 0);
    if (data)
        LocalFree(data);
    if (!g_cursor.table.empty() && g_settings.cursorImage >= g_cursor.table.size())
        g_settings.cursorImage = (DWORD)(g_cursor.table.size() - 1);
}

int CursorColumn(CSRTYPE type) {
    return type == CSRTYPE_HIDDEN ? 0 : (type < 0 || type > 15 ? 0 : type);
}

int32_t AdvanceCursorFrame(const CursorRecord* record, int column, double* clock, double dt, bool* changed) {
    if (changed)
        *changed = false;
    if (!record || record->name == u"*")
        return 0;
    const auto& a = record->animation[column & 15];
    // A duration of 0 counts as one frame: the picture does not animate.
    if (a.frames >= 2 && a.durationMs > 0) {
        double period = a.durationMs / 1000.0;
        int32_t before = (int32_t)((uint64_t)(*clock / period) % a.frames);
        *clock += dt;
        int32_t after = (int32_t)((uint64_t)(*clock / period) % a.frames);
        if (changed)
            *changed = before != after;
        return after;
    }
    *clock += dt;
    return 0;
}

void ResetCursorAutoMove() {
    g_cursor.accumulator = 0;
    g_cursor.mismatches = 0;
    g_cursor.currentX = g_cursor.currentY = -1;
    g_cursor.target = {-1, -1};
}

void UpdateCursorAutoMove(double dt, bool enabled, int speed, const CursorMover& mover) {
    if (g_cursor.target.x < 0)
        return;
    if (!enabled || !mover.getPosition || !mover.setPosition) {
        ResetCursorAutoMove();
        return;
    }
    if (speed <= 0)
        speed = 1;
    g_cursor.accumulator += dt;
    while (g_cursor.accumulator >= 1.0 / 60.0) {
        g_cursor.accumulator -= 1.0 / 60.0;
        POINT m;
        if (!mover.getPosition(&m))
            return;
        if (m.x == g_cursor.target.x && m.y == g_cursor.target.y) {
            ResetCursorAutoMove();
            return;
        }
        if (g_cursor.currentX >= 0 &&
            (m.x != std::lround(g_cursor.currentX) || m.y != std::lround(g_cursor.currentY))) {
            if (++g_cursor.mismatches >= 2) {
                ResetCursorAutoMove();
                return;
            }
        }
        if (g_cursor.currentX < 0) {
            g_cursor.currentX = m.x;
            g_cursor.currentY = m.y;
        }
        double sx = (g_cursor.target.x - g_cursor.currentX) / speed;
        double sy = (g_cursor.target.y - g_cursor.currentY) / speed;
        g_cursor.currentX = std::fabs(sx) < 1 ? g_cursor.target.x : g_cursor.currentX + sx;
        g_cursor.currentY = std::fabs(sy) < 1 ? g_cursor.target.y : g_cursor.currentY + sy;
        mover.setPosition((int)std::lround(g_cursor.currentX), (int)std::lround(g_cursor.currentY));
    }
}

const char16_t* CaptureExtension(DWORD format) {
    switch (format) {
    case 0:
        return u".bmp";
    case 1:
        return u".jpg";
    case 3:
        return u".png";
    case 4:
        return u".dds";
    case 6:
        return u".dib";
    default:
        return u".";
    }
}

std::u16string ScreenshotFileName(const std::u16string& folder, const SYSTEMTIME& t,
                                  const char16_t* extension, int counter) {
    char buf[64];
    if (counter > 0)
        std::snprintf(buf, sizeof buf, "\\%02d%02d%02d_%02d%02d%02d(%d)", t.wYear % 100, t.wMonth, t.wDay,
                      t.wHour, t.wMinute, t.wSecond, counter);
    else
        std::snprintf(buf, sizeof buf, "\\%02d%02d%02d_%02d%02d%02d", t.wYear % 100, t.wMonth, t.wDay,
                      t.wHour, t.wMinute, t.wSecond);
    std::u16string name = folder;
    while (!name.empty() && (name.back() == u'\\' || name.back() == u'/'))
        name.pop_back();
    for (const char* p = buf; *p; ++p)
        name.push_back((char16_t)*p);
    return name + extension;
}

bool SaveScreenshot(char16_t* path, size_t capacity) {
    D3DApplication* app = D3DApplication::Get();
    if (!app || !app->device)
        return false;
    IDirect3DSurface9* target = nullptr;
    if (FAILED(app->device->GetRenderTarget(0, &target)) || !target)
        return false;
    DWORD format = g_settings.captureFormat;
    const char16_t* ext = CaptureExtension(format);
    std::u16string file;
    if (path && capacity && path[0]) {
        file = path;
        file += ext;
    } else {
        std::u16string folder = CreateUserFileName(0, u"ss");
        SYSTEMTIME t{};
        GetLocalTime(&t);
        file = ScreenshotFileName(folder, t, ext, 0);
        for (int n = 1; PathFileExistsW(file.c_str()) && n < 10000; ++n)
            file = ScreenshotFileName(folder, t, ext, n);
        std::u16string dir = file.substr(0, file.find_last_of(u'\\'));
        if (!PathFileExistsW(dir.c_str()))
            SHCreateDirectoryExW(nullptr, dir.c_str(), nullptr);
    }
    HRESULT hr =
        D3DXSaveSurfaceToFileW(file.c_str(), (D3DXIMAGE_FILEFORMAT)format, target, nullptr, &g_picture.rect);
    target->Release();
    if (FAILED(hr))
        return false;
    if (path && capacity && !path[0]) {
        size_t n = std::min(file.size(), capacity - 1);
        std::copy(file.begin(), file.begin() + (ptrdiff_t)n, path);
        path[n] = 0;
    }
    return true;
}

namespace {

struct CursorDevice {
    std::vector<uint32_t> sheet; // ARGB
    int sheetWidth = 0, sheetHeight = 0;
    bool sheetLoaded = false;
    IDirect3DSurface9* hardware = nullptr;
    D3DTexture* software = nullptr;
    int showRequest = 1;
    BOOL visible = FALSE;
};
CursorDevice g_dev;

IDirect3DDevice9Ex* CursorDeviceHandle() {
    D3DApplication* app = D3DApplication::Get();
    return app ? app->device : nullptr;
}

const CursorRecord* CurrentRecord() {
    if (g_cursor.table.empty() || g_settings.cursorImage >= g_cursor.table.size())
        return nullptr;
    return &g_cursor.table[g_settings.cursorImage];
}

bool HasPicture(const CursorRecord* r) {
    return r && r->name != u"*";
}

bool LoadSheet(const CursorRecord& r) {
    DWORD size = 0;
    const std::u16string path = CreateFileName(17, r.name.c_str());
    BYTE* data = path.empty() ? nullptr : LoadFile(path.c_str(), &size);
    if (!data)
        return false;
    d3dxpic::Picture pic;
    std::string error;
    bool ok = d3dxpic::DecodePicture(data, size, &pic, &error);
    LocalFree(data);
    if (!ok || pic.width == 0 || pic.height == 0)
        return false;
    std::vector<uint32_t> argb((size_t)pic.width * pic.height);
    if (!d3dxpic::ReadArgb(pic.format, pic.Level(0, 0),
                           d3dxpic::RowPitch(*d3dxpic::FindPixelFormat(pic.format), pic.width), pic.width,
                           pic.height, argb.data()))
        return false;
    g_dev.sheet = std::move(argb);
    g_dev.sheetWidth = (int)pic.width;
    g_dev.sheetHeight = (int)pic.height;
    g_dev.sheetLoaded = true;
    return true;
}

bool CopyInto(IDirect3DSurface9* surface, const std::vector<uint32_t>& cell, int w, int h) {
    D3DLOCKED_RECT lr;
    if (FAILED(surface->LockRect(&lr, nullptr, 0)))
        return false;
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<BYTE*>(lr.pBits) + (size_t)y * lr.Pitch, cell.data() + (size_t)y * w,
                    (size_t)w * 4);
    surface->UnlockRect();
    return true;
}

} // namespace

bool CursorSheetFailed(uint32_t record) {
    return g_failedSheets.count(record) != 0;
}

bool LoadCursorSheet(uint32_t record) {
    if (record >= g_cursor.table.size() || CursorSheetFailed(record))
        return false;
    if (LoadSheet(g_cursor.table[record]))
        return true;
    g_failedSheets.insert(record);
    quillon::log_print_w(
        u"Cursor: the picture \"%s\" of entry %u of mainCursor.dat cannot be used; the system's "
        u"arrow is shown instead.",
        g_cursor.table[record].name.c_str(), (unsigned)record);
    return false;
}

std::vector<uint32_t> CutCursorCell(const std::vector<uint32_t>& sheet, int sheetWidth, int sheetHeight,
                                    int cellWidth, int cellHeight, int column, int frame) {
    std::vector<uint32_t> cell((size_t)std::max(cellWidth, 0) * (size_t)std::max(cellHeight, 0), 0);
    int x0 = cellWidth * column, y0 = cellHeight * frame;
    for (int y = 0; y < cellHeight; ++y)
        for (int x = 0; x < cellWidth; ++x) {
            int sx = x0 + x, sy = y0 + y;
            if (sx >= 0 && sy >= 0 && sx < sheetWidth && sy < sheetHeight)
                cell[(size_t)y * cellWidth + x] = sheet[(size_t)sy * sheetWidth + sx];
        }
    return cell;
}

bool CanUseHardwareCursor() {
    DWORD hw = 1;
    RegReadValue(u"main", u"HWCursor", &hw, sizeof hw);
    D3DApplication* app = D3DApplication::Get();
    return hw != 0 && app && app->device && (app->caps.CursorCaps & D3DCURSORCAPS_COLOR);
}

bool CursorHasPicture() {
    return HasPicture(CurrentRecord()) && !CursorSheetFailed(g_settings.cursorImage);
}
bool HasSoftwareCursor() {
    return g_dev.software != nullptr;
}

void ReleaseCursor() {
    g_dev.sheet.clear();
    g_dev.sheetLoaded = false;
    if (g_dev.hardware) {
        g_dev.hardware->Release();
        g_dev.hardware = nullptr;
    }
    if (g_dev.software) {
        g_dev.software->Release();
        g_dev.software = nullptr;
    }
    g_cursor.requested = g_cursor.applied = CSRTYPE_HIDDEN;
    g_cursor.appliedRecord = -1;
    g_cursor.clock = 0;
    g_dev.visible = FALSE;
    SetCursor(nullptr);
}

void ShowHardwareCursor(bool show, bool force) {
    g_dev.showRequest = show ? 1 : 0;
    BOOL want = (show && CursorHasPicture() && g_cursor.applied != 0) ? TRUE : FALSE;
    IDirect3DDevice9Ex* d = CursorDeviceHandle();
    if (d && (want != g_dev.visible || force)) {
        g_dev.visible = want;
        d->ShowCursor(want);
    }
}

void SetCursorType(CSRTYPE type) {
    if (type == CSRTYPE_HIDDEN) {
        g_cursor.applied = CSRTYPE_HIDDEN;
        UpdateCursor(0);
        return;
    }
    g_cursor.requested = type;
}

bool UpdateCursor(double dt) {
    HWND hwnd = GetMainWindow();
    if (hwnd && g_screen.windowed) {
        POINT pt;
        RECT wr;
        if (GetCursorPos(&pt) && GetWindowRect(hwnd, &wr) &&
            (pt.x < wr.left || pt.y < wr.top || pt.x >= wr.right || pt.y >= wr.bottom))
            return false;
    }
    if (g_cursor.appliedRecord != (int32_t)g_settings.cursorImage) {
        CSRTYPE keep = g_cursor.requested;
        ReleaseCursor();
        g_cursor.requested = keep;
    }
    CSRTYPE t = g_cursor.requested;
    if (ShellServices().DisguiseActive())
        t = 0;
    int column = CursorColumn(t);
    const CursorRecord* rec = CurrentRecord();
    bool changed = false;
    int frame = AdvanceCursorFrame(HasPicture(rec) ? rec : nullptr, column, &g_cursor.clock, dt, &changed);
    if (g_cursor.appliedRecord == (int32_t)g_settings.cursorImage && g_cursor.applied != CSRTYPE_HIDDEN &&
        g_cursor.applied == t && !changed)
        return true;
    if (!HasPicture(rec) || CursorSheetFailed(g_settings.cursorImage)) {
        SetCursor(t == 0 || t == CSRTYPE_HIDDEN ? nullptr : LoadCursorW(nullptr, IDC_ARROW));
        g_cursor.applied = t;
        g_cursor.appliedRecord = (int32_t)g_settings.cursorImage;
    } else {
        IDirect3DDevice9Ex* d = CursorDeviceHandle();
        if (!d)
            return false;
        bool hardware = CanUseHardwareCursor();
        D3DFORMAT format = hardware ? D3DFMT_A8R8G8B8 : D3DFMT_A1R5G5B5;
        if (!g_dev.sheetLoaded && !LoadCursorSheet(g_settings.cursorImage)) {
            g_settings.cursorImage = 0;
            return false;
        }
        int w = rec->cellWidth, h = rec->cellHeight;
        if (w <= 0 || h <= 0)
            return false;
        std::vector<uint32_t> cell =
            CutCursorCell(g_dev.sheet, g_dev.sheetWidth, g_dev.sheetHeight, w, h, column, frame);
        HRESULT hr = S_OK;
        if (hardware) {
            if (!g_dev.hardware)
                hr = d->CreateOffscreenPlainSurface((UINT)w, (UINT)h, format, D3DPOOL_SYSTEMMEM,
                                                    &g_dev.hardware, nullptr);
            if (SUCCEEDED(hr))
                hr = CopyInto(g_dev.hardware, cell, w, h) ? S_OK : E_FAIL;
            if (SUCCEEDED(hr))
                hr = d->SetCursorProperties((UINT)rec->hotSpots[column].x, (UINT)rec->hotSpots[column].y,
                                            g_dev.hardware);
        } else {
            if (!g_dev.software)
                hr = D3DTexture::CreateNew((UINT)w, (UINT)h, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                           &g_dev.software);
            IDirect3DSurface9* level = nullptr;
            if (SUCCEEDED(hr) && g_dev.software && g_dev.software->texture())
                hr = static_cast<IDirect3DTexture9*>(g_dev.software->texture())->GetSurfaceLevel(0, &level);
            if (SUCCEEDED(hr) && level) {
                hr = CopyInto(level, cell, w, h) ? S_OK : E_FAIL;
                level->Release();
            }
        }
        if (FAILED(hr)) {
            if (quillon::log_enabled)
                quillon::log_print("%s", HResultName(hr));
            ReleaseCursor();
            return false;
        }
        g_cursor.applied = t;
        g_cursor.appliedRecord = (int32_t)g_settings.cursorImage;
    }
    BOOL want = (g_dev.showRequest && HasPicture(rec) && t != 0) ? TRUE : FALSE;
    IDirect3DDevice9Ex* d = CursorDeviceHandle();
    if (d && want != g_dev.visible && CanUseHardwareCursor()) {
        g_dev.visible = want;
        d->ShowCursor(want);
    }
    return true;
}

void DrawSoftwareCursor() {
    if (!g_dev.software)
        return;
    POINT pt;
    if (!GetCursorPos(&pt))
        return;
    if (!IsScreenSpaceClient())
        ScreenToClient(GetMainWindow(), &pt);
    if (pt.x < 0 || pt.y < 0)
        return;
    const CursorRecord* rec = CurrentRecord();
    if (!rec)
        return;
    POINT hot = rec->hotSpots[CursorColumn(g_cursor.requested)];
    if (IDirect3DDevice9Ex* d = CursorDeviceHandle()) {
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    float dest[4] = {(float)(pt.x - hot.x), (float)(pt.y - hot.y), (float)(pt.x - hot.x + rec->cellWidth),
                     (float)(pt.y - hot.y + rec->cellHeight)};
    D3DTexture::DrawQuad(g_dev.software, dest, nullptr, 0xFFFFFFFF, 0.0f);
}

namespace {
D3DFont* g_fpsFont = nullptr;
bool g_fpsFontFailed = false;
} // namespace

std::u16string FrameRateText(double framesPerSecond, bool recording, int width, int height, bool windowed,
                             int refresh, const char* modeFormat, const char* backFormat, POINT mouse) {
    return FormatW(u"FPS=%.02f%s\r\n%dx%d(%s:%dHz)\r\n%S(%S)\r\n(%ld,%ld)", framesPerSecond,
                   recording ? u" REC" : u"", width, height, windowed ? u"Win" : u"Full", refresh, modeFormat,
                   backFormat, (LONG)mouse.x, (LONG)mouse.y);
}

void ReleaseFrameRateFont() {
    if (g_fpsFont) {
        g_fpsFont->Release();
        g_fpsFont = nullptr;
    }
    g_fpsFontFailed = false;
}

void DrawFrameRateOverlay() {
    if (!g_wnd.frameRateOverlay)
        return;
    D3DApplication* app = D3DApplication::Get();
    if (!app || !app->device)
        return;
    IDirect3DDevice9Ex* d = app->device;
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    if (!g_fpsFont && !g_fpsFontFailed) {
        INTERNATIONAL::font_description desc = INTERNATIONAL::default_font().records[0];
        desc.logfont.lfHeight = (LONG)(13 * std::max(1.0, std::sqrt(g_screen.width / 1280.0)));
        D3DFont* font = nullptr;
        if (FAILED(D3DFont::CreateInstance(desc, 0, &font)) || !font) {
            if (font)
                font->Release();
            g_fpsFontFailed = true;
            return;
        }
        g_fpsFont = font;
    }
    if (!g_fpsFont)
        return;
    D3DDISPLAYMODE mode{};
    app->d3d->GetAdapterDisplayMode(app->adapter, &mode);
    POINT mouse{};
    GetCursorPos(&mouse);
    if (HWND w = GetMainWindow())
        ScreenToClient(w, &mouse);
    double fps = g_frame.framesLastPeriod / std::max(g_frame.lastPeriodLength, 0.01);
    std::u16string text =
        FrameRateText(fps, (GetKeyState(VK_SCROLL) & 1) != 0, g_screen.width, g_screen.height,
                      g_screen.windowed, (int)mode.RefreshRate, GetFormatName(mode.Format),
                      GetFormatName(app->presentParameters.BackBufferFormat), mouse);
    const WCHAR* b = text.c_str();
    const WCHAR* e = b + text.size();
    int x = g_picture.rect.left, y = g_picture.rect.top;
    g_fpsFont->defaultColour = g_fpsFont->currentColour = 0xFF000000;
    g_fpsFont->pendingColour = 0;
    g_fpsFont->Draw(x + 2, y + 2, b, e);
    g_fpsFont->defaultColour = g_fpsFont->currentColour = 0xFF00FF00;
    g_fpsFont->pendingColour = 0;
    g_fpsFont->Draw(x, y, b, e);
}
