// Picture decoding and encoding: round trips through our writers and libpng/libjpeg, hand-made BMP and DDS
// variants, truncated and lying files, pixel layout conversions and scaling.
#include "platform/d3dx9/PictureCodec.h"
#include "platform/d3dx9/picturetest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <utility>

namespace picture_codec_test {

namespace {

using namespace d3dxpic;

// A picture whose every pixel differs: red from x, green from y, blue from both, alpha in steps.
std::vector<uint32_t> Pattern(uint32_t w, uint32_t h, bool alpha) {
    std::vector<uint32_t> argb(w * h);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t a = alpha ? (x * 37 + y * 11) & 0xFF : 0xFF;
            argb[y * w + x] =
                (a << 24) | (((x * 29) & 0xFF) << 16) | (((y * 53) & 0xFF) << 8) | ((x ^ y) * 7 & 0xFF);
        }
    return argb;
}

Picture MakePicture(PixelFormat format, uint32_t w, uint32_t h, const std::vector<uint32_t>& argb) {
    Picture p;
    EXPECT_TRUE(p.Allocate(format, w, h));
    const PixelFormatInfo* info = FindPixelFormat(format);
    EXPECT_TRUE(WriteArgb(format, argb.data(), w, h, p.pixels.data(), RowPitch(*info, w)));
    return p;
}

std::vector<uint32_t> ToArgb(const Picture& p, uint32_t face = 0, uint32_t level = 0) {
    const uint32_t w = p.LevelWidth(level), h = p.LevelHeight(level);
    std::vector<uint32_t> argb(w * h);
    EXPECT_TRUE(
        ReadArgb(p.format, p.Level(face, level), RowPitch(*FindPixelFormat(p.format), w), w, h, argb.data()));
    return argb;
}

std::vector<uint8_t> Encode(FileKind kind, const Picture& p) {
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(EncodePicture(kind, p, &file, &error)) << error;
    return file;
}

bool Decode(const std::vector<uint8_t>& file, Picture* p, std::string* error = nullptr) {
    std::string e;
    return DecodePicture(file.data(), file.size(), p, error ? error : &e);
}

int MaxChannelDifference(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int s = 0; s < 32; s += 8)
        worst = std::max(worst, std::abs((int)((a >> s) & 0xFF) - (int)((b >> s) & 0xFF)));
    return worst;
}

// ---- Round trips ----

struct RoundTrip {
    FileKind kind;
    PixelFormat source;
    PixelFormat decodedLayout;
    PixelFormat reported;
};

class PictureRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(PictureRoundTrip, LosslessFilesGiveBackEveryPixelAndReportTheirFormat) {
    const RoundTrip& c = GetParam();
    const bool alpha = FindPixelFormat(c.source)->alpha;
    const auto argb = Pattern(13, 7, alpha);
    const Picture source = MakePicture(c.source, 13, 7, argb);
    const auto file = Encode(c.kind, source);

    Picture decoded;
    std::string error;
    ASSERT_TRUE(Decode(file, &decoded, &error)) << error;
    EXPECT_EQ(decoded.width, 13u);
    EXPECT_EQ(decoded.height, 7u);
    EXPECT_EQ(decoded.format, c.decodedLayout);
    EXPECT_EQ(decoded.info.format, c.reported);
    EXPECT_EQ(decoded.info.kind, c.kind);
    EXPECT_EQ(ToArgb(decoded), ToArgb(source));

    PictureInfo info;
    ASSERT_TRUE(ReadPictureInfo(file.data(), file.size(), &info, &error)) << error;
    EXPECT_EQ(info.width, 13u);
    EXPECT_EQ(info.height, 7u);
    EXPECT_EQ(info.format, c.reported);
    EXPECT_EQ(info.kind, c.kind);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PictureRoundTrip,
    ::testing::Values(
        RoundTrip{FileKind::Png, PixelFormat::A8R8G8B8, PixelFormat::A8R8G8B8, PixelFormat::A8R8G8B8},
        RoundTrip{FileKind::Png, PixelFormat::X8R8G8B8, PixelFormat::X8R8G8B8, PixelFormat::X8R8G8B8},
        RoundTrip{FileKind::Bmp, PixelFormat::X8R8G8B8, PixelFormat::X8R8G8B8, PixelFormat::R8G8B8},
        RoundTrip{FileKind::Bmp, PixelFormat::A8R8G8B8, PixelFormat::A8R8G8B8, PixelFormat::A8R8G8B8},
        RoundTrip{FileKind::Dib, PixelFormat::X8R8G8B8, PixelFormat::X8R8G8B8, PixelFormat::R8G8B8},
        RoundTrip{FileKind::Dds, PixelFormat::A8R8G8B8, PixelFormat::A8R8G8B8, PixelFormat::A8R8G8B8},
        RoundTrip{FileKind::Dds, PixelFormat::X8R8G8B8, PixelFormat::X8R8G8B8, PixelFormat::X8R8G8B8},
        RoundTrip{FileKind::Dds, PixelFormat::R5G6B5, PixelFormat::R5G6B5, PixelFormat::R5G6B5},
        RoundTrip{FileKind::Dds, PixelFormat::A4R4G4B4, PixelFormat::A4R4G4B4, PixelFormat::A4R4G4B4},
        RoundTrip{FileKind::Dds, PixelFormat::A1R5G5B5, PixelFormat::A1R5G5B5, PixelFormat::A1R5G5B5},
        RoundTrip{FileKind::Dds, PixelFormat::R8G8B8, PixelFormat::R8G8B8, PixelFormat::R8G8B8},
        RoundTrip{FileKind::Dds, PixelFormat::A8B8G8R8, PixelFormat::A8B8G8R8, PixelFormat::A8B8G8R8},
        RoundTrip{FileKind::Dds, PixelFormat::A2B10G10R10, PixelFormat::A2B10G10R10,
                  PixelFormat::A2B10G10R10},
        RoundTrip{FileKind::Dds, PixelFormat::L8, PixelFormat::L8, PixelFormat::L8},
        RoundTrip{FileKind::Dds, PixelFormat::A8L8, PixelFormat::A8L8, PixelFormat::A8L8},
        RoundTrip{FileKind::Dds, PixelFormat::A8, PixelFormat::A8, PixelFormat::A8},
        RoundTrip{FileKind::Dds, PixelFormat::DXT1, PixelFormat::DXT1, PixelFormat::DXT1},
        RoundTrip{FileKind::Dds, PixelFormat::DXT3, PixelFormat::DXT3, PixelFormat::DXT3},
        RoundTrip{FileKind::Dds, PixelFormat::DXT5, PixelFormat::DXT5, PixelFormat::DXT5}));

