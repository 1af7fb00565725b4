// The path boundary (case-insensitive lookup, backslashes, "..") and the folder mapping.
#include "platform/win32/paths.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/wstring.h"

#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace paths_test {

namespace {

namespace fs = std::filesystem;

// Sets or clears an environment variable for one test and puts the old value back afterwards.
class EnvOverride {
  public:
    EnvOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~EnvOverride() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// Runs a test from inside a folder and returns to the old current folder afterwards.
class CurrentDir {
  public:
    explicit CurrentDir(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~CurrentDir() { fs::current_path(old_); }

  private:
    fs::path old_;
};

TEST(PathBoundaryTest, ComponentsAreFoundWhateverTheirCase) {
    testsupport::TempDir tmp;
    tmp.write("data/btunit.dat", "x");
    tmp.write("Unit/CH007/body.png", "y");
    std::string root = tmp.path().string();
    std::u16string groot = GamePathFromHostPath(root);

    EXPECT_EQ(HostPathFromGamePath(groot + u"\\DATA\\BtUnit.DAT"), root + "/data/btunit.dat");
    EXPECT_EQ(HostPathFromGamePath(groot + u"\\unit\\ch007\\BODY.PNG"), root + "/Unit/CH007/body.png");
    EXPECT_EQ(HostPathFromGamePath(groot + u"/unit/ch007/body.png"), root + "/Unit/CH007/body.png");
    // A missing tail is kept as written under the folders that were found, so new files land there.
    EXPECT_EQ(HostPathFromGamePath(groot + u"\\UNIT\\New\\file.txt"), root + "/Unit/New/file.txt");
    EXPECT_TRUE(PathFileExistsW((groot + u"\\Data\\BTUNIT.dat").c_str()));
    EXPECT_FALSE(PathFileExistsW((groot + u"\\Data\\missing.dat").c_str()));
}

TEST(PathBoundaryTest, FilesCreatedAfterALookupAreFoundToo) {
    testsupport::TempDir tmp;
    tmp.write("save/a.dat", "x");
    std::u16string groot = GamePathFromHostPath(tmp.path().string());
    EXPECT_TRUE(PathFileExistsW((groot + u"\\SAVE\\A.DAT").c_str()));
    EXPECT_FALSE(PathFileExistsW((groot + u"\\SAVE\\B.DAT").c_str()));
    tmp.write("save/b.dat", "y");
    EXPECT_TRUE(PathFileExistsW((groot + u"\\SAVE\\B.DAT").c_str()));
    fs::remove(tmp.path() / "save/a.dat");
    EXPECT_FALSE(PathFileExistsW((groot + u"\\SAVE\\A.DAT").c_str()));
}

TEST(PathBoundaryTest, RelativePathsResolveFromTheCurrentFolderWithDotsHandledByName) {
    testsupport::TempDir tmp;
    tmp.write("Game/Data/Table.bin", "x");
    CurrentDir cd(tmp.path() / "Game");
    EXPECT_EQ(HostPathFromGamePath(u"data\\table.BIN"), "Data/Table.bin");
    EXPECT_EQ(HostPathFromGamePath(u".\\data\\.\\x\\..\\table.bin"), "Data/Table.bin");
    EXPECT_EQ(HostPathFromGamePath(u"..\\game\\data"), "../Game/Data");
    EXPECT_EQ(HostPathFromGamePath(u""), ".");
    EXPECT_EQ(HostPathFromGamePath(u"a\\.."), ".");
    EXPECT_EQ(HostPathFromGamePath(u"\\..\\..\\tmp"), "/tmp");
    EXPECT_EQ(HostPathFromGamePath(u"data\\\\table.bin\\"), "Data/Table.bin");
}

TEST(PathBoundaryTest, CurrentDirectoryRoundTripsInBackslashForm) {
    testsupport::TempDir tmp;
    tmp.write("Sub/x", "");
    fs::path old = fs::current_path();
    ASSERT_TRUE(SetCurrentDirectoryW(GamePathFromHostPath(tmp.path().string()).c_str()));
    ASSERT_TRUE(SetCurrentDirectoryW(u"SUB"));
    WCHAR buf[MAX_PATH];
    DWORD n = GetCurrentDirectoryW(MAX_PATH, buf);
    EXPECT_EQ(std::u16string(buf, n), GamePathFromHostPath((tmp.path() / "Sub").string()));
    EXPECT_EQ(GetCurrentDirectoryW(2, buf), n + 1); // too small: the size needed
    EXPECT_FALSE(SetCurrentDirectoryW(u"no-such-folder"));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    fs::current_path(old);
}

TEST(FolderMappingTest, XdgVariablesChooseTheUserFolders) {
    testsupport::TempDir tmp;
    std::string data = (tmp.path() / "data").string(), config = (tmp.path() / "config").string();
    EnvOverride d("XDG_DATA_HOME", data.c_str());
    EnvOverride c("XDG_CONFIG_HOME", (config + "/").c_str());
    EnvOverride t("TMPDIR", tmp.path().string().c_str());
    EXPECT_EQ(DocumentsFolder(), data);
    EXPECT_EQ(SettingsFolder(), config);
    EXPECT_EQ(TempFolder(), tmp.path().string());

    WCHAR path[MAX_PATH];
    ASSERT_EQ(
        SHGetFolderPathW(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, path),
        S_OK);
    EXPECT_EQ(std::u16string(path), GamePathFromHostPath(data));
    EXPECT_TRUE(fs::is_directory(data));
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::u16string(path), GamePathFromHostPath(config));
    ASSERT_EQ(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::u16string(path), GamePathFromHostPath(config));
    EXPECT_EQ(SHGetFolderPathW(nullptr, 0x0026, nullptr, 0, path), E_INVALIDARG);

