// Name resolution, existence tests and whole-file loading, on disk and in archives, in a temporary program
// folder.
#include "qlib/File.h"

#include "qlib/PackArchive.h"
#include "tests/support/qlib/ArchiveFixtures.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace File_test {

namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    std::u16string program;

    void SetUp() override {
        ClosePackArchives();
        setenv("VELMORRA_PROGRAM_DIR", dir.path().c_str(), 1);
        SetFileLanguageFolder(u"ja-JP");
        program = GamePathFromHostPath(dir.path().string()) + u"\\";
    }
    void TearDown() override {
        ClosePackArchives();
        unsetenv("VELMORRA_PROGRAM_DIR");
        SetFileLanguageFolder(u"en-US");
    }
    void archive(const testsupport::PakWriter& w) {
        dir.write("data.pak", w.build());
        ASSERT_TRUE(OpenPackArchive((program + u"data.pak").c_str()));
    }
    std::u16string marked(const std::u16string& rest) const { return program + kLocalizeMarker + rest; }
    static std::string load(LPCWSTR path, DWORD limit = 0, DWORD* size_out = nullptr) {
        DWORD size = 0;
        BYTE* block = LoadFile(path, &size, limit);
        if (size_out)
            *size_out = size;
        if (!block)
            return "<none>";
        std::string s((const char*)block, size);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(block[size + i], 0) << "four zero bytes follow the data";
        LocalFree(block);
        return s;
    }
};

TEST_F(FileTest, ProgramFolderEndsWithABackslash) {
    EXPECT_EQ(FilesProgramFolder(), program);
}