// The image cache writes BMP files straight into its own blocks: the same bytes as the file writer, for
// pictures read in place (32-bit ARGB) and converted ones, row padding included.
TEST(PictureCodec, BmpWrittenIntoCallerMemoryIsTheWriterFile) {
    struct Case {
        PixelFormat format;
        uint32_t w, h;
    };
    for (const Case& c : {Case{PixelFormat::X8R8G8B8, 13, 7}, Case{PixelFormat::A8R8G8B8, 13, 7},
                          Case{PixelFormat::R5G6B5, 5, 3}, Case{PixelFormat::X8R8G8B8, 1, 1}}) {
        SCOPED_TRACE(testing::Message() << (int)c.format << " " << c.w << "x" << c.h);
        const Picture p =
            MakePicture(c.format, c.w, c.h, Pattern(c.w, c.h, FindPixelFormat(c.format)->alpha));
        const auto file = Encode(FileKind::Bmp, p);
        ASSERT_EQ(EncodedBmpSize(p), file.size());
        std::vector<uint8_t> out(file.size(), 0xCD);
        ASSERT_TRUE(EncodeBmpInto(p, out.data(), out.size()));
        EXPECT_EQ(out, file);
        EXPECT_FALSE(EncodeBmpInto(p, out.data(), out.size() - 1));
        EXPECT_FALSE(EncodeBmpInto(p, nullptr, out.size()));
    }
    EXPECT_EQ(EncodedBmpSize(Picture{}), 0u);
    uint8_t byte = 0;
    EXPECT_FALSE(EncodeBmpInto(Picture{}, &byte, 0));
}

// Opaque 32-bit pictures are written from their own texels: whatever their unused byte holds, every writer
// gives the file of the same picture with that byte at 0xFF.
TEST(PictureCodec, WritersIgnoreTheUnusedByteOfOpaquePictures) {
    const auto argb = Pattern(9, 5, false);
    const Picture clean = MakePicture(PixelFormat::X8R8G8B8, 9, 5, argb);
    Picture noisy = clean;
    for (size_t i = 3; i < noisy.pixels.size(); i += 4)
        noisy.pixels[i] = (uint8_t)(i * 13);
    for (FileKind kind : {FileKind::Png, FileKind::Jpg, FileKind::Bmp, FileKind::Dib}) {
        SCOPED_TRACE((int)kind);
        EXPECT_EQ(Encode(kind, noisy), Encode(kind, clean));
    }
}

TEST(PictureCodec, JpegRoundTripIsCloseAndOpaque) {
    // A smooth picture, which JPEG keeps well.
    std::vector<uint32_t> argb(32 * 24);
    for (uint32_t y = 0; y < 24; ++y)
        for (uint32_t x = 0; x < 32; ++x)
            argb[y * 32 + x] = 0xFF000000u | ((x * 8) << 16) | ((y * 10) << 8) | 0x80;
    const auto file = Encode(FileKind::Jpg, MakePicture(PixelFormat::X8R8G8B8, 32, 24, argb));
    Picture decoded;
    std::string error;
    ASSERT_TRUE(Decode(file, &decoded, &error)) << error;
    EXPECT_EQ(decoded.format, PixelFormat::X8R8G8B8);
    EXPECT_EQ(decoded.info.kind, FileKind::Jpg);
    const auto back = ToArgb(decoded);
    for (size_t i = 0; i < argb.size(); ++i) {
        ASSERT_LE(MaxChannelDifference(back[i], argb[i]), 12) << "pixel " << i;
        ASSERT_EQ(back[i] >> 24, 0xFFu);
    }
}