    WCHAR temp[MAX_PATH];
    DWORD n = GetTempPathW(MAX_PATH, temp);
    EXPECT_EQ(std::u16string(temp, n), GamePathFromHostPath(tmp.path().string()) + u"\\");
    EXPECT_EQ(GetTempPathW(0, nullptr), n + 1);
}

TEST(FolderMappingTest, WithoutXdgVariablesTheFoldersLieBelowHome) {
    testsupport::TempDir tmp;
    EnvOverride h("HOME", tmp.path().string().c_str());
    EnvOverride d("XDG_DATA_HOME", nullptr);
    EnvOverride c("XDG_CONFIG_HOME", "relative/ignored");
    EnvOverride t("TMPDIR", nullptr);
    EXPECT_EQ(DocumentsFolder(), tmp.path().string() + "/.local/share");
    EXPECT_EQ(SettingsFolder(), tmp.path().string() + "/.config");
    EXPECT_EQ(TempFolder(), "/tmp");
}

TEST(FolderMappingTest, ProgramFolderIsTheExecutablesFolderUnlessOverridden) {
    {
        EnvOverride p("VELMORRA_PROGRAM_DIR", nullptr);
        std::string exe = fs::read_symlink("/proc/self/exe").string();
        EXPECT_EQ(ProgramFilePath(), exe);
        EXPECT_EQ(ProgramFolder(), fs::path(exe).parent_path().string());
        WCHAR buf[MAX_PATH];
        DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
        EXPECT_EQ(std::u16string(buf, n), GamePathFromHostPath(exe));
        EXPECT_EQ(buf[0], u'\\');
        // Too small: cut, terminated, the size comes back with ERROR_INSUFFICIENT_BUFFER.
        EXPECT_EQ(GetModuleFileNameW(nullptr, buf, 4), 4u);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(Utf16Length(buf), 3u);
    }
    testsupport::TempDir tmp;
    EnvOverride p("VELMORRA_PROGRAM_DIR", (tmp.path().string() + "/").c_str());
    EXPECT_EQ(ProgramFolder(), tmp.path().string());
    EXPECT_EQ(fs::path(ProgramFilePath()).parent_path().string(), tmp.path().string());
}

TEST(FolderMappingTest, CreateDirectoryMakesEveryMissingFolder) {
    testsupport::TempDir tmp;
    tmp.write("Saves/keep", "");
    std::u16string groot = GamePathFromHostPath(tmp.path().string());
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, (groot + u"\\saves\\a\\b").c_str(), nullptr), ERROR_SUCCESS);
    EXPECT_TRUE(fs::is_directory(tmp.path() / "Saves/a/b"));
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, (groot + u"\\SAVES\\A\\B").c_str(), nullptr),
              ERROR_ALREADY_EXISTS);
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, u"relative\\dir", nullptr), ERROR_BAD_PATHNAME);
    EXPECT_EQ(SHCreateDirectoryExW(nullptr, (groot + u"\\Saves\\keep\\sub").c_str(), nullptr),
              ERROR_PATH_NOT_FOUND);
}

