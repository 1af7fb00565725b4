// The path boundary (case-insensitive lookup, backslashes, "..") and the folder mapping.
#include "platform/win32/paths.h"
#include "platform/win32/PathsInternal.h"
#include "platform/win32/files.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/wstring.h"

#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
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

// Listings read from now on are trusted as soon as they are read (or, with the default, only once their
// folder is old enough), for one test.
class ListingTrust {
  public:
    explicit ListingTrust(long long delay) : old_(win32::SetFolderListingTrustDelay(delay)) {}
    ~ListingTrust() { win32::SetFolderListingTrustDelay(old_); }

  private:
    long long old_;
};

constexpr long long kTrustedAtOnce = 0;
constexpr long long kDefaultTrust = 3'000'000'000LL;

timespec ChangeTime(const fs::path& dir) {
    struct stat st {};
    EXPECT_EQ(::stat(dir.c_str(), &st), 0) << dir;
    return st.st_ctim;
}

// File system time stamps move in ticks: a change right after a listing was read can leave the folder's
// change time as it was. Changes the folder (a scratch entry made and removed) until its change time differs
// from before, as any later change would.
void MoveChangeTimePast(const fs::path& dir, const timespec& before) {
    for (;;) {
        const timespec now = ChangeTime(dir);
        if (now.tv_sec != before.tv_sec || now.tv_nsec != before.tv_nsec)
            return;
        fs::create_directory(dir / ".tick");
        fs::remove(dir / ".tick");
    }
}

