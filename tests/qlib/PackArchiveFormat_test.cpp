#include "qlib/PackArchiveFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace PackArchiveFormat_test {

using namespace quillon::pak;

namespace {

std::string record(const PakEntry& e, const std::string& name) {
    BYTE b[kEntrySize];
    write_entry(e, b);
    return std::string((const char*)b, kEntrySize) + name + '\0';
}

PakEntry file_entry(ULONGLONG size) {
    PakEntry e;
    e.size = size;
    e.attributes = 0x20;
    return e;
}

PakEntry folder_entry(ULONGLONG count) {
    PakEntry e;
    e.size = count;
    e.attributes = kFolderAttribute;
    return e;
}

bool walk(const std::string& index, DWORD roots, std::vector<IndexRecord>& out) {
    std::string error;
    return walk_index((const BYTE*)index.data(), index.size(), roots, out, &error);
}

} // namespace

TEST(PackArchiveFormat, EntryFieldsRoundTripLittleEndian) {
    PakEntry e;
    e.data_offset = 0x0102030405060708ull;
    e.size = 0x1112131415161718ull;
    e.packed_size = 0x2122232425262728ull;
    e.attributes = 0x31323334;
    e.creation_time = {0x41424344, 0x45464748};
    e.access_time = {0x51525354, 0x55565758};
    e.write_time = {0x61626364, 0x65666768};
    BYTE b[kEntrySize];
    write_entry(e, b);
    EXPECT_EQ(b[0], 0x08);
    EXPECT_EQ(b[7], 0x01);
    EXPECT_EQ(b[24], 0x34);
    EXPECT_EQ(b[28], 0x44);
    EXPECT_EQ(b[51], 0x65);
    PakEntry r;
    read_entry(b, r);
    EXPECT_EQ(r.data_offset, e.data_offset);
    EXPECT_EQ(r.size, e.size);
    EXPECT_EQ(r.packed_size, e.packed_size);
    EXPECT_EQ(r.attributes, e.attributes);
    EXPECT_EQ(r.creation_time.dwHighDateTime, e.creation_time.dwHighDateTime);
    EXPECT_EQ(r.access_time.dwLowDateTime, e.access_time.dwLowDateTime);
    EXPECT_EQ(r.write_time.dwHighDateTime, e.write_time.dwHighDateTime);
}

TEST(PackArchiveFormat, HeaderAndInfoRoundTrip) {
    PakHeader h;
    h.version_low = 3;
    h.version_high = 0;
    BYTE b[kHeaderSize];
    write_header(h, b);
    EXPECT_EQ(std::string((const char*)b, 4), std::string("PAK\0", 4));
    EXPECT_EQ(b[4], 16);
    PakHeader r;
    read_header(b, r);
    EXPECT_TRUE(r.magic_ok());
    EXPECT_TRUE(r.utf8_names());
    EXPECT_EQ(r.version_low, 3);

    PakInfo i;
    i.root_count = 7;
    i.index_size = 1000;
    i.packed_index_size = 300;
    BYTE ib[kInfoSize];
    write_info(i, ib);
    PakInfo ri;
    read_info(ib, ri);
    EXPECT_EQ(ri.index_offset, 24u);
    EXPECT_EQ(ri.root_count, 7u);
    EXPECT_EQ(ri.index_size, 1000u);
    EXPECT_EQ(ri.packed_index_size, 300u);
    EXPECT_EQ(data_area_start(r, ri), 16u + 24u + 300u);
}

TEST(PackArchiveFormat, WalkVisitsFoldersDepthFirst) {
    std::string idx = record(folder_entry(2), "bmp") + record(file_entry(5), "a.png") +
                      record(folder_entry(1), "sub") + record(file_entry(1), "b.png") +
                      record(file_entry(9), "readme");
    std::vector<IndexRecord> out;
    ASSERT_TRUE(walk(idx, 2, out));
    ASSERT_EQ(out.size(), 5u);
    const int depths[] = {0, 1, 1, 2, 0};
    const size_t lengths[] = {3, 5, 3, 5, 6};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(out[i].depth, depths[i]) << i;
        EXPECT_EQ(out[i].name_length, lengths[i]) << i;
    }
    EXPECT_EQ(out[0].child_count, 2u);
    EXPECT_EQ(idx.substr(out[4].name_offset, 6), "readme");
}

TEST(PackArchiveFormat, WalkRefusesIndexesThatRunOut) {
    const std::string good = record(folder_entry(1), "dir") + record(file_entry(5), "a");
    std::vector<IndexRecord> out;
    ASSERT_TRUE(walk(good, 1, out));
    // Every cut inside the records fails: the last name's terminator is the last byte.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_FALSE(walk(good.substr(0, cut), 1, out)) << cut;
    EXPECT_FALSE(walk(good, 2, out)) << "more roots than records";
    EXPECT_FALSE(walk(record(folder_entry(2), "dir") + record(file_entry(5), "a"), 1, out))
        << "folder count exceeds its records";
    EXPECT_FALSE(walk(record(folder_entry(0xFFFFFFFFull), "dir"), 1, out));
    EXPECT_FALSE(walk(good, 0xFFFFFFFFu, out));
    EXPECT_TRUE(out.empty());
    // A 64-bit count is not cut to its low word (here 1, which would fit).
    EXPECT_FALSE(walk(record(folder_entry(0x100000001ull), "dir") + record(file_entry(5), "a"), 1, out));
    // Records after the last one the root count reaches mean a wrong count: nothing may hide there.
    EXPECT_FALSE(walk(good + record(file_entry(1), "hidden"), 1, out));
    EXPECT_TRUE(walk(good + record(file_entry(1), "hidden"), 2, out));
}

TEST(PackArchiveFormat, MemberSizesMustBeWhatThePackedDataCanHold) {
    struct {
        ULONGLONG size, packed;
        bool plausible;
    } cases[] = {
        {0, 2, true},
        {1032, 1, true},
        {1033, 1, false},
        {103200, 100, true},
        {103201, 100, false},
        {0xFFFFFFFFull, 0xFFFFFFFFull, true},
        {0x100000000ull, 0xFFFFFFFFull, false},
        {5, 0x100000005ull, false},
        {1, 0, false},
    };
    for (const auto& c : cases) {
        PakEntry e = file_entry(c.size);
        e.packed_size = c.packed;
        EXPECT_EQ(member_sizes_plausible(e), c.plausible) << c.size << " from " << c.packed;
    }
}

TEST(PackArchiveFormat, EmptyIndexWithNoRootsIsValid) {
    std::vector<IndexRecord> out;
    EXPECT_TRUE(walk("", 0, out));
    EXPECT_TRUE(out.empty());
}

TEST(PackArchiveFormat, MemberBoundsAreCheckedAgainstTheFileSize) {
    PakHeader h;
    PakInfo i;
    i.packed_index_size = 10; // data area starts at 50
    PakEntry e;
    e.data_offset = 5;
    e.packed_size = 20;
    EXPECT_TRUE(member_in_bounds(h, i, e, 75));
    EXPECT_FALSE(member_in_bounds(h, i, e, 74));
    e.data_offset = ~0ull;
    EXPECT_FALSE(member_in_bounds(h, i, e, 1000));
    e.data_offset = 0;
    e.packed_size = 0;
    EXPECT_FALSE(member_in_bounds(h, i, e, 40)) << "data area beyond the file";
}

} // namespace PackArchiveFormat_test
