// JPEG pictures through libjpeg-turbo: read as opaque 8-bit BGRA (grey widened, CMYK converted), written from
// BGRA. A file that ends early or whose data stops before the picture is complete is refused.
#include "platform/d3dx9/PictureCodecInternal.h"
#include "platform/d3dx9/picturetest.h"

#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>

namespace d3dxpic {

namespace {

struct JpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 8];
    bool truncated;
};

void OnErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    std::snprintf(error->message, sizeof error->message, "JPEG: %s", text);
    longjmp(error->jump, 1);
}

void OnMessage(j_common_ptr info, int level) {
    auto* error = reinterpret_cast<JpegError*>(info->err);
    // Warnings that mean the data ended before the picture did make the picture a failure.
    if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER)) {
        if (!error->truncated) {
            char text[JMSG_LENGTH_MAX];
            (*info->err->format_message)(info, text);
            std::snprintf(error->message, sizeof error->message, "JPEG: %s", text);
        }
        error->truncated = true;
    }
}

void InstallErrors(JpegError* error) {
    jpeg_std_error(&error->manager);
    error->manager.error_exit = OnErrorExit;
    error->manager.emit_message = OnMessage;
    error->message[0] = 0;
    error->truncated = false;
}

bool PictureJpegRefuse(uint32_t width, uint32_t height, size_t size, const char** why) {
    if (!SizeAccepted(width, height)) {
        *why = "JPEG: picture size refused";
        return true;
    }
    // Even a flat picture costs a few bits for every 8x8 block; a short file claiming a huge picture is
    // lying.
    if ((uint64_t)width * height > (uint64_t)size * 8192 + 65536) {
        *why = "JPEG: picture size does not fit the data";
        return true;
    }
    return false;
}

bool ReadHeaderInto(jpeg_decompress_struct* cinfo, JpegError* error, const uint8_t* data, size_t size) {
    if (setjmp(error->jump))
        return false;
    jpeg_mem_src(cinfo, data, (unsigned long)size);
    jpeg_read_header(cinfo, TRUE);
    return true;
}

// Everything that needs destroying lives in the caller's frame, so a jump back skips no destructor.
bool PictureJpegDecodeInto(jpeg_decompress_struct* cinfo, JpegError* error, const uint8_t* data, size_t size,
                           Picture* picture, std::vector<uint8_t>* cmykRow) {
    if (setjmp(error->jump))
        return false;
    jpeg_mem_src(cinfo, data, (unsigned long)size);
    jpeg_read_header(cinfo, TRUE);
    const char* why = nullptr;
    if (PictureJpegRefuse(cinfo->image_width, cinfo->image_height, size, &why)) {
        std::snprintf(error->message, sizeof error->message, "%s", why);
        return false;
    }
    const bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    jpeg_start_decompress(cinfo);
    const uint32_t width = cinfo->output_width, height = cinfo->output_height;
    // Every row is written below (or the picture is refused), so the pixels need no zero fill first.
    if (!picture->Allocate(PixelFormat::X8R8G8B8, width, height, 1, 1, false)) {
        std::snprintf(error->message, sizeof error->message, "JPEG: picture size refused");
        return false;
    }
    picture->info.width = width;
    picture->info.height = height;
    picture->info.format = PixelFormat::X8R8G8B8;
    if (cmyk)
        cmykRow->resize((size_t)width * 4);
    while (cinfo->output_scanline < height && !error->truncated) {
        uint8_t* row = picture->pixels.data() + (size_t)cinfo->output_scanline * width * 4;
        JSAMPROW target = cmyk ? cmykRow->data() : row;
        if (jpeg_read_scanlines(cinfo, &target, 1) != 1)
            break;
        if (cmyk) {
            // Adobe's files store the inks inverted, others plainly.
            const bool inverted = cinfo->saw_Adobe_marker;
            for (uint32_t x = 0; x < width; ++x) {
                uint32_t ink[4];
                for (int c = 0; c < 4; ++c)
                    ink[c] = inverted ? (*cmykRow)[4 * x + c] : 255u - (*cmykRow)[4 * x + c];
                row[4 * x + 0] = (uint8_t)((ink[2] * ink[3] + 127) / 255);
                row[4 * x + 1] = (uint8_t)((ink[1] * ink[3] + 127) / 255);
                row[4 * x + 2] = (uint8_t)((ink[0] * ink[3] + 127) / 255);
                row[4 * x + 3] = 0xFF;
            }
        }
    }
    if (cinfo->output_scanline < height || error->truncated) {
        if (!error->message[0])
            std::snprintf(error->message, sizeof error->message, "JPEG: picture data incomplete");
        return false;
    }
    jpeg_finish_decompress(cinfo);
    return !error->truncated;
}

