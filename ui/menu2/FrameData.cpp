#include "ui/menu2/FrameData.h"

#include "app/D3DApplication.h"
#include "platform/win32/byteorder.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/log.h"

#include <array>
#include <mutex>
#include <string>
#include <vector>

namespace menu2 {

bool ParseFrameData(const uint8_t* bytes, size_t size, int32_t out[kFrameDataCount], bool logSizeError) {
    for (int i = 0; i < kFrameDataCount; ++i)
        out[i] = 0;
    if (size != 4 * kFrameDataCount) {
        if (logSizeError)
            quillon::log_print("error: mainFrame size error. %d != %d", 4 * kFrameDataCount, int(size));
        return false;
    }
    for (int i = 0; i < kFrameDataCount; ++i)
        out[i] = le_i32(bytes + 4 * i);
    return true;
}

void ReadFrameData(int32_t out[kFrameDataCount], bool logSizeError) {
    for (int i = 0; i < kFrameDataCount; ++i)
        out[i] = 0;
    WCHAR path[MAX_PATH * 2];
    if (FAILED(CreateFileName(path, std::size(path), 4, u"mainFrame")))
        return;
    DWORD size = 0;
    BYTE* block = LoadFile(path, &size);
    if (!block)
        return;
    ParseFrameData(block, size, out, logSizeError);
    LocalFree(block);
}

const int32_t* GetFrameData() {
    static const std::array<int32_t, kFrameDataCount> data = [] {
        std::array<int32_t, kFrameDataCount> d{};
        ReadFrameData(d.data());
        return d;
    }();
    return data.data();
}

D3DTexture* LoadFrameTexture(const WCHAR* name) {
    if (!name)
        return nullptr;
    std::vector<WCHAR> path(32768);
    if (FAILED(CreateFileName(path.data(), path.size(), 17, name)))
        return nullptr;
    CriticalSectionLock lock(GraphicsLock());
    const int32_t divisor = TextureSizeDivisor;
    TextureSizeDivisor = 1; // frame pictures are never reduced
    D3DTexture* texture = nullptr;
    if (SUCCEEDED(D3DTexture::Acquire(path.data(), &texture)) && texture && !texture->texture()) {
        texture->Release();
        texture = nullptr;
    }
    TextureSizeDivisor = divisor == 0 ? 1 : divisor;
    return texture;
}

std::shared_ptr<D3DTexture> GetFrameTexture(int index) {
    struct entry_t {
        std::u16string name;
        std::weak_ptr<D3DTexture> texture;
    };
    static std::mutex lock;
    static std::array<entry_t, 6> table = [] {
        std::array<entry_t, 6> t;
        for (int i = 0; i < 6; ++i)
            t[size_t(i)].name = u"frame" + std::u16string(1, char16_t(u'0' + i));
        return t;
    }();
    if (index < 0 || index >= 6)
        return {};
    std::lock_guard<std::mutex> guard(lock);
    entry_t& e = table[size_t(index)];
    if (auto held = e.texture.lock())
        return held;
    D3DTexture* loaded = LoadFrameTexture(e.name.c_str());
    if (!loaded)
        return {};
    std::shared_ptr<D3DTexture> shared(loaded, smart_ptr::t_releaser_t<D3DTexture>());
    e.texture = shared;
    return shared;
}

} // namespace menu2