TEST(PathTextTest, CanonicalizeDropsDotsAndExcessParents) {
    struct Row {
        const char16_t* in;
        const char16_t* want;
    };
    const Row rows[] = {
        {u"a\\.\\b\\..\\c", u"a\\c"}, {u"\\a\\..\\..\\b", u"\\b"}, {u"..\\x", u"x"},
        {u"a/b/../c/", u"a\\c\\"},    {u"a\\b\\..", u"a"},         {u"\\", u"\\"},
        {u"a\\\\b", u"a\\b"},         {u"C:\\a\\..\\b", u"C:\\b"}, {u"a\\..", u""},
    };
    WCHAR out[MAX_PATH];
    for (const auto& r : rows) {
        ASSERT_TRUE(PathCanonicalizeW(out, r.in));
        EXPECT_EQ(Utf16ToUtf8(out), Utf16ToUtf8(r.want)) << Utf16ToUtf8(r.in);
    }
    std::u16string tooLong(MAX_PATH, u'a');
    EXPECT_FALSE(PathCanonicalizeW(out, tooLong.c_str()));
}

TEST(PathTextTest, CombineJoinsWithOneBackslashAndCanonicalises) {
    WCHAR out[MAX_PATH];
    EXPECT_EQ(Utf16ToUtf8(PathCombineW(out, u"\\game", u"data\\x.dat")), "\\game\\data\\x.dat");
    EXPECT_EQ(Utf16ToUtf8(PathCombineW(out, u"\\game\\", u"..\\x")), "\\x");
    EXPECT_EQ(Utf16ToUtf8(PathCombineW(out, u"\\game", u"\\abs\\y")), "\\abs\\y");
    EXPECT_EQ(Utf16ToUtf8(PathCombineW(out, u"dir", nullptr)), "dir");
    EXPECT_EQ(Utf16ToUtf8(PathCombineW(out, nullptr, u"file")), "file");
    EXPECT_EQ(PathCombineW(out, nullptr, nullptr), nullptr);
    // The destination may be the folder argument itself.
    Utf16CopyBounded(out, MAX_PATH, u"\\game");
    EXPECT_EQ(Utf16ToUtf8(PathCombineW(out, out, u"save")), "\\game\\save");
    std::u16string tooLong(MAX_PATH - 2, u'a');
    EXPECT_EQ(PathCombineW(out, tooLong.c_str(), u"bc"), nullptr);
    EXPECT_EQ(out[0], 0);
}

TEST(PathTextTest, FileNameAndExtensionFollowTheWindowsRules) {
    struct Row {
        const char16_t* path;
        const char16_t* name;
        const char16_t* ext;
    };
    const Row rows[] = {
        {u"\\game\\data\\BtUnit.DAT", u"BtUnit.DAT", u".DAT"},
        {u"a/b/c.tar.gz", u"c.tar.gz", u".gz"},
        {u"noext", u"noext", u""},
        {u"dir.d\\file", u"file", u""},
        {u"a\\dir\\", u"dir\\", u""},
        {u"name.with space", u"name.with space", u""},
        {u".hidden", u".hidden", u".hidden"},
        {u"", u"", u""},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(Utf16ToUtf8(PathFindFileNameW(r.path)), Utf16ToUtf8(r.name)) << Utf16ToUtf8(r.path);
        EXPECT_EQ(Utf16ToUtf8(PathFindExtensionW(r.path)), Utf16ToUtf8(r.ext)) << Utf16ToUtf8(r.path);
    }
    const char* p = "dir\\file.txt";
    EXPECT_EQ(PathFindExtensionA(p), p + 8);
    EXPECT_EQ(PathFindFileNameA(p), p + 4);
    const WCHAR* w = u"plain";
    EXPECT_EQ(PathFindExtensionW(w), w + 5); // the terminator when there is no extension
}