bool PictureJpegEncodeFrom(jpeg_compress_struct* cinfo, JpegError* error, const uint32_t* argb, uint32_t w,
                           uint32_t h, int quality, unsigned char** buffer, unsigned long* length) {
    if (setjmp(error->jump))
        return false;
    jpeg_mem_dest(cinfo, buffer, length);
    cinfo->image_width = w;
    cinfo->image_height = h;
    cinfo->input_components = 4;
    cinfo->in_color_space = JCS_EXT_BGRA; // 0xAARRGGBB words are B, G, R, A in memory
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);
    while (cinfo->next_scanline < h) {
        JSAMPROW row = (JSAMPROW)(argb + (size_t)cinfo->next_scanline * w);
        jpeg_write_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_compress(cinfo);
    return true;
}

} // namespace

bool JpegInfo(const uint8_t* data, size_t size, PictureInfo* info, std::string* error) {
    jpeg_decompress_struct cinfo;
    JpegError jerr;
    InstallErrors(&jerr);
    cinfo.err = &jerr.manager;
    jpeg_create_decompress(&cinfo);
    const bool ok = ReadHeaderInto(&cinfo, &jerr, data, size);
    const uint32_t width = cinfo.image_width, height = cinfo.image_height;
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        *error = jerr.message[0] ? jerr.message : "JPEG: no frame header";
        return false;
    }
    if (!SizeAccepted(width, height)) {
        *error = "JPEG: picture size refused";
        return false;
    }
    info->width = width;
    info->height = height;
    info->format = PixelFormat::X8R8G8B8;
    info->kind = FileKind::Jpg;
    return true;
}

bool JpegDecode(const uint8_t* data, size_t size, Picture* picture, std::string* error) {
    jpeg_decompress_struct cinfo;
    JpegError jerr;
    InstallErrors(&jerr);
    cinfo.err = &jerr.manager;
    jpeg_create_decompress(&cinfo);
    std::vector<uint8_t> cmykRow;
    const bool ok = PictureJpegDecodeInto(&cinfo, &jerr, data, size, picture, &cmykRow);
    jpeg_destroy_decompress(&cinfo);
    if (!ok) {
        *error = jerr.message[0] ? jerr.message : "JPEG: decoding failed";
        return false;
    }
    return true;
}

namespace picturetest {

namespace {

bool PlainInto(jpeg_decompress_struct* cinfo, JpegError* error, const uint8_t* data, size_t size,
               UninitializedBytes* bgra) {
    if (setjmp(error->jump))
        return false;
    jpeg_mem_src(cinfo, data, (unsigned long)size);
    jpeg_read_header(cinfo, TRUE);
    cinfo->out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(cinfo);
    const size_t pitch = (size_t)cinfo->output_width * 4;
    bgra->resize(pitch * cinfo->output_height);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = bgra->data() + cinfo->output_scanline * pitch;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    return true;
}

} // namespace

bool DecodeJpegPlain(const uint8_t* data, size_t size, UninitializedBytes* bgra, uint32_t* width,
                     uint32_t* height) {
    jpeg_decompress_struct cinfo;
    JpegError jerr;
    InstallErrors(&jerr);
    cinfo.err = &jerr.manager;
    jpeg_create_decompress(&cinfo);
    const bool ok = PlainInto(&cinfo, &jerr, data, size, bgra);
    *width = cinfo.output_width;
    *height = cinfo.output_height;
    jpeg_destroy_decompress(&cinfo);
    return ok;
}

} // namespace picturetest

bool JpegEncode(const uint32_t* argb, uint32_t w, uint32_t h, int quality, std::vector<uint8_t>* file,
                std::string* error) {
    jpeg_compress_struct cinfo;
    JpegError jerr;
    InstallErrors(&jerr);
    cinfo.err = &jerr.manager;
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    const bool ok = PictureJpegEncodeFrom(&cinfo, &jerr, argb, w, h, quality, &buffer, &length);
    jpeg_destroy_compress(&cinfo);
    if (ok)
        file->assign(buffer, buffer + length);
    std::free(buffer);
    if (!ok) {
        file->clear();
        *error = jerr.message[0] ? jerr.message : "JPEG: encoding failed";
        return false;
    }
    return true;
}

} // namespace d3dxpic