// Every answer of the lookup must be the disk's, whether the folders' listings are read afresh, taken from a
// cache that cannot be trusted yet, or trusted: each row is asked twice in a row, with both trust settings.
TEST(PathBoundaryTest, LookupsGiveTheDisksAnswerFromFreshCachedAndTrustedListings) {
    struct Row {
        const char16_t* asked; // below the root
        const char* host;      // below the root
        DWORD attributes;      // INVALID_FILE_ATTRIBUTES: missing, with the error
        DWORD error;
    };
    constexpr DWORD kFile = FILE_ATTRIBUTE_ARCHIVE, kFolder = FILE_ATTRIBUTE_DIRECTORY;
    constexpr DWORD kMissing = INVALID_FILE_ATTRIBUTES;
    const Row rows[] = {
        {u"Data\\btunit.dat", "Data/btunit.dat", kFile, 0},
        {u"DATA\\BTUNIT.DAT", "Data/btunit.dat", kFile, 0},
        {u"data\\sub\\DEEP.bin", "Data/Sub/deep.bin", kFile, 0},
        {u"data\\SUB", "Data/Sub", kFolder, 0},
        {u"data\\missing.dat", "Data/missing.dat", kMissing, ERROR_FILE_NOT_FOUND},
        {u"DATA\\sub\\missing.dat", "Data/Sub/missing.dat", kMissing, ERROR_FILE_NOT_FOUND},
        {u"data\\nofolder\\x.dat", "Data/nofolder/x.dat", kMissing, ERROR_PATH_NOT_FOUND},
        {u"nofolder\\deeper\\x.dat", "nofolder/deeper/x.dat", kMissing, ERROR_PATH_NOT_FOUND},
        {u"missing.dat", "missing.dat", kMissing, ERROR_FILE_NOT_FOUND},
        // Of several names alike, the one written wins, else the bytewise smallest.
        {u"UNIT\\x.dat", "unit/x.dat", kFile, 0},
        {u"UNIT\\X.dat", "unit/X.dat", kFile, 0},
        {u"unit\\X.DAT", "unit/X.dat", kFile, 0},
        {u"Unit\\CH007\\BODY.png", "unit/CH007/body.png", kFile, 0},
        {u"UNIT\\Ch007\\body.png", "unit/CH007/body.png", kFile, 0},
        {u"unit\\ch007\\OTHER.PNG", "unit/ch007/other.png", kFile, 0},
        {u"unit\\ch007\\body.png", "unit/ch007/body.png", kMissing, ERROR_FILE_NOT_FOUND},
        // Folders already looked in, spelled as on the disk.
        {u"Data\\Sub\\DEEP.BIN", "Data/Sub/deep.bin", kFile, 0},
        {u"Data\\Sub\\MISSING.dat", "Data/Sub/MISSING.dat", kMissing, ERROR_FILE_NOT_FOUND},
        {u"Data\\nofolder\\x.dat", "Data/nofolder/x.dat", kMissing, ERROR_PATH_NOT_FOUND},
        // Links: through a folder link, onto a file link, and into a dead one.
        {u"LINK\\btunit.DAT", "link/btunit.dat", kFile, 0},
        {u"Link\\Sub\\Deep.Bin", "link/Sub/deep.bin", kFile, 0},
        {u"FILELINK", "filelink", kFile, 0},
        {u"dead\\x", "dead/x", kMissing, ERROR_PATH_NOT_FOUND},
        {u"DEAD", "dead", kMissing, ERROR_FILE_NOT_FOUND},
        // A file on the way.
        {u"FILE.TXT\\x", "file.txt/x", kMissing, ERROR_PATH_NOT_FOUND},
        {u"data\\..\\UNIT\\.\\x.dat", "unit/x.dat", kFile, 0},
        // Beyond ASCII: those letters must match as they are.
        {u"DONN\u00e9ES\\\u00e9t\u00e9.DAT", "Donn\u00e9es/\u00e9t\u00e9.dat", kFile, 0},
        {u"DONN\u00c9ES\\\u00e9t\u00e9.dat", "DONN\u00c9ES/\u00e9t\u00e9.dat", kMissing,
         ERROR_PATH_NOT_FOUND},
    };
    for (const long long delay : {kDefaultTrust, kTrustedAtOnce}) {
        ListingTrust trust(delay);
        testsupport::TempDir tmp;
        tmp.write("Data/btunit.dat", "x");
        tmp.write("Data/Sub/deep.bin", "x");
        tmp.write("unit/x.dat", "x");
        tmp.write("unit/X.dat", "x");
        tmp.write("unit/CH007/body.png", "x");
        tmp.write("unit/ch007/other.png", "x");
        tmp.write("file.txt", "x");
        tmp.write("Donn\u00e9es/\u00e9t\u00e9.dat", "x");
        fs::create_directory_symlink("Data", tmp.path() / "link");
        fs::create_symlink("file.txt", tmp.path() / "filelink");
        fs::create_symlink("nowhere", tmp.path() / "dead");
        const std::string root = tmp.path().string();
        const std::u16string groot = GamePathFromHostPath(root) + u"\\";
        for (int pass = 0; pass < 2; ++pass) {
            for (const Row& r : rows) {
                const std::u16string asked = groot + r.asked;
                SCOPED_TRACE(Utf16ToUtf8(r.asked) + " trust delay " + std::to_string(delay) + " pass " +
                             std::to_string(pass));
                EXPECT_EQ(HostPathFromGamePath(asked), root + "/" + r.host);
                SetLastError(0);
                const DWORD attributes = GetFileAttributesW(asked.c_str());
                if (r.attributes == kMissing) {
                    EXPECT_EQ(attributes, kMissing);
                    EXPECT_EQ(GetLastError(), r.error);
                } else {
                    EXPECT_EQ(attributes & (kFile | kFolder), r.attributes);
                }
                EXPECT_EQ(PathFileExistsW(asked.c_str()), r.attributes != kMissing ? TRUE : FALSE);
            }
        }
    }
}

