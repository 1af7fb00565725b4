#include "qlib/Zip.h"

#include "tests/support/ArchiveFixtures.h"

#include <gtest/gtest.h>

#include <string>

TEST(CZip, ResultNamesCoverEveryZlibResult) {
    const std::pair<int, const char*> cases[] = {
        {0, "Ok"},
        {1, "Stream end"},
        {2, "Need dict"},
        {-1, "Errno"},
        {-2, "Stream error"},
        {-3, "Data error"},
        {-4, "Mem error"},
        {-5, "Buf error"},
        {-6, "Version error"},
        {-7, "Unknown error"},
        {3, "Unknown ok"},
    };
    for (auto& [code, name] : cases)
        EXPECT_STREQ(_CZip::result_name(code), name) << code;
}

TEST(CZip, DeflateThenInflateGivesTheDataBack) {
    std::string data;
    for (int i = 0; i < 100000; ++i)
        data += (char)('a' + i % 7);
    _CZip z;
    ASSERT_EQ(z.begin_deflate(-1), Z_OK);
    EXPECT_EQ(z.mode(), _CZip::kDeflate);
    std::string packed(data.size() + 100, '\0');
    z.set_input(data.data(), data.size());
    z.set_output(packed.data(), packed.size());
    uint64_t made = 0;
    EXPECT_EQ(z.flush(Z_FINISH, &made), Z_STREAM_END);
    EXPECT_EQ(made, z.produced());
    EXPECT_EQ(z.last_flush(), Z_FINISH);
    packed.resize(made);
    EXPECT_EQ(testsupport::raw_inflate(packed, data.size()), data);

    ASSERT_EQ(z.begin_inflate(), Z_OK);
    EXPECT_EQ(z.produced(), 0u);
    std::string back(data.size(), '\0');
    z.set_input(packed.data(), packed.size());
    z.set_output(back.data(), back.size());
    EXPECT_EQ(z.flush(Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(back, data);
}

TEST(CZip, InflatingThroughTheWorkBufferCountsEveryPiece) {
    const std::string data(200000, 'x');
    const std::string packed = testsupport::raw_deflate(data);
    _CZip z(1000);
    ASSERT_EQ(z.work_size(), 1000u);
    ASSERT_EQ(z.begin_inflate(), Z_OK);
    z.set_input(packed.data(), packed.size());
    std::string back;
    int r = Z_OK;
    while (r == Z_OK) {
        z.use_work_output();
        uint64_t made = 0;
        r = z.flush(Z_NO_FLUSH, &made);
        back.append((const char*)z.work(), made);
    }
    EXPECT_EQ(r, Z_STREAM_END);
    EXPECT_EQ(back, data);
    EXPECT_EQ(z.produced(), data.size());
}

TEST(CZip, FlushWithoutABegunStreamIsAStreamError) {
    _CZip z(0);
    EXPECT_EQ(z.work(), nullptr);
    EXPECT_EQ(z.flush(Z_FINISH), Z_STREAM_ERROR);
}

TEST(ZfHeader, FieldsAreLittleEndian) {
    quillon::zf::Header h;
    h.raw_size = 0x01020304;
    h.packed_size = 0x0A0B0C0D;
    BYTE b[12];
    quillon::zf::write_header(h, b);
    EXPECT_EQ(std::string((const char*)b, 4), std::string("ZF\x01\x00", 4));
    EXPECT_EQ(b[4], 0x04);
    EXPECT_EQ(b[11], 0x0A);
    quillon::zf::Header r;
    quillon::zf::read_header(b, r);
    EXPECT_EQ(r.magic, 0x465A);
    EXPECT_EQ(r.version, 1);
    EXPECT_EQ(r.raw_size, h.raw_size);
    EXPECT_EQ(r.packed_size, h.packed_size);
}