TEST(PathTextTest, RemoveFileSpecAndExtensionsEditInPlace) {
    struct Row {
        const char16_t* in;
        const char16_t* want;
        BOOL changed;
    };
    const Row rows[] = {
        {u"\\game\\data\\x.dat", u"\\game\\data", TRUE},
        {u"\\x.dat", u"\\", TRUE},
        {u"\\", u"\\", FALSE},
        {u"x.dat", u"", TRUE},
        {u"a\\b\\", u"a\\b", TRUE},
        {u"C:\\x", u"C:\\", TRUE},
    };
    for (const auto& r : rows) {
        WCHAR buf[MAX_PATH];
        Utf16CopyBounded(buf, MAX_PATH, r.in);
        EXPECT_EQ(PathRemoveFileSpecW(buf), r.changed) << Utf16ToUtf8(r.in);
        EXPECT_EQ(Utf16ToUtf8(buf), Utf16ToUtf8(r.want)) << Utf16ToUtf8(r.in);
    }
    WCHAR buf[MAX_PATH];
    Utf16CopyBounded(buf, MAX_PATH, u"save\\slot1");
    EXPECT_TRUE(PathAddExtensionW(buf, u".dat"));
    EXPECT_EQ(Utf16ToUtf8(buf), "save\\slot1.dat");
    EXPECT_FALSE(PathAddExtensionW(buf, u".bak"));
    PathRemoveExtensionW(buf);
    EXPECT_EQ(Utf16ToUtf8(buf), "save\\slot1");
    EXPECT_TRUE(PathAddExtensionW(buf, nullptr));
    EXPECT_EQ(Utf16ToUtf8(buf), "save\\slot1.exe");
}

TEST(PathTextTest, RelativeAndUncTests) {
    EXPECT_TRUE(PathIsRelativeW(u"data\\x"));
    EXPECT_TRUE(PathIsRelativeW(u""));
    EXPECT_FALSE(PathIsRelativeW(u"\\data"));
    EXPECT_FALSE(PathIsRelativeW(u"/data"));
    EXPECT_FALSE(PathIsRelativeW(u"C:\\data"));
    EXPECT_TRUE(PathIsUNCW(u"\\\\server\\share"));
    EXPECT_TRUE(PathIsUNCW(u"\\\\?\\UNC\\server\\share"));
    EXPECT_FALSE(PathIsUNCW(u"\\\\?\\C:\\x"));
    EXPECT_FALSE(PathIsUNCW(u"\\data"));
}

TEST(PathTextTest, SplitPathGivesDriveFolderNameAndExtension) {
    WCHAR drive[4], dir[MAX_PATH], name[MAX_PATH], ext[MAX_PATH];
    ASSERT_EQ(_wsplitpath_s(u"C:\\game\\data\\unit.tbl.bak", drive, 4, dir, MAX_PATH, name, MAX_PATH, ext,
                            MAX_PATH),
              0);
    EXPECT_EQ(Utf16ToUtf8(drive), "C:");
    EXPECT_EQ(Utf16ToUtf8(dir), "\\game\\data\\");
    EXPECT_EQ(Utf16ToUtf8(name), "unit.tbl");
    EXPECT_EQ(Utf16ToUtf8(ext), ".bak");
    ASSERT_EQ(_wsplitpath_s(u"file", nullptr, 0, dir, MAX_PATH, name, MAX_PATH, nullptr, 0), 0);
    EXPECT_EQ(Utf16ToUtf8(dir), "");
    EXPECT_EQ(Utf16ToUtf8(name), "file");
    WCHAR small[3];
    EXPECT_EQ(_wsplitpath_s(u"dir\\name.ext", nullptr, 0, nullptr, 0, small, 3, ext, MAX_PATH), ERANGE);
    EXPECT_EQ(small[0], 0);
    EXPECT_EQ(ext[0], 0);
    EXPECT_EQ(_wsplitpath_s(nullptr, nullptr, 0, nullptr, 0, name, MAX_PATH, nullptr, 0), EINVAL);
    EXPECT_EQ(_wsplitpath_s(u"x", nullptr, 5, nullptr, 0, nullptr, 0, nullptr, 0), EINVAL);
}

} // namespace

} // namespace paths_test
