// Files and folders through the Windows-shaped calls, on a temporary folder.
#include "platform/win32/files.h"

#include "platform/win32/paths.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/wstring.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace files_test {

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
  protected:
    testsupport::TempDir dir;
    // A game path below the temporary folder: backslashes between the components.
    std::u16string path(const std::string& rel) const {
        std::u16string p = Utf8ToUtf16(dir.path().string());
        for (char c : rel)
            p += c == '/' ? u'\\' : (char16_t)c;
        return rel.empty() ? p : p;
    }
    std::u16string at(const std::string& rel) const { return path("/" + rel); }
    std::string host(const std::string& rel) const { return (dir.path() / rel).string(); }
    std::string content(const std::string& rel) const {
        std::ifstream in(host(rel), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    void TearDown() override { EXPECT_EQ(win32::OpenFileHandleCount(), 0u) << "a handle was left open"; }
};

void close_handle(HANDLE h) {
    ASSERT_TRUE(CloseHandle(h));
}

HANDLE open_file(const std::u16string& p, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
    return CreateFileW(p.c_str(), access, share, nullptr, disposition, flags | FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

TEST_F(FilesTest, DispositionsCreateOpenAndTruncateAsOnWindows) {
    dir.write("old.txt", "previous");
    struct Case {
        const char* name;
        DWORD disposition;
        bool ok;
        DWORD error;
        const char* after; // content afterwards, nullptr: file absent
    } cases[] = {
        {"old.txt", CREATE_NEW, false, ERROR_FILE_EXISTS, "previous"},
        {"new1.txt", CREATE_NEW, true, ERROR_SUCCESS, ""},
        {"old.txt", OPEN_EXISTING, true, ERROR_SUCCESS, "previous"},
        {"none.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"nodir/none.txt", OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, nullptr},
        {"nodir/none.txt", CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, nullptr},
        {"old.txt", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "previous"},
        {"new2.txt", OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
        {"old.txt", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {"new3.txt", CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
    };
    for (const auto& c : cases) {
        SetLastError(12345);
        HANDLE h = open_file(at(c.name), GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.ok) << c.name << " " << c.disposition;
        EXPECT_EQ(GetLastError(), (DWORD)c.error) << c.name << " " << c.disposition;
        if (h != INVALID_HANDLE_VALUE)
            close_handle(h);
        EXPECT_EQ(fs::exists(host(c.name)), c.after != nullptr) << c.name;
        if (c.after) {
            EXPECT_EQ(content(c.name), c.after) << c.name << " " << c.disposition;
        }
    }
}

TEST_F(FilesTest, AFolderCannotBeOpenedAsAFile) {
    fs::create_directories(host("sub"));
    EXPECT_EQ(open_file(at("sub"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

TEST_F(FilesTest, ReadsWritesSeeksAndReportsSizeAndTime) {
    HANDLE h =
        open_file(at("f.bin"), GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_WRITE_THROUGH);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    EXPECT_TRUE(FlushFileBuffers(h));
    LARGE_INTEGER size{}, pos{}, to{};
    ASSERT_TRUE(GetFileSizeEx(h, &size));
    EXPECT_EQ(size.QuadPart, 11);
    to.QuadPart = 6;
    ASSERT_TRUE(SetFilePointerEx(h, to, &pos, FILE_BEGIN));
    EXPECT_EQ(pos.QuadPart, 6);
    char buf[32] = {};
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 5u) << "a read at the end is short, not a failure";
    EXPECT_EQ(std::string(buf, n), "world");
    ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_CURRENT), 8u);
    to.QuadPart = -1;
    EXPECT_FALSE(SetFilePointerEx(h, to, nullptr, FILE_BEGIN));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
    FILETIME write{};
    ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &write));
    struct stat st;
    ASSERT_EQ(stat(host("f.bin").c_str(), &st), 0);
    EXPECT_EQ(UnixSecondsFromFileTime(write), (long long)st.st_mtim.tv_sec);
    close_handle(h);

    h = open_file(at("f.bin"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    close_handle(h);
    EXPECT_FALSE(ReadFile(INVALID_HANDLE_VALUE, buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(FilesTest, FileTimesConvertFromAndToUnixTime) {
    const FILETIME t = FileTimeFromUnix(0, 0);
    EXPECT_EQ(((ULONGLONG)t.dwHighDateTime << 32) | t.dwLowDateTime, 116444736000000000ull);
    const FILETIME u = FileTimeFromUnix(1700000000, 123456789);
    EXPECT_EQ(((ULONGLONG)u.dwHighDateTime << 32) | u.dwLowDateTime,
              116444736000000000ull + 1700000000ull * 10000000ull + 1234567ull);
    EXPECT_EQ(UnixSecondsFromFileTime(u), 1700000000);
}

TEST_F(FilesTest, SharingModesAreEnforcedBetweenHandles) {
    dir.write("s.txt", "x");
    struct Case {
        DWORD access1, share1, access2, share2;
        bool second_ok;
    } cases[] = {
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
        {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, false},
        {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, false},
        {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},
        {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_READ, true},
    };
    for (const auto& c : cases) {
        HANDLE a = open_file(at("s.txt"), c.access1, c.share1, OPEN_EXISTING);
        ASSERT_NE(a, INVALID_HANDLE_VALUE);
        HANDLE b = open_file(at("s.txt"), c.access2, c.share2, OPEN_EXISTING);
        EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.second_ok)
            << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
        if (b != INVALID_HANDLE_VALUE)
            close_handle(b);
        else
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
        close_handle(a);
    }
    // Deleting or replacing an open file needs FILE_SHARE_DELETE.
    HANDLE a = open_file(at("s.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    dir.write("other.txt", "y");
    EXPECT_FALSE(DeleteFileW(at("s.txt").c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    EXPECT_FALSE(MoveFileExW(at("other.txt").c_str(), at("s.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    close_handle(a);
    EXPECT_TRUE(DeleteFileW(at("s.txt").c_str()));
}

TEST_F(FilesTest, TheReadOnlyAttributeProtectsTheFileUntilCleared) {
    dir.write("r.txt", "keep");
    ASSERT_TRUE(SetFileAttributesW(at("r.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(GetFileAttributesW(at("r.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(open_file(at("r.txt"), GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(at("r.txt").c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    HANDLE h = open_file(at("r.txt"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << "reading stays allowed";
    close_handle(h);
    ASSERT_TRUE(SetFileAttributesW(at("r.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_FALSE(GetFileAttributesW(at("r.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(DeleteFileW(at("r.txt").c_str()));
    EXPECT_EQ(content("r.txt"), "");
}

TEST_F(FilesTest, AttributesTellFilesFoldersAndMissingPathsApart) {
    dir.write("a/file.txt", "1");
    dir.write(".hidden", "1");
    EXPECT_EQ(GetFileAttributesW(at("a").c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    const DWORD f = GetFileAttributesW(at("a/file.txt").c_str());
    EXPECT_NE(f, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(f & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_TRUE(GetFileAttributesW(at(".hidden").c_str()) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(GetFileAttributesW(at("a/none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(at("b/none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

// The system folder is not on the disk; its drive letter and names match in any letter case.
TEST_F(FilesTest, TheSystemFolderAnswersInAnyLetterCase) {
    const struct {
        const char16_t* path;
        DWORD want;
    } rows[] = {
        {u"C:\\Windows\\System32", FILE_ATTRIBUTE_DIRECTORY},
        {u"c:\\windows\\SYSTEM32\\", FILE_ATTRIBUTE_DIRECTORY},
        {u"C:\\Windows\\System32\\D3DCompiler_43.dll", FILE_ATTRIBUTE_NORMAL},
        {u"c:\\windows\\system32\\d3dcompiler_43.DLL", FILE_ATTRIBUTE_NORMAL},
        {u"c:\\windows\\system32\\none.dll", INVALID_FILE_ATTRIBUTES},
    };
    for (const auto& r : rows)
        EXPECT_EQ(GetFileAttributesW(r.path), r.want) << Utf16ToUtf8(r.path);
}

TEST_F(FilesTest, MoveReplacesOnlyWhenAskedAndSyncsWithWriteThrough) {
    dir.write("src.txt", "new");
    dir.write("dst.txt", "old");
    EXPECT_FALSE(MoveFileExW(at("src.txt").c_str(), at("dst.txt").c_str(), 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(content("dst.txt"), "old");
    ASSERT_TRUE(MoveFileExW(at("src.txt").c_str(), at("dst.txt").c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(content("dst.txt"), "new");
    EXPECT_FALSE(fs::exists(host("src.txt")));
    EXPECT_FALSE(MoveFileExW(at("src.txt").c_str(), at("dst.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, CopyKeepsBytesAndTimeAndHonoursFailIfExists) {
    dir.write("a.txt", "payload");
    fs::last_write_time(host("a.txt"), fs::file_time_type::clock::now() - std::chrono::hours(48));
    dir.write("b.txt", "other");
    EXPECT_FALSE(CopyFileW(at("a.txt").c_str(), at("b.txt").c_str(), TRUE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
    ASSERT_TRUE(CopyFileW(at("a.txt").c_str(), at("b.txt").c_str(), FALSE));
    EXPECT_EQ(content("b.txt"), "payload");
    EXPECT_EQ(fs::last_write_time(host("a.txt")), fs::last_write_time(host("b.txt")));
    EXPECT_FALSE(CopyFileW(at("none.txt").c_str(), at("c.txt").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, TemporaryFileNamesAreNewEmptyFilesInTheFolder) {
    WCHAR name1[MAX_PATH], name2[MAX_PATH];
    const UINT n1 = GetTempFileNameW(path("").c_str(), u"ZQV", 0, name1);
    const UINT n2 = GetTempFileNameW(path("").c_str(), u"ZQVLONG", 0, name2);
    ASSERT_NE(n1, 0u);
    ASSERT_NE(n2, 0u);
    EXPECT_NE(n1, n2);
    for (const WCHAR* n : {name1, name2}) {
        const std::string h = HostPathFromGamePath(n);
        EXPECT_EQ(fs::path(h).parent_path(), dir.path());
        const std::string file = fs::path(h).filename().string();
        EXPECT_EQ(file.substr(0, 3), "ZQV");
        EXPECT_EQ(file.substr(file.size() - 4), ".TMP");
        EXPECT_EQ(fs::file_size(h), 0u);
    }
    WCHAR name3[MAX_PATH];
    EXPECT_EQ(GetTempFileNameW(at("missing").c_str(), u"ZQV", 0, name3), 0u);
    EXPECT_NE(GetLastError(), (DWORD)ERROR_SUCCESS);
}

TEST_F(FilesTest, CreateDirectoryReportsExistingAndMissingParents) {
    EXPECT_TRUE(CreateDirectoryW(at("d").c_str(), nullptr));
    EXPECT_FALSE(CreateDirectoryW(at("d").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryW(at("x/y").c_str(), nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(RemoveDirectoryW(at("d").c_str()));
}

std::vector<std::string> find_all(const std::u16string& pattern, DWORD* error = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(pattern.c_str(), &d);
    if (h == INVALID_HANDLE_VALUE) {
        if (error)
            *error = GetLastError();
        return names;
    }
    do
        names.push_back(Utf16ToUtf8(d.cFileName));
    while (FindNextFileW(h, &d));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST_F(FilesTest, FindListsMatchesWithWindowsWildcardRules) {
    for (const char* n : {"b.pak", "A.PAK", "c.pak.bak", "readme", "data.dat", "x1.txt", "x22.txt"})
        dir.write(n, n);
    fs::create_directories(host("sub"));
    using V = std::vector<std::string>;
    EXPECT_EQ(find_all(at("*.pak")), (V{"A.PAK", "b.pak"}));
    EXPECT_EQ(find_all(at("x?.txt")), (V{"x1.txt"}));
    EXPECT_EQ(find_all(at("readme")), (V{"readme"}));
    EXPECT_EQ(find_all(at("READ*")), (V{"readme"}));
    EXPECT_EQ(find_all(at("*.")), (V{".", "..", "readme", "sub"})) << "names without a dot end in '.'";
    const V all = find_all(at("*.*"));
    EXPECT_EQ(all.size(), 10u);
    DWORD error = 0;
    EXPECT_TRUE(find_all(at("*.none"), &error).empty());
    EXPECT_EQ(error, (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(find_all(at("nodir/*.pak"), &error).empty());
    EXPECT_EQ(error, (DWORD)ERROR_PATH_NOT_FOUND);

    WIN32_FIND_DATAW d;
    HANDLE h = FindFirstFileW(at("data.dat").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(d.nFileSizeLow, 8u);
    EXPECT_EQ(d.nFileSizeHigh, 0u);
    EXPECT_EQ(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(d.cAlternateFileName[0], 0);
    FindClose(h);
    h = FindFirstFileW(at("sub").c_str(), &d);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(d.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    FindClose(h);
}

class FailingHook : public win32::FileOperationHook {
  public:
    win32::FileOp op;
    DWORD error;
    int failures;
    DWORD limit = 0xFFFFFFFFu;
    int calls = 0;
    FailingHook(win32::FileOp o, DWORD e, int n) : op(o), error(e), failures(n) {}
    DWORD before(win32::FileOp o, LPCWSTR) override {
        if (o != op)
            return 0;
        ++calls;
        return failures-- > 0 ? error : 0;
    }
    DWORD write_limit(DWORD asked) override { return std::min(asked, limit); }
};

TEST_F(FilesTest, AnInstalledHookMakesOperationsFailOrWriteShort) {
    dir.write("t.txt", "x");
    const struct {
        win32::FileOp op;
        DWORD error;
    } rows[] = {{win32::FileOp::MoveFile, ERROR_SHARING_VIOLATION},
                {win32::FileOp::MoveFile, ERROR_LOCK_VIOLATION},
                {win32::FileOp::DeleteFile, ERROR_USER_MAPPED_FILE}};
    for (const auto& r : rows) {
        FailingHook hook(r.op, r.error, 2);
        win32::SetFileOperationHook(&hook);
        int attempts = 0;
        BOOL ok = FALSE;
        dir.write("u.txt", "y");
        while (!ok && attempts < 5) {
            ++attempts;
            ok = r.op == win32::FileOp::MoveFile
                     ? MoveFileExW(at("u.txt").c_str(), at("t.txt").c_str(), MOVEFILE_REPLACE_EXISTING)
                     : DeleteFileW(at("t.txt").c_str());
            if (!ok) {
                EXPECT_EQ(GetLastError(), r.error);
            }
        }
        win32::SetFileOperationHook(nullptr);
        EXPECT_TRUE(ok);
        EXPECT_EQ(attempts, 3);
        dir.write("t.txt", "x");
    }

    FailingHook shorter(win32::FileOp::WriteFile, 0, 0);
    shorter.limit = 3;
    win32::SetFileOperationHook(&shorter);
    HANDLE h = open_file(at("w.txt"), GENERIC_WRITE, 0, CREATE_ALWAYS);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "abcdef", 6, &n, nullptr));
    EXPECT_EQ(n, 3u);
    win32::SetFileOperationHook(nullptr);
    close_handle(h);
    EXPECT_EQ(content("w.txt"), "abc");
}

} // namespace

namespace {

TEST_F(FilesTest, LooseFilesAreFoundWhateverTheLetterCase) {
    dir.write("unit/ch007.dat", "seven");
    for (const char* name : {"unit/ch007.dat", "UNIT/CH007.DAT", "Unit/Ch007.Dat"}) {
        HANDLE h = open_file(at(name), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
        char buf[8];
        DWORD n = 0;
        EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
        EXPECT_EQ(std::string(buf, n), "seven");
        close_handle(h);
        EXPECT_NE(GetFileAttributesW(at(name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
    }
    // A new file in an existing folder of another case goes into that folder.
    HANDLE h = open_file(at("UNIT/new.dat"), GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    close_handle(h);
    EXPECT_TRUE(fs::exists(host("unit/new.dat")));
}

} // namespace

} // namespace files_test
