#include "tools/pak/PakWriter.h"

#include "qlib/PackArchiveFormat.h"
#include "tests/support/qlib/ArchiveFixtures.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace PakWriter_test {

using namespace quillon::pak;
using paktool::PakWriter;

namespace {

struct Parsed {
    PakHeader header;
    PakInfo info;
    std::string index;
    std::vector<IndexRecord> records;
};

Parsed parse(const std::string& bytes) {
    Parsed p;
    EXPECT_GE(bytes.size(), kHeaderSize + kInfoSize);
    read_header((const BYTE*)bytes.data(), p.header);
    read_info((const BYTE*)bytes.data() + kHeaderSize, p.info);
    const std::string packed = bytes.substr(packed_index_start(p.header, p.info), p.info.packed_index_size);
    p.index = testsupport::raw_inflate(packed, p.info.index_size);
    EXPECT_EQ(p.index.size(), p.info.index_size);
    EXPECT_TRUE(
        walk_index((const BYTE*)p.index.data(), p.index.size(), p.info.root_count, p.records, nullptr));
    return p;
}

std::string member(const std::string& bytes, const Parsed& p, const IndexRecord& r) {
    const size_t at = data_area_start(p.header, p.info) + r.entry.data_offset;
    return testsupport::raw_inflate(bytes.substr(at, r.entry.packed_size), r.entry.size);
}

std::string name(const Parsed& p, const IndexRecord& r) {
    return p.index.substr(r.name_offset, r.name_length);
}

} // namespace

TEST(PakWriter, WritesHeaderInfoIndexAndMembersInTheArchiveLayout) {
    PakWriter w;
    w.add_file("data\\a.dat", "alpha", paktool::filetime_from_unix(1000));
    w.add_file("bmp/x.png", "picture bytes");
    w.add_file("readme", "");
    const std::string bytes = w.build();
    const Parsed p = parse(bytes);
    EXPECT_TRUE(p.header.magic_ok());
    EXPECT_EQ(p.header.header_size, 16);
    EXPECT_EQ(p.header.version_low, 1);
    EXPECT_EQ(p.header.version_high, 0);
    EXPECT_EQ(p.info.index_offset, 24u);
    EXPECT_EQ(p.info.root_count, 3u);
    ASSERT_EQ(p.records.size(), 5u);
    const char* names[] = {"data", "a.dat", "bmp", "x.png", "readme"};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(name(p, p.records[i]), names[i]);
    EXPECT_TRUE(p.records[0].entry.is_folder());
    EXPECT_EQ(p.records[0].entry.size, 1u);
    EXPECT_EQ(member(bytes, p, p.records[1]), "alpha");
    EXPECT_EQ(member(bytes, p, p.records[3]), "picture bytes");
    EXPECT_EQ(p.records[4].entry.size, 0u);
    EXPECT_GT(p.records[4].entry.packed_size, 0u) << "an empty member is still a deflate stream";
    const ULONGLONG t = 1000 * 10000000ull + 116444736000000000ull;
    EXPECT_EQ(p.records[1].entry.write_time.dwLowDateTime, (DWORD)t);
    EXPECT_EQ(p.records[1].entry.write_time.dwHighDateTime, (DWORD)(t >> 32));
    EXPECT_EQ(bytes.size(), data_area_start(p.header, p.info) + p.records[0].entry.packed_size +
                                p.records[1].entry.packed_size + p.records[3].entry.packed_size +
                                p.records[4].entry.packed_size);
}

TEST(PakWriter, AddingAPathAgainReplacesTheFile) {
    PakWriter w;
    w.add_file("a", "one");
    w.add_file("A", "other case is another name");
    w.add_file("a", "two");
    const std::string bytes = w.build();
    const Parsed p = parse(bytes);
    ASSERT_EQ(p.records.size(), 2u);
    EXPECT_EQ(member(bytes, p, p.records[0]), "two");
}

TEST(PakWriter, AddDirectoryTakesTheTreeSortedWithTimes) {
    testsupport::TempDir dir;
    dir.write("src/b.txt", "bee");
    dir.write("src/a/deep/c.txt", "sea");
    std::filesystem::create_directories(dir.path() / "src/empty");
    PakWriter w;
    std::string error;
    ASSERT_TRUE(w.add_directory((dir.path() / "src").string(), &error)) << error;
    const std::string bytes = w.build();
    const Parsed p = parse(bytes);
    ASSERT_EQ(p.records.size(), 5u);
    EXPECT_EQ(name(p, p.records[0]), "a");
    EXPECT_EQ(name(p, p.records[1]), "deep");
    EXPECT_EQ(name(p, p.records[2]), "c.txt");
    EXPECT_EQ(member(bytes, p, p.records[2]), "sea");
    EXPECT_EQ(name(p, p.records[3]), "b.txt");
    EXPECT_EQ(name(p, p.records[4]), "empty");
    EXPECT_TRUE(p.records[4].entry.is_folder());
    EXPECT_EQ(p.records[4].entry.size, 0u);
    EXPECT_NE(p.records[3].entry.write_time.dwHighDateTime, 0u);

    EXPECT_FALSE(w.add_directory((dir.path() / "missing").string(), &error));
}

} // namespace PakWriter_test