// A folder's listing is kept between look-ups. Whatever happens in the folder between two of them is seen by
// the second, in the window where a listing is not trusted yet and after it.
TEST(PathBoundaryTest, ChangesBetweenTwoLookupsAreSeenWhetherTheListingIsTrustedOrNot) {
    for (const long long delay : {kDefaultTrust, kTrustedAtOnce}) {
        SCOPED_TRACE("trust delay " + std::to_string(delay));
        ListingTrust trust(delay);
        testsupport::TempDir tmp;
        tmp.write("Save/a.dat", "x");
        const fs::path root = tmp.path();
        const std::u16string groot = GamePathFromHostPath(root.string()) + u"\\";
        auto host = [&](const char16_t* asked) { return HostPathFromGamePath(groot + asked); };
        auto exists = [&](const char16_t* asked) { return GetFileAttributesW((groot + asked).c_str()); };
        // A trusted listing passes for current while its folder's change time is unchanged: the changes below
        // are made to show on it, as they do unless they fall in the listing's own tick.
        auto change = [&](const fs::path& dir, auto&& what) {
            const timespec before = ChangeTime(dir);
            what();
            if (delay == kTrustedAtOnce)
                MoveChangeTimePast(dir, before);
        };

        // Both listings (the root's and Save's) are read and kept here.
        ASSERT_EQ(host(u"SAVE\\B.DAT"), (root / "Save/B.DAT").string());
        EXPECT_EQ(exists(u"SAVE\\B.DAT"), INVALID_FILE_ATTRIBUTES);

        change(root / "Save", [&] { tmp.write("Save/b.dat", "y"); });
        EXPECT_EQ(host(u"SAVE\\B.DAT"), (root / "Save/b.dat").string()) << "a file added";
        EXPECT_NE(exists(u"SAVE\\B.DAT"), INVALID_FILE_ATTRIBUTES);

        change(root / "Save", [&] { fs::rename(root / "Save/a.dat", root / "Save/A.dat"); });
        EXPECT_EQ(host(u"save\\a.dat"), (root / "Save/A.dat").string()) << "a file's case changed";
        EXPECT_NE(exists(u"save\\a.dat"), INVALID_FILE_ATTRIBUTES);

        change(root, [&] { fs::rename(root / "Save", root / "SAVE"); });
        EXPECT_EQ(host(u"save\\a.dat"), (root / "SAVE/A.dat").string()) << "a folder's case changed";
        EXPECT_NE(exists(u"save\\a.dat"), INVALID_FILE_ATTRIBUTES);

        change(root / "SAVE", [&] { fs::remove(root / "SAVE/b.dat"); });
        EXPECT_EQ(exists(u"save\\b.dat"), INVALID_FILE_ATTRIBUTES) << "a file removed";
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

        change(root / "SAVE", [&] { tmp.write("SAVE/a.DAT", "z"); });
        EXPECT_EQ(host(u"save\\a.dat"), (root / "SAVE/A.dat").string()) << "the smallest of two names";
        EXPECT_EQ(host(u"SAVE\\a.DAT"), (root / "SAVE/a.DAT").string()) << "the name as written";

        change(root, [&] { tmp.write("New/c.dat", "w"); });
        EXPECT_NE(exists(u"new\\C.DAT"), INVALID_FILE_ATTRIBUTES) << "a folder added";

        change(root, [&] {
            fs::remove_all(root / "SAVE");
            tmp.write("SAVE", "a file now");
        });
        EXPECT_EQ(host(u"save\\a.dat"), (root / "SAVE/a.dat").string()) << "a folder turned into a file";
        EXPECT_EQ(exists(u"save\\a.dat"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
        EXPECT_EQ(exists(u"SAVE\\a.dat"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    }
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
    for (const char16_t* root : {u"\\", u"/", u"\\..\\..", u"\\tmp\\.."}) {
        EXPECT_EQ(HostPathFromGamePath(root), "/") << Utf16ToUtf8(root);
        EXPECT_EQ(GetFileAttributesW(root), (DWORD)FILE_ATTRIBUTE_DIRECTORY) << Utf16ToUtf8(root);
        EXPECT_TRUE(PathFileExistsW(root)) << Utf16ToUtf8(root);
    }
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

// The program's path is asked for at every file name the game builds; tests move the program folder between
// (and within) cases, and each move shows at the next ask.
TEST(FolderMappingTest, TheProgramPathFollowsEveryMoveOfTheProgramFolder) {
    testsupport::TempDir a, b;
    const std::string exe = fs::read_symlink("/proc/self/exe").string();
    const std::string name = fs::path(exe).filename().string();
    const std::string aSlash = a.path().string() + "/";
    struct Step {
        const char* dir; // nullptr: not set
        std::string want;
    };
    const Step steps[] = {
        {a.path().c_str(), a.path().string() + "/" + name},
        {b.path().c_str(), b.path().string() + "/" + name},
        {nullptr, exe},
        {aSlash.c_str(), a.path().string() + "/" + name},
        {"", exe},
        {b.path().c_str(), b.path().string() + "/" + name},
    };
    EnvOverride restore("VELMORRA_PROGRAM_DIR", nullptr);
    for (const Step& s : steps) {
        if (s.dir)
            ::setenv("VELMORRA_PROGRAM_DIR", s.dir, 1);
        else
            ::unsetenv("VELMORRA_PROGRAM_DIR");
        WCHAR buf[MAX_PATH];
        const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
        EXPECT_EQ(std::u16string(buf, n), GamePathFromHostPath(s.want)) << (s.dir ? s.dir : "(not set)");
        EXPECT_EQ(ProgramFilePath(), s.want);
    }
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
