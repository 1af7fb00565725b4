// PNG pictures through libpng: every colour type read as 8-bit BGRA (palettes and grey expanded, transparency
// chunks turned into alpha, 16-bit channels reduced), written as 8-bit RGB or RGBA.
#include "platform/d3dx9/PictureCodecInternal.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace d3dxpic {

namespace {

const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

struct PngContext {
    const uint8_t* data;
    size_t size;
    size_t position;
    char message[160];
    std::vector<uint8_t>* output; // writing
};

void OnError(png_structp png, png_const_charp message) {
    auto* context = static_cast<PngContext*>(png_get_error_ptr(png));
    std::snprintf(context->message, sizeof context->message, "PNG: %s", message ? message : "error");
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ReadBytes(png_structp png, png_bytep out, size_t count) {
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    if (context->size - context->position < count)
        png_error(png, "file truncated");
    std::memcpy(out, context->data + context->position, count);
    context->position += count;
}

void WriteBytes(png_structp png, png_bytep in, size_t count) {
    auto* context = static_cast<PngContext*>(png_get_io_ptr(png));
    context->output->insert(context->output->end(), in, in + count);
}

void FlushNothing(png_structp) {}

// Everything between setjmp and the end lives in the caller's frame, so a jump back skips no destructor.
bool PicturePngDecodeInto(png_structp png, png_infop info, const TexelTarget& target, PictureInfo* read,
                          std::vector<png_bytep>* rows, size_t dataSize) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_user_limits(png, kMaxPictureEdge, kMaxPictureEdge);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (!SizeAccepted(width, height))
        png_error(png, "picture size refused");
    if (!PngPixelsFit(width, height, dataSize))
        png_error(png, "picture size does not fit the data");
    const bool alpha =
        (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // png_read_image writes every row; a failed read leaves them undefined.
    const PixelFormat format = alpha ? PixelFormat::A8R8G8B8 : PixelFormat::X8R8G8B8;
    const TexelRows into = target(format, width, height);
    if (into.first == nullptr || (into.packed && alpha))
        png_error(png, "picture size refused");
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!alpha && !into.packed)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != (size_t)width * (into.packed ? 3 : 4))
        png_error(png, "unexpected row layout");
    read->width = width;
    read->height = height;
    read->format = format;
    rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y)
        (*rows)[y] = into.first + (ptrdiff_t)y * into.pitch;
    png_read_image(png, rows->data());
    png_read_end(png, nullptr);
    return true;
}

bool PicturePngEncodeFrom(png_structp png, png_infop info, const uint32_t* argb, uint32_t w, uint32_t h,
                          bool alpha, std::vector<uint8_t>* row) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    row->resize((size_t)w * 4);
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* out = row->data();
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t v = argb[(size_t)y * w + x];
            *out++ = (uint8_t)(v >> 16);
            *out++ = (uint8_t)(v >> 8);
            *out++ = (uint8_t)v;
            if (alpha)
                *out++ = (uint8_t)(v >> 24);
        }
        png_write_row(png, row->data());
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool PngPixelsFit(uint32_t width, uint32_t height, size_t size) {
    // Deflate packs at most about a thousand bytes into one, and 1-bit pixels eight to a byte: a file too
    // short for the pixels it claims is lying.
    return (uint64_t)width * height <= (uint64_t)size * 8400 + 65536;
}

bool PngInfo(const uint8_t* data, size_t size, PictureInfo* info, std::string* error) {
    // Read straight from the chunks, so that the first part of a file is enough.
    if (size < 33 || std::memcmp(data, kSignature, 8) != 0 || GetU32BE(data + 8) != 13 ||
        std::memcmp(data + 12, "IHDR", 4) != 0) {
        *error = "PNG: no header chunk";
        return false;
    }
    const uint32_t width = GetU32BE(data + 16), height = GetU32BE(data + 20);
    const uint32_t colorType = data[25];
    if (!SizeAccepted(width, height)) {
        *error = "PNG: picture size refused";
        return false;
    }
    bool alpha = (colorType & 4) != 0;
    size_t pos = 33;
    while (!alpha && size - pos >= 12) {
        const uint32_t length = GetU32BE(data + pos);
        if (std::memcmp(data + pos + 4, "tRNS", 4) == 0)
            alpha = true;
        if (std::memcmp(data + pos + 4, "IDAT", 4) == 0 || length > size - pos - 12)
            break;
        pos += 12 + (size_t)length;
    }
    info->width = width;
    info->height = height;
    info->format = alpha ? PixelFormat::A8R8G8B8 : PixelFormat::X8R8G8B8;
    info->kind = FileKind::Png;
    return true;
}

bool PngDecode(const uint8_t* data, size_t size, const TexelTarget& target, PictureInfo* read,
               std::string* error) {
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) {
        *error = "PNG: no signature";
        return false;
    }
    PngContext context{data, size, 0, "", nullptr};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    if (png == nullptr) {
        *error = "PNG: out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *error = "PNG: out of memory";
        return false;
    }
    png_set_read_fn(png, &context, ReadBytes);
    std::vector<png_bytep> rows;
    const bool ok = PicturePngDecodeInto(png, info, target, read, &rows, size);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        *error = context.message[0] ? context.message : "PNG: decoding failed";
        return false;
    }
    return true;
}

bool PngEncode(const uint32_t* argb, uint32_t w, uint32_t h, bool alpha, std::vector<uint8_t>* file,
               std::string* error) {
    PngContext context{nullptr, 0, 0, "", file};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &context, OnError, OnWarning);
    if (png == nullptr) {
        *error = "PNG: out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        *error = "PNG: out of memory";
        return false;
    }
    png_set_write_fn(png, &context, WriteBytes, FlushNothing);
    std::vector<uint8_t> row;
    const bool ok = PicturePngEncodeFrom(png, info, argb, w, h, alpha, &row);
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        file->clear();
        *error = context.message[0] ? context.message : "PNG: encoding failed";
        return false;
    }
    return true;
}

} // namespace d3dxpic