// The benchmarks' yardstick (the library's decode alone) gives the decoder's pixels byte for byte, for a
// small picture and for one large enough to take a block of its own, so the two measure the same work.
TEST(PictureCodec, JpegYardstickDecodesTheDecodersPixels) {
    for (const auto& [w, h] : {std::pair<uint32_t, uint32_t>{33, 17}, {1024, 640}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const auto file = Encode(FileKind::Jpg, MakePicture(PixelFormat::X8R8G8B8, w, h, Pattern(w, h, false)));
        Picture decoded;
        ASSERT_TRUE(Decode(file, &decoded));
        UninitializedBytes plain;
        uint32_t plainWidth = 0, plainHeight = 0;
        ASSERT_TRUE(picturetest::DecodeJpegPlain(file.data(), file.size(), &plain, &plainWidth, &plainHeight));
        EXPECT_EQ(plainWidth, w);
        EXPECT_EQ(plainHeight, h);
        ASSERT_EQ(plain.size(), decoded.pixels.size());
        EXPECT_EQ(std::memcmp(plain.data(), decoded.pixels.data(), plain.size()), 0);
    }
}

TEST(PictureCodec, DdsKeepsMipLevelsAndCubeFaces) {
    Picture cube;
    ASSERT_TRUE(cube.Allocate(PixelFormat::A8R8G8B8, 8, 8, 4, 6));
    for (size_t i = 0; i < cube.pixels.size(); ++i)
        cube.pixels[i] = (uint8_t)(i * 31 + 7);
    const auto file = Encode(FileKind::Dds, cube);
    Picture decoded;
    ASSERT_TRUE(Decode(file, &decoded));
    EXPECT_TRUE(decoded.info.cube);
    EXPECT_EQ(decoded.faces, 6u);
    EXPECT_EQ(decoded.levels, 4u);
    EXPECT_EQ(decoded.info.levels, 4u);
    EXPECT_EQ(decoded.pixels, cube.pixels);
    EXPECT_EQ(decoded.LevelOffset(1, 0), (size_t)(8 * 8 + 4 * 4 + 2 * 2 + 1) * 4);

    // A cube map without all six faces is refused.
    auto partial = file;
    partial[4 + 108 + 1] &= ~0x80; // drop the -Z face bit (0x8000)
    std::string error;
    EXPECT_FALSE(Decode(partial, &decoded, &error));
    EXPECT_NE(error.find("six faces"), std::string::npos) << error;
}

// ---- Blocks and layouts ----

TEST(PictureCodec, Dxt1BlockDecodesItsFourColoursAndTransparentMode) {
    // c0 = red, c1 = blue in four-colour mode; indices 0,1,2,3 in the first row.
    const uint8_t opaque[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0x00, 0x00, 0x00};
    uint32_t argb[16];
    ASSERT_TRUE(ReadArgb(PixelFormat::DXT1, opaque, 8, 4, 4, argb));
    EXPECT_EQ(argb[0], 0xFFFF0000u);
    EXPECT_EQ(argb[1], 0xFF0000FFu);
    EXPECT_EQ(argb[2], 0xFFAA0055u);
    EXPECT_EQ(argb[3], 0xFF5500AAu);
    EXPECT_EQ(argb[4], 0xFFFF0000u); // index 0
    // c0 <= c1: three colours and transparent black for index 3.
    const uint8_t punch[8] = {0x1F, 0x00, 0x00, 0xF8, 0xE4, 0x00, 0x00, 0x00};
    ASSERT_TRUE(ReadArgb(PixelFormat::DXT1, punch, 8, 4, 4, argb));
    EXPECT_EQ(argb[2], 0xFF7F007Fu);
    EXPECT_EQ(argb[3], 0x00000000u);
}

TEST(PictureCodec, Dxt5AlphaUsesEightInterpolatedLevels) {
    uint8_t block[16] = {255, 0};
    // Texel 0: index 0 (255), texel 1: index 1 (0), texel 2: index 2 (6/7 of 255 = 218).
    const uint64_t bits = 0 | (1ull << 3) | (2ull << 6);
    for (int i = 0; i < 6; ++i)
        block[2 + i] = (uint8_t)(bits >> (8 * i));
    uint32_t argb[16];
    ASSERT_TRUE(ReadArgb(PixelFormat::DXT5, block, 16, 4, 4, argb));
    EXPECT_EQ(argb[0] >> 24, 255u);
    EXPECT_EQ(argb[1] >> 24, 0u);
    EXPECT_EQ(argb[2] >> 24, 218u);
}

TEST(PictureCodec, DxtCompressionKeepsFlatColoursExactly) {
    const std::vector<uint32_t> flat(16 * 8, 0xFF00FF00u);
    for (PixelFormat f : {PixelFormat::DXT1, PixelFormat::DXT3, PixelFormat::DXT5}) {
        const Picture p = MakePicture(f, 16, 8, flat);
        EXPECT_EQ(ToArgb(p), flat) << FindPixelFormat(f)->name;
    }
}

TEST(PictureCodec, LayoutsConvertEveryChannelWithinTheirPrecision) {
    const std::vector<uint32_t> colours = {0xFF000000u, 0xFFFFFFFFu, 0x80FF8040u, 0x00123456u, 0xC0A0B0C0u};
    struct Case {
        PixelFormat format;
        int tolerance;
    };
    for (const Case& c : {Case{PixelFormat::A8R8G8B8, 0}, Case{PixelFormat::A8B8G8R8, 0},
                          Case{PixelFormat::R5G6B5, 4}, Case{PixelFormat::A4R4G4B4, 8},
                          Case{PixelFormat::A1R5G5B5, 4}, Case{PixelFormat::A2B10G10R10, 0}}) {
        std::vector<uint8_t> texels(colours.size() * 4);
        ASSERT_TRUE(
            WriteArgb(c.format, colours.data(), (uint32_t)colours.size(), 1, texels.data(), texels.size()));
        std::vector<uint32_t> back(colours.size());
        ASSERT_TRUE(
            ReadArgb(c.format, texels.data(), texels.size(), (uint32_t)colours.size(), 1, back.data()));
        for (size_t i = 0; i < colours.size(); ++i) {
            uint32_t expected = colours[i];
            if (!FindPixelFormat(c.format)->alpha)
                expected |= 0xFF000000u;
            if (c.format == PixelFormat::A1R5G5B5)
                expected = (expected & 0x00FFFFFFu) | ((expected >> 24) >= 128 ? 0xFF000000u : 0);
            if (c.format == PixelFormat::A2B10G10R10) // two alpha bits, exact colour
                EXPECT_EQ(back[i] & 0x00FFFFFFu, expected & 0x00FFFFFFu) << FindPixelFormat(c.format)->name;
            else
                EXPECT_LE(MaxChannelDifference(back[i], expected), c.tolerance)
                    << FindPixelFormat(c.format)->name << " colour " << std::hex << colours[i];
        }
    }
    // Luminance layouts weigh the channels.
    uint8_t l8 = 0;
    const uint32_t green = 0xFF00FF00u;
    WriteArgb(PixelFormat::L8, &green, 1, 1, &l8, 1);
    EXPECT_EQ(l8, 149);
}

TEST(PictureCodec, LinearReductionAveragesAndPointSamplingPicks) {
    const std::vector<uint32_t> src = {0xFF000000u, 0xFF040404u, 0xFF080808u, 0xFF0C0C0Cu,
                                       0xFF101010u, 0xFF141414u, 0xFF181818u, 0xFF1C1C1Cu};
    std::vector<uint32_t> dst(2);
    ScaleArgb(src.data(), 4, 2, dst.data(), 2, 1, true);
    EXPECT_EQ(dst[0], 0xFF0A0A0Au); // (0+4+16+20)/4
    EXPECT_EQ(dst[1], 0xFF121212u);
    ScaleArgb(src.data(), 4, 2, dst.data(), 2, 1, false);
    EXPECT_EQ(dst[0], 0xFF000000u);
    EXPECT_EQ(dst[1], 0xFF080808u);
}

// ---- PNG variants made with libpng ----

std::vector<uint8_t> WritePng(int colorType, int bitDepth, uint32_t w, uint32_t h,
                              const std::vector<uint8_t>& rows, const std::vector<png_color>& palette = {},
                              const std::vector<uint8_t>& trns = {}) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), data, data + n);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, w, h, bitDepth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), (int)palette.size());
    if (!trns.empty())
        png_set_tRNS(png, info, trns.data(), (int)trns.size(), nullptr);
    png_write_info(png, info);
    const size_t stride = rows.size() / h;
    for (uint32_t y = 0; y < h; ++y)
        png_write_row(png, rows.data() + y * stride);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(PictureCodec, PngPaletteWithTransparencyExpandsToAlpha) {
    const std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    const std::vector<uint8_t> trns = {255, 128, 0};
    const auto file = WritePng(PNG_COLOR_TYPE_PALETTE, 8, 3, 1, {0, 1, 2}, palette, trns);
    Picture p;
    ASSERT_TRUE(Decode(file, &p));
    EXPECT_EQ(p.format, PixelFormat::A8R8G8B8);
    EXPECT_EQ(ToArgb(p), (std::vector<uint32_t>{0xFFFF0000u, 0x8000FF00u, 0x000000FFu}));
    PictureInfo info;
    std::string error;
    ASSERT_TRUE(ReadPictureInfo(file.data(), file.size(), &info, &error));
    EXPECT_EQ(info.format, PixelFormat::A8R8G8B8);
}

