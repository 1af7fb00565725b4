#include "qlib/Zip.h"

#include "tests/support/qlib/ArchiveFixtures.h"
#include "tests/support/qlib/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace Zip_test {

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

namespace {

std::string blob_of(BYTE* b, DWORD size) {
    std::string s((const char*)b, size);
    LocalFree(b);
    return s;
}

std::string unzip(const std::string& blob, bool* ok = nullptr) {
    DWORD size = 123;
    BYTE* out = ZipToByte(blob.data(), blob.size(), &size);
    if (ok)
        *ok = out != nullptr;
    if (!out) {
        EXPECT_EQ(size, 0u);
        return "<none>";
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[size + i], 0);
    return blob_of(out, size);
}

std::string noise(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 2463534242u;
    for (auto& c : s) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = (char)x;
    }
    return s;
}

} // namespace

TEST(ZfBlob, EmptyDataMakesAHeaderAndAnEmptyStream) {
    DWORD size = 0;
    BYTE* b = ByteToZip(-1, "", 0, &size);
    ASSERT_NE(b, nullptr);
    const std::string blob = blob_of(b, size);
    EXPECT_EQ(size, 12u + testsupport::raw_deflate("").size());
    EXPECT_EQ(blob.substr(0, 8), std::string("ZF\x01\x00\x00\x00\x00\x00", 8));
    EXPECT_EQ((unsigned char)blob[8], size - 12);
    EXPECT_EQ(unzip(blob), "");
}

TEST(ZfBlob, DataRoundTripsAtEveryLevel) {
    const std::string cases[] = {"a", std::string(100000, 'z'), noise(1 << 20), noise(100)};
    for (const auto& data : cases)
        for (int level : {-1, 0, 1, 9}) {
            DWORD size = 0;
            BYTE* b = ByteToZip(level, data.data(), (DWORD)data.size(), &size);
            ASSERT_NE(b, nullptr) << data.size() << " " << level;
            EXPECT_EQ(unzip(blob_of(b, size)), data) << data.size() << " " << level;
        }
}

TEST(ZfBlob, FixtureBlobsDecode) {
    EXPECT_EQ(unzip(testsupport::make_zf_blob("fixture text")), "fixture text");
}

TEST(ZfBlob, DamagedBlobsAreRefusedWithALogLine) {
    testsupport::LogCapture log;
    const std::string data = "some data that packs into a short stream, some data, some data";
    const std::string good = testsupport::make_zf_blob(data);
    const std::string packed = testsupport::raw_deflate(data);
    struct Case {
        const char* what;
        std::string blob;
        const char* logged;
    } cases[] = {
        {"short header", good.substr(0, 11), "ZipToByte"},
        {"other magic", testsupport::make_zf_blob(data, {.magic = 0x4B50}), "not a ZF blob"},
        {"version 2", testsupport::make_zf_blob(data, {.version = 2}), "not a ZF blob"},
        {"packed size past the blob",
         testsupport::make_zf_blob(data, {.packed_size = (long long)packed.size() + 1}), "out of range"},
        {"raw size over the cap", testsupport::make_zf_blob(data, {.raw_size = 256ll * 1024 * 1024 + 1}),
         "out of range"},
        {"raw size larger than the data",
         testsupport::make_zf_blob(data, {.raw_size = (long long)data.size() + 1}), "does not unpack"},
        {"raw size smaller than the data",
         testsupport::make_zf_blob(data, {.raw_size = (long long)data.size() - 1}), "does not unpack"},
        {"packed data cut short",
         testsupport::make_zf_blob(data, {.packed_size = (long long)packed.size() - 3})
             .substr(0, 12 + packed.size() - 3),
         "Buf error(-5)"},
    };
    for (const auto& c : cases) {
        log.clear();
        bool ok = true;
        EXPECT_EQ(unzip(c.blob, &ok), "<none>") << c.what;
        EXPECT_FALSE(ok) << c.what;
        EXPECT_TRUE(log.contains(c.logged)) << c.what << ": " << log.text();
    }
    DWORD size = 1;
    EXPECT_EQ(ZipToByte(nullptr, 100, &size), nullptr);
}

} // namespace Zip_test
