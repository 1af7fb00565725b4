// Fuzz target: the picture readers on arbitrary file bytes (PNG, JPEG, BMP/DIB, DDS chosen by signature), the
// header-only read, and the conversion of whatever decodes into 0xAARRGGBB pixels and back into a file.
#include "platform/d3dx9/PictureCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace d3dxpic;
    std::string error;
    PictureInfo info;
    ReadPictureInfo(data, size, &info, &error);
    Picture picture;
    if (!DecodePicture(data, size, &picture, &error))
        return 0;
    for (uint32_t face = 0; face < picture.faces; ++face)
        for (uint32_t level = 0; level < picture.levels; ++level) {
            const uint32_t w = picture.LevelWidth(level), h = picture.LevelHeight(level);
            std::vector<uint32_t> argb((size_t)w * h);
            ReadArgb(picture.format, picture.Level(face, level),
                     RowPitch(*FindPixelFormat(picture.format), w), w, h, argb.data());
        }
    std::vector<uint8_t> file;
    EncodePicture(FileKind::Bmp, picture, &file, &error);
    return 0;
}