TEST(PictureCodec, PngGreyAndSixteenBitChannelsBecomeEightBitColour) {
    Picture p;
    ASSERT_TRUE(Decode(WritePng(PNG_COLOR_TYPE_GRAY, 8, 2, 1, {0x10, 0xF0}), &p));
    EXPECT_EQ(p.format, PixelFormat::X8R8G8B8);
    EXPECT_EQ(ToArgb(p), (std::vector<uint32_t>{0xFF101010u, 0xFFF0F0F0u}));

    // 16-bit big-endian samples: 0xFFFF, 0x0000, 0x8080 -> 255, 0, 128.
    ASSERT_TRUE(Decode(WritePng(PNG_COLOR_TYPE_RGB, 16, 1, 1, {0xFF, 0xFF, 0x00, 0x00, 0x80, 0x80}), &p));
    EXPECT_EQ(ToArgb(p), (std::vector<uint32_t>{0xFFFF0080u}));

    // Grey with alpha.
    ASSERT_TRUE(Decode(WritePng(PNG_COLOR_TYPE_GRAY_ALPHA, 8, 1, 1, {0x40, 0x20}), &p));
    EXPECT_EQ(p.format, PixelFormat::A8R8G8B8);
    EXPECT_EQ(ToArgb(p), (std::vector<uint32_t>{0x20404040u}));
}

TEST(PictureCodec, JpegGreyIsWidenedToColour) {
    std::vector<uint8_t> out;
    {
        jpeg_compress_struct cinfo;
        jpeg_error_mgr jerr;
        cinfo.err = jpeg_std_error(&jerr);
        jpeg_create_compress(&cinfo);
        unsigned char* buffer = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&cinfo, &buffer, &size);
        cinfo.image_width = 16;
        cinfo.image_height = 16;
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 100, TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        std::vector<uint8_t> row(16, 0x60);
        while (cinfo.next_scanline < 16) {
            JSAMPROW r = row.data();
            jpeg_write_scanlines(&cinfo, &r, 1);
        }
        jpeg_finish_compress(&cinfo);
        out.assign(buffer, buffer + size);
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
    Picture p;
    ASSERT_TRUE(Decode(out, &p));
    for (uint32_t v : ToArgb(p))
        ASSERT_LE(MaxChannelDifference(v, 0xFF606060u), 1);
}

// ---- Hand-made BMP variants ----

struct BmpBuilder {
    std::vector<uint8_t> bytes;
    void u16(uint32_t v) {
        bytes.push_back((uint8_t)v);
        bytes.push_back((uint8_t)(v >> 8));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back((uint8_t)(v >> (8 * i)));
    }
    // File header, a 40-byte info header, and what follows.
    static std::vector<uint8_t> Make(int32_t w, int32_t h, uint32_t bits, uint32_t compression,
                                     const std::vector<uint32_t>& palette, const std::vector<uint8_t>& extra,
                                     const std::vector<uint8_t>& pixels, uint32_t paletteCount = 0) {
        BmpBuilder b;
        const uint32_t offset = 14 + 40 + (uint32_t)extra.size() + 4 * (uint32_t)palette.size();
        b.bytes.push_back('B');
        b.bytes.push_back('M');
        b.u32(offset + (uint32_t)pixels.size());
        b.u32(0);
        b.u32(offset);
        b.u32(40);
        b.u32((uint32_t)w);
        b.u32((uint32_t)h);
        b.u16(1);
        b.u16(bits);
        b.u32(compression);
        b.u32((uint32_t)pixels.size());
        b.u32(0);
        b.u32(0);
        b.u32(paletteCount ? paletteCount : (uint32_t)palette.size());
        b.u32(0);
        b.bytes.insert(b.bytes.end(), extra.begin(), extra.end());
        for (uint32_t c : palette)
            b.u32(c);
        b.bytes.insert(b.bytes.end(), pixels.begin(), pixels.end());
        return b.bytes;
    }
};

