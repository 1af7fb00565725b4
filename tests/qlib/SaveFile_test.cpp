// Safe saving: the target changes only by the final move, whatever fails on the way.
#include "qlib/SaveFile.h"

#include "qlib/Zip.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace SaveFile_test {

namespace {

namespace fs = std::filesystem;

class SaveFileTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    testsupport::LogCapture log;

    std::u16string at(const std::string& rel) const {
        return GamePathFromHostPath((dir.path() / rel).string());
    }
    std::string content(const std::string& rel) const {
        std::ifstream in(dir.path() / rel, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    int temp_files() const {
        int n = 0;
        for (auto& e : fs::recursive_directory_iterator(dir.path()))
            if (e.path().filename().string().rfind("ZQV", 0) == 0)
                ++n;
        return n;
    }
    void TearDown() override { win32::SetFileOperationHook(nullptr); }
};

TEST_F(SaveFileTest, SavingReplacesTheTargetAndLeavesNoTemporaryFile) {
    dir.write("save/slot.dat", "old content");
    for (BYTE flush : {0, 1}) {
        const std::string data = flush ? "flushed content" : "new content";
        EXPECT_EQ(SaveFile(at("save/slot.dat").c_str(), data.data(), (DWORD)data.size(), flush), 1);
        EXPECT_EQ(content("save/slot.dat"), data);
        EXPECT_EQ(temp_files(), 0);
    }
}

TEST_F(SaveFileTest, AMissingFolderIsCreatedAndTheFileWritten) {
    EXPECT_EQ(SaveFile(at("new/deeper/file.txt").c_str(), "abc", 3, 1), 1);
    EXPECT_EQ(content("new/deeper/file.txt"), "abc");
    EXPECT_EQ(temp_files(), 0);
}

TEST_F(SaveFileTest, ANullBlockMakesAnEmptyFile) {
    dir.write("log.txt", "previous log");
    EXPECT_EQ(SaveFile(at("log.txt").c_str(), nullptr, 100, 1), 1);
    EXPECT_TRUE(fs::exists(dir.path() / "log.txt"));
    EXPECT_EQ(fs::file_size(dir.path() / "log.txt"), 0u);
}

class FailOn : public win32::FileOperationHook {
  public:
    win32::FileOp op;
    DWORD error;
    DWORD limit;
    FailOn(win32::FileOp o, DWORD e, DWORD l = 0xFFFFFFFFu) : op(o), error(e), limit(l) {}
    DWORD before(win32::FileOp o, LPCWSTR) override { return o == op ? error : 0; }
    DWORD write_limit(DWORD asked) override { return std::min(asked, limit); }
};

// Every way a save can fail leaves the previous file byte for byte and no temporary file behind.
TEST_F(SaveFileTest, FailuresLeaveThePreviousFileUntouched) {
    const std::string previous = std::string("previous\0bytes", 14);
    struct Case {
        const char* what;
        win32::FileOp op;
        DWORD error;
        DWORD write_limit;
        FileWriter writer;
        const char* logged;
    } cases[] = {
        {"writer fails", win32::FileOp::ReadFile, 0, 0xFFFFFFFFu, [](_CFile&) { return 0; },
         "SaveFile:writer: error. --"},
        {"writer throws", win32::FileOp::ReadFile, 0, 0xFFFFFFFFu,
         [](_CFile&) -> int { throw std::runtime_error("boom"); }, "SaveFile:writer: error. --"},
        {"no writer", win32::FileOp::ReadFile, 0, 0xFFFFFFFFu, FileWriter(), "SaveFile:writer: error. --"},
        {"folder not writable", win32::FileOp::GetTempFileName, ERROR_ACCESS_DENIED, 0xFFFFFFFFu,
         StandardWriter{"new", 3}, "SaveFile:GetTempFileName: error. 5"},
        {"temporary file cannot be opened", win32::FileOp::CreateFile, ERROR_SHARING_VIOLATION, 0xFFFFFFFFu,
         StandardWriter{"new", 3}, "SaveFile:_CFile::open: error. 32"},
        {"write fails", win32::FileOp::WriteFile, ERROR_DISK_FULL, 0xFFFFFFFFu, StandardWriter{"new", 3},
         "StandardWriter:_CFile::write: error. 112"},
        {"write is short", win32::FileOp::ReadFile, 0, 1, StandardWriter{"new", 3},
         "StandardWriter:_CFile::write: error. 29"},
        {"flush fails", win32::FileOp::FlushFileBuffers, ERROR_WRITE_FAULT, 0xFFFFFFFFu,
         StandardWriter{"new", 3}, "SaveFile:_CFile::close: error. 29"},
        {"move is refused", win32::FileOp::MoveFile, ERROR_USER_MAPPED_FILE, 0xFFFFFFFFu,
         StandardWriter{"new", 3}, "SaveFile:MoveFileEx: error. 1224"},
    };
    for (const auto& c : cases) {
        dir.write("target.dat", previous);
        log.clear();
        FailOn hook(c.op, c.error, c.write_limit);
        win32::SetFileOperationHook(&hook);
        EXPECT_EQ(SaveFile(at("target.dat").c_str(), c.writer, 1), 0) << c.what;
        win32::SetFileOperationHook(nullptr);
        EXPECT_EQ(content("target.dat"), previous) << c.what;
        EXPECT_EQ(temp_files(), 0) << c.what;
        EXPECT_TRUE(log.contains(c.logged)) << c.what << ": " << log.text();
    }
    EXPECT_TRUE(log.contains(" + \"")) << "the temporary file's path follows";
}

TEST_F(SaveFileTest, AReadOnlyFolderLeavesTheTargetAlone) {
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not hold for root; the hook case covers the path";
    dir.write("ro/target.dat", "previous");
    chmod((dir.path() / "ro").c_str(), 0555);
    EXPECT_EQ(SaveFile(at("ro/target.dat").c_str(), "new", 3, 0), 0);
    chmod((dir.path() / "ro").c_str(), 0755);
    EXPECT_EQ(content("ro/target.dat"), "previous");
    EXPECT_EQ(temp_files(), 0);
}

TEST_F(SaveFileTest, AReadOnlyTargetIsNotReplaced) {
    dir.write("target.dat", "previous");
    ASSERT_TRUE(SetFileAttributesW(at("target.dat").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(SaveFile(at("target.dat").c_str(), "new", 3, 0), 0);
    EXPECT_TRUE(log.contains("SaveFile:MoveFileEx: error. 5")) << log.text();
    SetFileAttributesW(at("target.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(content("target.dat"), "previous");
    EXPECT_EQ(temp_files(), 0);
}

TEST_F(SaveFileTest, WritersMayWriteManyTimes) {
    FileWriter writer = [](_CFile& f) {
        for (int i = 0; i < 3; ++i) {
            DWORD n = 0;
            if (!WriteFile(f.handle, "ab", 2, &n, nullptr))
                return 0;
        }
        return 1;
    };
    EXPECT_EQ(SaveFile(at("multi.txt").c_str(), writer, 0), 1);
    EXPECT_EQ(content("multi.txt"), "ababab");
}

TEST_F(SaveFileTest, SavingInPlaceTruncatesAndKeepsWhatTheWriterWrote) {
    dir.write("inplace.txt", "long previous content");
    EXPECT_EQ(SaveFileNoTmp(at("inplace.txt").c_str(), StandardWriter{"short", 5}, 0), 1);
    EXPECT_EQ(content("inplace.txt"), "short");
    EXPECT_EQ(SaveFileNoTmp(
                  at("inplace.txt").c_str(),
                  [](_CFile& f) {
                      DWORD n;
                      WriteFile(f.handle, "par", 3, &n, nullptr);
                      return 0;
                  },
                  0),
              0);
    EXPECT_EQ(content("inplace.txt"), "par");
    EXPECT_TRUE(log.contains("SaveFileNoTmp:writer: error. --"));
    EXPECT_EQ(SaveFileNoTmp(at("made/here.txt").c_str(), StandardWriter{"x", 1}, 1), 1);
    EXPECT_EQ(content("made/here.txt"), "x");
}

TEST_F(SaveFileTest, ZippedFilesAreZfBlobs) {
    EXPECT_EQ(SaveZippedFile(at("empty.zf").c_str(), "", 0, 1), 1);
    const std::string empty = content("empty.zf");
    EXPECT_EQ(empty.size(), 14u) << "12-byte header and the 2-byte empty stream";
    EXPECT_EQ(empty.substr(0, 12), std::string("ZF\x01\x00\x00\x00\x00\x00\x02\x00\x00\x00", 12));

    const std::string data(5000, 'q');
    EXPECT_EQ(SaveZippedFile(at("data.zf").c_str(), data.data(), (DWORD)data.size(), 0), 1);
    const std::string blob = content("data.zf");
    DWORD size = 0;
    BYTE* back = ZipToByte(blob.data(), blob.size(), &size);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string((const char*)back, size), data);
    LocalFree(back);
}

} // namespace

namespace {

// A folder listing in memory: names taken so far, and the system's 16-bit search over them.
struct FakeFolder {
    std::set<std::u16string> taken;
    int new_calls = 0;
    DWORD new_failure = ERROR_SUCCESS;

    static std::u16string name(const std::u16string& folder, UINT n) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", n);
        std::u16string out = folder + u"\\ZQV";
        for (const char* p = hex; *p; ++p)
            out += (char16_t)*p;
        return out + u".TMP";
    }
    SaveTempFileOps ops() {
        SaveTempFileOps o;
        o.make_numbered = [this](LPCWSTR folder, LPCWSTR, LPWSTR out) -> UINT {
            for (UINT n = 1; n <= 0xFFFF; ++n) {
                const std::u16string path = name(folder, n);
                if (taken.insert(path).second) {
                    std::copy(path.begin(), path.end(), out);
                    out[path.size()] = 0;
                    return n;
                }
            }
            SetLastError(ERROR_FILE_EXISTS);
            return 0;
        };
        o.make_new = [this](LPCWSTR path) -> DWORD {
            ++new_calls;
            if (new_failure != ERROR_SUCCESS)
                return new_failure;
            return taken.insert(path).second ? (DWORD)ERROR_SUCCESS : (DWORD)ERROR_FILE_EXISTS;
        };
        return o;
    }
};

} // namespace

// Interrupted saves leave their temporary files; once every 16-bit name is taken, saves still find names.
TEST(SaveTempFileTest, NamesGoOnPastTheSixteenBitNumbersAndFailOnlyWhenTheFolderTakesNoFile) {
    const std::u16string folder = u"\\saves";
    FakeFolder fake;
    for (UINT n = 1; n <= 0xFFFF; ++n)
        fake.taken.insert(FakeFolder::name(folder, n));
    // 70,000 stale names: all of the 16-bit ones and some wider ones too.
    for (UINT n = 0x10000; fake.taken.size() < 70000; ++n)
        fake.taken.insert(FakeFolder::name(folder, n));
    const SaveTempFileOps ops = fake.ops();
    WCHAR out[MAX_PATH];
    for (int save = 0; save < 10; ++save) {
        const size_t before = fake.taken.size();
        ASSERT_NE(MakeSaveTempFile(folder.c_str(), out, &ops), 0u) << save;
        EXPECT_EQ(fake.taken.size(), before + 1) << "a name no other file had";
        const std::u16string name = out;
        EXPECT_EQ(name.rfind(u"\\saves\\ZQV", 0), 0u);
        EXPECT_TRUE(MatchFileWildcard(u"ZQV*.TMP", name.substr(7))) << "removable as a left-over later";
    }

    fake.new_failure = ERROR_DISK_FULL;
    fake.new_calls = 0;
    EXPECT_EQ(MakeSaveTempFile(folder.c_str(), out, &ops), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL);
    EXPECT_EQ(fake.new_calls, 1) << "a folder that takes no file ends the search at once";

    // A folder where every name is taken ends the search too, after a bounded number of tries.
    FakeFolder full;
    SaveTempFileOps full_ops = full.ops();
    full_ops.make_new = [&](LPCWSTR) -> DWORD {
        ++full.new_calls;
        return ERROR_FILE_EXISTS;
    };
    for (UINT n = 1; n <= 0xFFFF; ++n)
        full.taken.insert(FakeFolder::name(folder, n));
    EXPECT_EQ(MakeSaveTempFile(folder.c_str(), out, &full_ops), 0u);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
    EXPECT_GT(full.new_calls, 1000);
}

TEST_F(SaveFileTest, SavesWorkWhileEverySixteenBitTemporaryNameIsTaken) {
    // The real folder stands behind the fake listing: the fake says which names are taken, the file is made
    // on disk so the save can go on.
    FakeFolder fake;
    const std::u16string folder = at("save");
    for (UINT n = 1; n <= 0xFFFF; ++n)
        fake.taken.insert(FakeFolder::name(folder, n));
    SaveTempFileOps ops = fake.ops();
    ops.make_new = [&](LPCWSTR path) -> DWORD {
        if (!fake.taken.insert(path).second)
            return ERROR_FILE_EXISTS;
        HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return GetLastError();
        CloseHandle(h);
        return ERROR_SUCCESS;
    };
    dir.write("save/slot.dat", "old");
    SetSaveTempFileOpsForTesting(&ops);
    const int saved = SaveFile(at("save/slot.dat").c_str(), "new", 3, 1);
    SetSaveTempFileOpsForTesting(nullptr);
    EXPECT_EQ(saved, 1) << log.text();
    EXPECT_EQ(content("save/slot.dat"), "new");
    EXPECT_EQ(temp_files(), 0);
}

TEST_F(SaveFileTest, LeftOverTemporaryFilesAreRemovedDownToTheGivenDepth) {
    for (const char* name :
         {"ZQV1.TMP", "zqv2a.tmp", "save/ZQV10000.TMP", "save/deep/ZQVFF.TMP", "save/deep/deeper/ZQV3.TMP"})
        dir.write(name, "interrupted");
    for (const char* name : {"slot.dat", "save/ZQV.dat", "save/ZQV4.TMP.keep", "ZQ1.TMP", "save/other.TMP"})
        dir.write(name, "kept");
    EXPECT_EQ(RemoveLeftOverSaveFiles(at("").c_str(), 2), 4);
    EXPECT_TRUE(fs::exists(dir.path() / "save/deep/deeper/ZQV3.TMP")) << "below the depth asked for";
    EXPECT_EQ(temp_files(), 3) << "ZQV.dat, ZQV4.TMP.keep and the deep one";
    for (const char* name : {"slot.dat", "save/ZQV.dat", "save/ZQV4.TMP.keep", "ZQ1.TMP", "save/other.TMP"})
        EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
    EXPECT_EQ(RemoveLeftOverSaveFiles(at("missing").c_str(), 2), 0);
}

} // namespace SaveFile_test
