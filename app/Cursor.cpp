#include "app/Cursor.h"

#include "app/D3DApplication.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/win32/time.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/RegistrySettings.h"
#include "qlib/log.h"

#include <cmath>
#include <cstdio>
#include <cstring>

CursorState g_cursor;

namespace {

int32_t ReadI32(const BYTE* p) {
    return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24);
}
void WriteI32(std::vector<BYTE>& out, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        out[at + (size_t)i] = (BYTE)((uint32_t)v >> (8 * i));
}

} // namespace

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
        rec.cellWidth = ReadI32(r + 96);
        rec.cellHeight = ReadI32(r + 100);
        for (int i = 0; i < 16; ++i) {
            rec.hotSpots[i] = {ReadI32(r + 104 + 8 * i), ReadI32(r + 108 + 8 * i)};
            rec.animation[i] = {(uint32_t)ReadI32(r + 232 + 8 * i), (uint32_t)ReadI32(r + 236 + 8 * i)};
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
        WriteI32(out, base + 96, rec.cellWidth);
        WriteI32(out, base + 100, rec.cellHeight);
        for (size_t i = 0; i < 16; ++i) {
            WriteI32(out, base + 104 + 8 * i, rec.hotSpots[i].x);
            WriteI32(out, base + 108 + 8 * i, rec.hotSpots[i].y);
            WriteI32(out, base + 232 + 8 * i, (int32_t)rec.animation[i].frames);
            WriteI32(out, base + 236 + 8 * i, (int32_t)rec.animation[i].durationMs);
        }
    }
    return out;
}

void LoadCursorTable() {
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