const std::vector<uint32_t> kPalette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

TEST(PictureCodec, BmpPalettesOfOneFourAndEightBitsExpand) {
    Picture p;
    // 1-bit, 3x2 bottom-up: bottom row 1,0,1; top row 0,1,0 (rows padded to 4 bytes).
    ASSERT_TRUE(
        Decode(BmpBuilder::Make(3, 2, 1, 0, {0x000000, 0xFF0000}, {}, {0xA0, 0, 0, 0, 0x40, 0, 0, 0}), &p));
    EXPECT_EQ(ToArgb(p), (std::vector<uint32_t>{kBlack, kRed, kBlack, kRed, kBlack, kRed}));
    EXPECT_EQ(p.info.format, PixelFormat::P8);
    // 4-bit, top-down (negative height), 3x1.
    ASSERT_TRUE(Decode(BmpBuilder::Make(3, -1, 4, 0, kPalette, {}, {0x12, 0x30, 0, 0}), &p));
    EXPECT_EQ(ToArgb(p), (std::vector<uint32_t>{kRed, kGreen, kBlue}));
    // 8-bit with an index beyond the palette: black, no crash.
    ASSERT_TRUE(Decode(BmpBuilder::Make(2, 1, 8, 0, kPalette, {}, {3, 200, 0, 0}), &p));
    EXPECT_EQ(ToArgb(p), (std::vector<uint32_t>{kBlue, kBlack}));
}

TEST(PictureCodec, BmpSixteenBitsWithAndWithoutBitFields) {
    Picture p;
    // Plain 16-bit is X1R5G5B5: 0x7C00 red, 0x001F blue.
    ASSERT_TRUE(Decode(BmpBuilder::Make(2, 1, 16, 0, {}, {}, {0x00, 0x7C, 0x1F, 0x00}), &p));
    EXPECT_EQ(ToArgb(p), (std::vector<uint32_t>{kRed, kBlue}));
    EXPECT_EQ(p.info.format, PixelFormat::X1R5G5B5);
    // Bit fields 5-6-5: 0x07E0 green.
    const std::vector<uint8_t> masks = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
    ASSERT_TRUE(Decode(BmpBuilder::Make(2, 1, 16, 3, {}, masks, {0xE0, 0x07, 0x00, 0xF8}), &p));
    EXPECT_EQ(ToArgb(p), (std::vector<uint32_t>{kGreen, kRed}));
    EXPECT_EQ(p.info.format, PixelFormat::R5G6B5);
}