TEST_F(FileTest, OpeningForWritingCreatesMissingFolders) {
    _CFile f;
    const std::u16string path = program + u"a\\b\\c.txt";
    ASSERT_TRUE(f.open(path.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(f.error, 0u);
    EXPECT_TRUE(f.write_exact("abc", 3));
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.close()) << "nothing open";
    EXPECT_EQ(fs::file_size(dir.path() / "a/b/c.txt"), 3u);

    EXPECT_FALSE(f.open((program + u"x\\y.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
    EXPECT_EQ(f.error, (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(fs::exists(dir.path() / "x")) << "reading creates nothing";

    ASSERT_TRUE(f.open(path.c_str(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0));
    char buf[8];
    EXPECT_FALSE(f.read_exact(buf, 4)) << "a short read is a failure";
    EXPECT_EQ(f.error, (DWORD)ERROR_HANDLE_EOF);
    EXPECT_TRUE(f.seek(1));
    EXPECT_TRUE(f.read_exact(buf, 2));
    EXPECT_EQ(std::string(buf, 2), "bc");
}

TEST_F(FileTest, MarkerResolvesToLanguageThenPlainThenEnglishOnDisk) {
    struct Case {
        std::vector<std::string> files;
        std::string language;
        std::string expected; // relative to the program folder
        bool on_disk;
    } cases[] = {
        {{"ja-JP/bmp/t.png", "bmp/t.png", "en-US/bmp/t.png"}, "ja-JP", "ja-JP\\bmp\\t.png", true},
        {{"bmp/t.png", "en-US/bmp/t.png"}, "ja-JP", "bmp\\t.png", true},
        {{"en-US/bmp/t.png"}, "ja-JP", "en-US\\bmp\\t.png", true},
        {{}, "ja-JP", "bmp\\t.png", false},
        {{"ja-JP/bmp/t.png"}, "en-US", "bmp\\t.png", false},
        {{"en-US/bmp/t.png", "bmp/t.png"}, "en-US", "en-US\\bmp\\t.png", true},
    };
    for (const auto& c : cases) {
        fs::remove_all(dir.path() / "ja-JP");
        fs::remove_all(dir.path() / "en-US");
        fs::remove_all(dir.path() / "bmp");
        for (const auto& f : c.files)
            dir.write(f, "x");
        SetFileLanguageFolder(Utf8ToUtf16(c.language));
        ResolveInfo info;
        FileFindData found;
        int where = -1;
        info.find = &found;
        info.where = &where;
        const ResolvedFileName r = ResolveFileName(marked(u"bmp\\t.png").c_str(), &info);
        EXPECT_EQ(r.str(), program + Utf8ToUtf16(c.expected)) << c.expected;
        EXPECT_TRUE(info.had_marker);
        EXPECT_EQ(info.found_on_disk, c.on_disk) << c.expected;
        if (c.on_disk) {
            EXPECT_EQ(where, 0);
            EXPECT_EQ(found.size, 1u);
        }
    }
    ResolveInfo info;
    const std::u16string plain = program + u"bmp\\t.png";
    const ResolvedFileName r = ResolveFileName(plain.c_str(), &info);
    EXPECT_EQ(r.path(), plain.c_str()) << "a path without the marker is handed on as it is";
    EXPECT_FALSE(info.had_marker);
    EXPECT_EQ(ResolveFileName(std::u16string(u"owned")).str(), u"owned");
    EXPECT_EQ(ResolveFileName((LPCWSTR) nullptr).path(), nullptr);
}

TEST_F(FileTest, ExistenceLooksOnDiskFirstThenInTheArchives) {
    testsupport::PakWriter w;
    w.add_file("bmp\\x.png", "from archive");
    w.add_file("both.txt", "archive copy");
    w.add_file("folder\\inner.txt", "i");
    archive(w);
    dir.write("both.txt", "disk copy");
    dir.write("folder/other.txt", "o");

    int where = -1;
    EXPECT_TRUE(FileExists(u"both.txt", nullptr, &where));
    EXPECT_EQ(where, 0);
    EXPECT_TRUE(FileExists(u"bmp\\x.png", nullptr, &where));
    EXPECT_EQ(where, 1);
    EXPECT_TRUE(FileExists(marked(u"bmp\\x.png").c_str(), nullptr, &where));
    EXPECT_EQ(where, 1) << "no language folder on disk: the archive decides";
    EXPECT_FALSE(FileExists(u"none.txt"));
    EXPECT_TRUE(FileExistsA("BMP\\X.PNG"));

    // A folder on disk counts as missing without a record (then the archives are asked) and found with one.
    EXPECT_TRUE(LocateFile(u"folder", nullptr, &where, true));
    EXPECT_EQ(where, 1);
    dir.write("onlydisk/f.txt", "f");
    EXPECT_FALSE(LocateFile(u"onlydisk", nullptr, nullptr, true));
    FileFindData found;
    EXPECT_TRUE(LocateFile(u"onlydisk", &found, &where, true));
    EXPECT_EQ(where, 0);
    EXPECT_EQ(found.name, program + u"onlydisk");
    const FileFindDataA narrow = ToFileFindDataA(found);
    EXPECT_EQ(narrow.name, Utf16ToUtf8(program + u"onlydisk"));
    EXPECT_EQ(narrow.write_time.dwLowDateTime, found.write_time.dwLowDateTime);

    EXPECT_EQ(load(u"both.txt"), "disk copy");
    EXPECT_EQ(load(u"bmp\\x.png"), "from archive");
    EXPECT_EQ(load(u"data\\..\\bmp\\x.png"), "from archive")
        << "parent steps are resolved before the archive look-up";
    EXPECT_EQ(load((program + u"BMP\\X.PNG").c_str()), "from archive");
}

TEST_F(FileTest, LoadingHonoursTheLimitAndLogsMissingFiles) {
    dir.write("hundred.bin", std::string(100, 'h'));
    dir.write("empty.bin", "");
    DWORD size = 0;
    EXPECT_EQ(load(u"hundred.bin", 10, &size), std::string(10, 'h'));
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(load(u"hundred.bin", 1000, &size).size(), 100u);
    EXPECT_EQ(load(u"empty.bin", 0, &size), "");
    EXPECT_EQ(size, 0u);

    // Archive members too, large enough that their inflate runs its fast loop, whole and cut short.
    std::string varied;
    for (int i = 0; i < 3000; ++i)
        varied += char('a' + (i * 7 + i / 13) % 26);
    testsupport::PakWriter w;
    w.add_file("packed\\varied.bin", varied);
    w.add_file("packed\\small.bin", "abc");
    archive(w);
    EXPECT_EQ(load(u"packed\\varied.bin", 0, &size), varied);
    EXPECT_EQ(size, 3000u);
    EXPECT_EQ(load(u"packed\\varied.bin", 2999, &size), varied.substr(0, 2999));
    EXPECT_EQ(load(u"packed\\varied.bin", 10, &size), varied.substr(0, 10));
    EXPECT_EQ(load(u"packed\\small.bin", 0, &size), "abc");

    EXPECT_EQ(load(u"missing.bin", 0, &size), "<none>");
    EXPECT_EQ(size, 0u);
    EXPECT_TRUE(log.contains("File not found. \"missing.bin\"")) << log.text();
    EXPECT_EQ(LoadResolvedFile(ResolvedFileName(), nullptr), nullptr);
    EXPECT_TRUE(log.contains("File not found. \"(NULL)\"")) << log.text();

    auto [block, n] = quillon::read_resource_file(u"hundred.bin");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(n, 100u);
    LocalFree(block);
}

TEST_F(FileTest, LocalizePathFindsLanguageVariants) {
    dir.write("ja-JP/doc/a.txt", "1");
    dir.write("doc/ja-JP/b.txt", "1");
    dir.write("doc/c.txt", "1");
    dir.write("en-US/doc/d.txt", "1");
    WCHAR out[MAX_PATH];
    struct Case {
        std::u16string path;
        HRESULT result;
        std::u16string expected;
    } cases[] = {
        {u"doc\\a.txt", 0, program + u"ja-JP\\doc\\a.txt"},
        {u"doc\\b.txt", 0, program + u"doc\\ja-JP\\b.txt"},
        {u"doc\\c.txt", 0, u"doc\\c.txt"},
        {u"doc\\d.txt", 0, program + u"en-US\\doc\\d.txt"},
        {u"doc\\e.txt", 1, u"doc\\e.txt"},
        {u"ja-JP\\doc\\a.txt", 1, u"ja-JP\\doc\\a.txt"},
        {u"doc\\en-us\\x.txt", 1, u"doc\\en-us\\x.txt"},
        {program + u"doc\\a.txt", 0, program + u"ja-JP\\doc\\a.txt"},
        {u"\\elsewhere\\doc\\a.txt", 1, u"\\elsewhere\\doc\\a.txt"},
        {program + kLocalizeMarker + u"doc\\a.txt", 1, program + kLocalizeMarker + u"doc\\a.txt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocalizePath(out, MAX_PATH, c.path.c_str()), c.result) << Utf16ToUtf8(c.path);
        EXPECT_EQ(std::u16string(out), c.expected) << Utf16ToUtf8(c.path);
    }
    EXPECT_EQ(LocalizePath(nullptr, 10, u"a"), E_INVALIDARG);
    EXPECT_EQ(LocalizePath(out, 10, nullptr), E_INVALIDARG);
    EXPECT_EQ(LocalizePath(out, 0, u"a"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(LocalizePath(out, 5, u"doc\\a.txt"), STRSAFE_E_INSUFFICIENT_BUFFER);
}

} // namespace

} // namespace File_test
