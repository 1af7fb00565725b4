#include "data/SlotThumbnails.h"

#include "app/D3DTexture.h"
#include "app/GraphicsDevice.h"
#include "data/SaveSlots.h"
#include "data/SlotFiles.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/win32/files.h"

#include <optional>
#include <vector>

namespace quillon::data {

namespace {

bool sixteen_bit(D3DFORMAT format) {
    return format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

D3DFORMAT back_buffer_format() {
    IDirect3DDevice9Ex* device = GraphicsDevice();
    if (!device)
        return D3DFMT_UNKNOWN;
    IDirect3DSurface9* back = nullptr;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back)
        return D3DFMT_UNKNOWN;
    D3DSURFACE_DESC desc{};
    back->GetDesc(&desc);
    back->Release();
    return desc.Format;
}

// The loader's mip-level count for one call.
struct mip_levels_scope_t {
    int32_t saved = TextureMipLevels;
    explicit mip_levels_scope_t(int32_t levels) { TextureMipLevels = levels; }
    ~mip_levels_scope_t() { TextureMipLevels = saved; }
};

} // namespace

int SaveSlotThumbnail(int slot, D3DTexture* snapshot, uint32_t flag, const std::u16string& caption) {
    const std::u16string path = SlotFilePath(slot, u".bmp");
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!snapshot || !snapshot->texture()) {
        DeleteFileRetry(path);
        return 2;
    }
    ID3DXBuffer* picture = nullptr;
    if (FAILED(D3DXSaveTextureToFileInMemory(&picture, D3DXIFF_BMP, snapshot->texture(), nullptr)) ||
        !picture) {
        DeleteFileRetry(path);
        return 2;
    }
    const bool written = WriteThumbnailFile(path, uint32_t(slot), &caption,
                                            static_cast<const uint8_t*>(picture->GetBufferPointer()),
                                            picture->GetBufferSize(), flag & 1);
    picture->Release();
    return written ? 0 : 2;
}

int LoadSlotThumbnail(int slot, D3DTexture** out, uint32_t* flag, UINT code_page, std::u16string* caption) {
    if (out)
        *out = nullptr;
    std::optional<std::vector<uint8_t>> picture = LoadSlotThumbnailPicture(slot, code_page, flag, caption);
    if (!picture || !out)
        return 1;
    mip_levels_scope_t levels(3);
    std::vector<D3DFORMAT> formats;
    if (sixteen_bit(back_buffer_format()))
        formats.push_back(D3DFMT_X1R5G5B5);
    formats.push_back(D3DFMT_R8G8B8);
    formats.push_back(D3DFMT_UNKNOWN); // the picture's own
    for (D3DFORMAT format : formats) {
        D3DTexture* texture = nullptr;
        if (SUCCEEDED(
                D3DTexture::CreateNewFromMemory(picture->data(), DWORD(picture->size()), &texture, format)) &&
            texture) {
            texture->SetUsedHeight(
                UINT(ClampThumbnailHeight(int(texture->usedWidth()), int(texture->usedHeight()))));
            *out = texture;
            return 0;
        }
    }
    return 1;
}

} // namespace quillon::data