// 32-bit rows: the texel layout (blue, green, red, alpha bytes) with or without its alpha mask, and layouts
// that need every channel moved or widened. Two texels each, bottom-up.
TEST(PictureCodec, BmpThirtyTwoBitLayoutsReadEveryChannel) {
    auto masks = [](std::initializer_list<uint32_t> m) {
        std::vector<uint8_t> bytes;
        for (uint32_t v : m)
            for (int i = 0; i < 4; ++i)
                bytes.push_back((uint8_t)(v >> (8 * i)));
        return bytes;
    };
    struct Case {
        const char* name;
        uint32_t compression;
        std::vector<uint8_t> masks;
        std::vector<uint8_t> pixels;
        std::vector<uint32_t> argb;
    };
    const std::vector<Case> cases = {
        // Plain 32-bit: the unused byte (noise here) reads as opaque.
        {"plain", 0, {}, {0x10, 0x20, 0x30, 0x7F, 0xFF, 0x00, 0x80, 0x00}, {0xFF302010u, 0xFF8000FFu}},
        {"texel masks without alpha",
         3,
         masks({0x00FF0000, 0x0000FF00, 0x000000FF}),
         {0x10, 0x20, 0x30, 0x7F, 0xFF, 0x00, 0x80, 0x00},
         {0xFF302010u, 0xFF8000FFu}},
        {"texel masks with alpha",
         6,
         masks({0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}),
         {0x10, 0x20, 0x30, 0x7F, 0xFF, 0x00, 0x80, 0x00},
         {0x7F302010u, 0x008000FFu}},
        {"red, green, blue, alpha from the top byte down",
         6,
         masks({0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF}),
         {0x40, 0x30, 0x20, 0x10, 0x80, 0x00, 0x00, 0xFF},
         {0x40102030u, 0x80FF0000u}},
        {"ten bits per colour, two of alpha",
         6,
         masks({0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}),
         {0xFF, 0x03, 0x00, 0xC0, 0x00, 0x00, 0xF0, 0x7F},
         {0xFF0000FFu, 0x55FF0000u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        ASSERT_TRUE(Decode(BmpBuilder::Make(2, 1, 32, c.compression, {}, c.masks, c.pixels), &p));
        EXPECT_EQ(ToArgb(p), c.argb);
    }
}

TEST(PictureCodec, BmpRunLengthCodingOfEightAndFourBits) {
    Picture p;
    // RLE8 4x2: bottom row "run of 3 x index 1, 1 x index 2", end of line; top row delta (+1, 0), absolute 3
    // pixels 3,2,1 (padded), end of picture.
    const std::vector<uint8_t> rle8 = {3, 1, 1, 2, 0, 0, 0, 2, 1, 0, 0, 3, 3, 2, 1, 0, 0, 1};
    ASSERT_TRUE(Decode(BmpBuilder::Make(4, 2, 8, 1, kPalette, {}, rle8), &p));
    EXPECT_EQ(ToArgb(p), (std::vector<uint32_t>{kBlack, kBlue, kGreen, kRed, kRed, kRed, kRed, kGreen}));
    // RLE4 4x1: run of 4 alternating 1,2.
    ASSERT_TRUE(Decode(BmpBuilder::Make(4, 1, 4, 2, kPalette, {}, {4, 0x12, 0, 1}), &p));
    EXPECT_EQ(ToArgb(p), (std::vector<uint32_t>{kRed, kGreen, kRed, kGreen}));
    // Without an end marker the data is incomplete.
    EXPECT_FALSE(Decode(BmpBuilder::Make(4, 1, 4, 2, kPalette, {}, {4, 0x12}), &p));
}

// ---- Broken, truncated and lying files ----

TEST(PictureCodec, EveryTruncationOfEveryKindIsRefused) {
    const auto argb = Pattern(9, 5, true);
    const std::vector<std::pair<FileKind, PixelFormat>> cases = {
        {FileKind::Png, PixelFormat::A8R8G8B8}, {FileKind::Jpg, PixelFormat::X8R8G8B8},
        {FileKind::Bmp, PixelFormat::X8R8G8B8}, {FileKind::Bmp, PixelFormat::A8R8G8B8},
        {FileKind::Dds, PixelFormat::DXT5},     {FileKind::Dds, PixelFormat::R5G6B5}};
    for (const auto& [kind, format] : cases) {
        const auto file = Encode(kind, MakePicture(format, 9, 5, argb));
        Picture p;
        ASSERT_TRUE(Decode(file, &p));
        for (size_t length = 0; length < file.size(); ++length) {
            const std::vector<uint8_t> cut(file.begin(), file.begin() + (ptrdiff_t)length);
            std::string error;
            ASSERT_FALSE(Decode(cut, &p, &error)) << "kind " << (int)kind << " cut at " << length;
            EXPECT_FALSE(error.empty());
            EXPECT_TRUE(p.pixels.empty());
        }
    }
}

TEST(PictureCodec, HeadersOfTheFirstBytesAreEnoughForTheInfo) {
    const auto argb = Pattern(64, 40, false);
    for (FileKind kind : {FileKind::Png, FileKind::Jpg, FileKind::Bmp, FileKind::Dds}) {
        const auto file = Encode(kind, MakePicture(PixelFormat::X8R8G8B8, 64, 40, argb));
        const size_t part = std::min<size_t>(file.size() / 2, 2048);
        PictureInfo info;
        std::string error;
        ASSERT_TRUE(ReadPictureInfo(file.data(), part, &info, &error)) << (int)kind << ": " << error;
        EXPECT_EQ(info.width, 64u);
        EXPECT_EQ(info.height, 40u);
    }
}

TEST(PictureCodec, LyingSizesAndCountsAreRefused) {
    Picture p;
    std::string error;
    // A BMP claiming 16000 x 16000 with a few bytes of pixels.
    EXPECT_FALSE(Decode(BmpBuilder::Make(16000, 16000, 24, 0, {}, {}, {1, 2, 3, 4}), &p, &error));
    // Beyond the edge limit and with zero width.
    EXPECT_FALSE(Decode(BmpBuilder::Make(20000, 1, 24, 0, {}, {}, std::vector<uint8_t>(60000)), &p));
    EXPECT_FALSE(Decode(BmpBuilder::Make(0, 1, 24, 0, {}, {}, {0, 0, 0, 0}), &p));
    // A palette count beyond what 8 bits can index.
    EXPECT_FALSE(Decode(BmpBuilder::Make(1, 1, 8, 0, kPalette, {}, {0, 0, 0, 0}, 300), &p));
    // A pixel offset past the end.
    auto offset = BmpBuilder::Make(1, 1, 24, 0, {}, {}, {0, 0, 0, 0});
    offset[10] = 0xFF;
    offset[11] = 0xFF;
    EXPECT_FALSE(Decode(offset, &p));
    // RLE data claiming a huge picture.
    EXPECT_FALSE(Decode(BmpBuilder::Make(16000, 4000, 8, 1, kPalette, {}, {0, 1}), &p));

    // A PNG header claiming 16384 x 16384 in a tiny file.
    auto png = Encode(FileKind::Png, MakePicture(PixelFormat::X8R8G8B8, 2, 2, Pattern(2, 2, false)));
    png[16] = 0;
    png[17] = 0;
    png[18] = 0x40;
    png[19] = 0;
    png[20] = 0;
    png[21] = 0;
    png[22] = 0x40;
    png[23] = 0;
    EXPECT_FALSE(Decode(png, &p, &error));

    // A DDS with more mip levels than its size allows, and one with an unknown layout.
    Picture dds;
    ASSERT_TRUE(dds.Allocate(PixelFormat::A8R8G8B8, 4, 4, 3));
    auto file = Encode(FileKind::Dds, dds);
    ASSERT_TRUE(Decode(file, &p));
    file[4 + 24] = 9;
    EXPECT_FALSE(Decode(file, &p, &error));
    file[4 + 24] = 3;
    file[4 + 72 + 12] = 48; // 48 bits per pixel
    EXPECT_FALSE(Decode(file, &p, &error));

    // Unknown signatures.
    EXPECT_FALSE(Decode({'G', 'I', 'F', '8', '9', 'a', 0, 0}, &p, &error));
    EXPECT_FALSE(Decode({}, &p, &error));
}

// ---- Decoding into the caller's rows ----

// PNG and BMP files decode into rows the caller holds as they decode into a picture: the same layout, the
// same texels, rows placed by the caller's pitch with the bytes between them untouched.
TEST(PictureCodec, FilesDecodedIntoTheCallersRowsGiveThePicturesTexels) {
    const std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    const std::vector<uint8_t> masks = {0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    const std::vector<Case> cases = {
        {"opaque PNG", Encode(FileKind::Png, MakePicture(PixelFormat::X8R8G8B8, 7, 5, Pattern(7, 5, false)))},
        {"PNG with alpha",
         Encode(FileKind::Png, MakePicture(PixelFormat::A8R8G8B8, 7, 5, Pattern(7, 5, true)))},
        {"PNG palette with transparency",
         WritePng(PNG_COLOR_TYPE_PALETTE, 8, 3, 2, {0, 1, 2, 2, 1, 0}, palette, {255, 128})},
        {"16-bit grey PNG", WritePng(PNG_COLOR_TYPE_GRAY, 16, 2, 1, {0x12, 0x34, 0xAB, 0xCD})},
        {"24-bit BMP", Encode(FileKind::Bmp, MakePicture(PixelFormat::X8R8G8B8, 7, 5, Pattern(7, 5, false)))},
        {"32-bit BMP with alpha",
         Encode(FileKind::Bmp, MakePicture(PixelFormat::A8R8G8B8, 7, 5, Pattern(7, 5, true)))},
        {"top-down 32-bit BMP with an alpha mask",
         BmpBuilder::Make(2, -2, 32, 6, {}, masks, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16})},
        {"4-bit palette BMP", BmpBuilder::Make(3, -1, 4, 0, kPalette, {}, {0x12, 0x30, 0, 0})},
        {"16-bit BMP", BmpBuilder::Make(2, 1, 16, 0, {}, {}, {0x00, 0x7C, 0x1F, 0x00})},
        {"RLE8 BMP",
         BmpBuilder::Make(4, 2, 8, 1, kPalette, {}, {3, 1, 1, 2, 0, 0, 0, 2, 1, 0, 0, 3, 3, 2, 1, 0, 0, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture;
        ASSERT_TRUE(Decode(c.file, &picture));
        PictureInfo info;
        std::string error;
        ASSERT_TRUE(ReadPictureInfo(c.file.data(), c.file.size(), &info, &error)) << error;
        PixelFormat format = PixelFormat::Unknown;
        ASSERT_TRUE(DecodesIntoRows(c.file.data(), c.file.size(), info, &format));
        EXPECT_EQ(format, picture.format);
        const uint32_t w = picture.width, h = picture.height;
        const size_t pitch = (size_t)w * 4 + 12;
        std::vector<uint8_t> rows(pitch * h, 0xAB);
        bool refused = true;
        ASSERT_TRUE(DecodePictureInto(c.file.data(), c.file.size(), format, w, h,
                                      TexelRows{rows.data(), (ptrdiff_t)pitch}, &refused, &error))
            << error;
        EXPECT_FALSE(refused);
        for (uint32_t y = 0; y < h; ++y) {
            EXPECT_EQ(
                std::memcmp(rows.data() + y * pitch, picture.Level(0, 0) + (size_t)y * w * 4, (size_t)w * 4),
                0)
                << "row " << y;
            EXPECT_EQ(rows[y * pitch + (size_t)w * 4], 0xAB) << "row " << y;
            EXPECT_EQ(rows[y * pitch + pitch - 1], 0xAB) << "row " << y;
        }
    }
}

// A file is decoded into rows only when it is what the caller made room for; anything else writes nothing.
TEST(PictureCodec, DecodingIntoRowsTakesOnlyTheAnnouncedPicture) {
    const auto png = Encode(FileKind::Png, MakePicture(PixelFormat::X8R8G8B8, 4, 3, Pattern(4, 3, false)));
    std::vector<uint8_t> rows(4 * 4 * 4, 0xAB);
    const TexelRows into{rows.data(), 16};
    struct Case {
        const char* name;
        PixelFormat format;
        uint32_t w, h;
    };
    for (const Case& c :
         {Case{"other layout", PixelFormat::A8R8G8B8, 4, 3}, Case{"other width", PixelFormat::X8R8G8B8, 3, 3},
          Case{"other height", PixelFormat::X8R8G8B8, 4, 4}}) {
        SCOPED_TRACE(c.name);
        bool refused = false;
        std::string error;
        EXPECT_FALSE(DecodePictureInto(png.data(), png.size(), c.format, c.w, c.h, into, &refused, &error));
        EXPECT_TRUE(refused);
        EXPECT_EQ(rows, std::vector<uint8_t>(rows.size(), 0xAB));
    }
    // JPEG and DDS files decode only into pictures of their own.
    for (FileKind kind : {FileKind::Jpg, FileKind::Dds}) {
        const auto file = Encode(kind, MakePicture(PixelFormat::X8R8G8B8, 4, 3, Pattern(4, 3, false)));
        PictureInfo info;
        std::string error;
        ASSERT_TRUE(ReadPictureInfo(file.data(), file.size(), &info, &error));
        PixelFormat format;
        EXPECT_FALSE(DecodesIntoRows(file.data(), file.size(), info, &format)) << (int)kind;
        bool refused = false;
        EXPECT_FALSE(
            DecodePictureInto(file.data(), file.size(), PixelFormat::X8R8G8B8, 4, 3, into, &refused, &error));
        EXPECT_TRUE(refused);
    }
    EXPECT_EQ(rows, std::vector<uint8_t>(rows.size(), 0xAB));
}

// Headers that claim more pixels than their file holds are not taken for decoding into rows (no room is made
// for them), and a file broken in its pixels fails with a reason.
TEST(PictureCodec, DecodingIntoRowsRefusesLyingHeadersAndReportsBrokenFiles) {
    auto png = Encode(FileKind::Png, MakePicture(PixelFormat::X8R8G8B8, 2, 2, Pattern(2, 2, false)));
    for (int i : {16, 20}) { // 4096 x 4096
        png[i + 2] = 0x10;
        png[i + 3] = 0;
    }
    const auto bmp = BmpBuilder::Make(4000, 4000, 24, 0, {}, {}, {1, 2, 3, 4});
    const auto rle = BmpBuilder::Make(16000, 4000, 8, 1, kPalette, {}, {0, 1});
    for (const auto& file : {png, bmp, rle}) {
        PictureInfo info;
        std::string error;
        ASSERT_TRUE(ReadPictureInfo(file.data(), file.size(), &info, &error)) << error;
        PixelFormat format;
        EXPECT_FALSE(DecodesIntoRows(file.data(), file.size(), info, &format)) << info.width;
    }

    auto cut = Encode(FileKind::Png, MakePicture(PixelFormat::X8R8G8B8, 16, 16, Pattern(16, 16, false)));
    cut.resize(cut.size() / 2);
    std::vector<uint8_t> rows(16 * 16 * 4);
    bool refused = true;
    std::string error;
    EXPECT_FALSE(DecodePictureInto(cut.data(), cut.size(), PixelFormat::X8R8G8B8, 16, 16,
                                   TexelRows{rows.data(), 64}, &refused, &error));
    EXPECT_FALSE(refused);
    EXPECT_FALSE(error.empty());
}

// The image cache decodes PNG pictures straight into its BMP files: the same bytes as the writer gives for
// the decoded picture, row padding included, whatever the memory held before.
TEST(PictureCodec, PngDecodedAsBmpIsTheWritersFileOfItsPicture) {
    const std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    const std::vector<Case> cases = {
        {"opaque, rows padded",
         Encode(FileKind::Png, MakePicture(PixelFormat::X8R8G8B8, 7, 5, Pattern(7, 5, false)))},
        {"opaque, rows unpadded",
         Encode(FileKind::Png, MakePicture(PixelFormat::X8R8G8B8, 8, 3, Pattern(8, 3, false)))},
        {"with alpha", Encode(FileKind::Png, MakePicture(PixelFormat::A8R8G8B8, 7, 5, Pattern(7, 5, true)))},
        {"palette with transparency",
         WritePng(PNG_COLOR_TYPE_PALETTE, 8, 3, 2, {0, 1, 2, 2, 1, 0}, palette, {255, 128})},
        {"16-bit grey", WritePng(PNG_COLOR_TYPE_GRAY, 16, 2, 1, {0x12, 0x34, 0xAB, 0xCD})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture picture;
        ASSERT_TRUE(Decode(c.file, &picture));
        std::vector<uint8_t> expected(EncodedBmpSize(picture));
        ASSERT_TRUE(EncodeBmpInto(picture, expected.data(), expected.size()));
        std::vector<uint8_t> file;
        bool refused = true;
        std::string error;
        ASSERT_TRUE(DecodePngAsBmp(
            c.file.data(), c.file.size(),
            [&](size_t bytes) {
                file.assign(bytes, 0xAB);
                return file.data();
            },
            &refused, &error))
            << error;
        EXPECT_FALSE(refused);
        EXPECT_EQ(file, expected);
    }
}

// Other files are refused before any memory is asked for, as are PNG headers claiming more pixels than their
// file holds, and a file whose pixels are other than its header tells is refused too; a broken PNG file fails
// with a reason, and so does memory that is not given.
TEST(PictureCodec, PngDecodedAsBmpRefusesOtherFilesAndReportsBrokenOnes) {
    auto lying = Encode(FileKind::Png, MakePicture(PixelFormat::X8R8G8B8, 2, 2, Pattern(2, 2, false)));
    for (int i : {16, 20}) { // 4096 x 4096
        lying[i + 2] = 0x10;
        lying[i + 3] = 0;
    }
    const auto picture = MakePicture(PixelFormat::X8R8G8B8, 4, 3, Pattern(4, 3, false));
    int asked = 0;
    const auto count = [&asked](size_t) -> uint8_t* {
        ++asked;
        return nullptr;
    };
    for (const auto& file : {Encode(FileKind::Jpg, picture), Encode(FileKind::Bmp, picture), lying,
                             std::vector<uint8_t>{'n', 'o', 't'}}) {
        bool refused = false;
        std::string error;
        EXPECT_FALSE(DecodePngAsBmp(file.data(), file.size(), count, &refused, &error));
        EXPECT_TRUE(refused);
    }
    EXPECT_EQ(asked, 0);

    // A transparency chunk with a broken check sum: the header tells of alpha, the reader drops the chunk and
    // its pixels come out opaque. Refused, for the caller to decode the picture the usual way.
    auto dropped = Encode(FileKind::Png, picture);
    const uint8_t trns[18] = {0, 0, 0, 6, 't', 'R', 'N', 'S', 0, 1, 0, 2, 0, 3, 0xDE, 0xAD, 0xBE, 0xEF};
    dropped.insert(dropped.begin() + 33, trns, trns + sizeof trns);
    std::vector<uint8_t> given;
    bool refused = false;
    std::string error;
    EXPECT_FALSE(DecodePngAsBmp(
        dropped.data(), dropped.size(),
        [&given](size_t bytes) {
            given.resize(bytes);
            return given.data();
        },
        &refused, &error));
    EXPECT_TRUE(refused);
    Picture opaque;
    ASSERT_TRUE(Decode(dropped, &opaque));
    EXPECT_EQ(opaque.format, PixelFormat::X8R8G8B8);

    auto cut = Encode(FileKind::Png, MakePicture(PixelFormat::X8R8G8B8, 16, 16, Pattern(16, 16, false)));
    cut.resize(cut.size() / 2);
    std::vector<uint8_t> memory;
    for (bool given : {true, false}) {
        SCOPED_TRACE(given ? "broken file" : "no memory");
        const auto& file = given ? cut : Encode(FileKind::Png, picture);
        bool refused = true;
        std::string error;
        EXPECT_FALSE(DecodePngAsBmp(
            file.data(), file.size(),
            [&](size_t bytes) -> uint8_t* {
                memory.resize(bytes);
                return given ? memory.data() : nullptr;
            },
            &refused, &error));
        EXPECT_FALSE(refused);
        EXPECT_FALSE(error.empty());
    }
}

} // namespace

} // namespace picture_codec_test
