// Read and write folder tables in temporary program and home folders.
#include "qlib/FileName.h"

#include "qlib/File.h"
#include "qlib/PackArchive.h"
#include "tests/support/qlib/ArchiveFixtures.h"
#include "tests/support/qlib/LogCapture.h"
#include "tests/support/platform/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace FileName_test {

namespace {

class FileNameTest : public ::testing::Test {
  protected:
    testsupport::TempDir program_dir, home_dir;
    testsupport::LogCapture log;
    std::u16string program, documents;

    void SetUp() override {
        ClosePackArchives();
        setenv("VELMORRA_PROGRAM_DIR", program_dir.path().c_str(), 1);
        setenv("XDG_DATA_HOME", home_dir.path().c_str(), 1);
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        SetFileLanguageFolder(u"ja-JP");
        program = GamePathFromHostPath(program_dir.path().string()) + u"\\";
        documents = GamePathFromHostPath(home_dir.path().string()) + u"\\";
    }
    void TearDown() override {
        ClosePackArchives();
        unsetenv("VELMORRA_PROGRAM_DIR");
        unsetenv("XDG_DATA_HOME");
        SetFileLanguageFolder(u"en-US");
    }
    std::u16string marker() const { return kLocalizeMarker; }
};

TEST_F(FileNameTest, ReadKindsBuildTheirPatternsUnderTheProgramFolder) {
    EXPECT_EQ(std::u16string(CreateFileName(1, 3)), program + u"music\\bgm03a.wav");
    EXPECT_EQ(std::u16string(CreateFileName(3, u"manual.pdf")),
              program + u"doc\\" + marker() + u"manual.pdf");
    EXPECT_EQ(std::u16string(CreateFileName(4, u"btConfig")), program + marker() + u"data\\btConfig.dat");
    EXPECT_EQ(std::u16string(CreateFileName(0, u"*.pak")), program + u"*.pak");
    EXPECT_EQ(std::u16string(CreateFileName(22, u"m01")), program + u"mesh\\map\\m01way.x");
    EXPECT_EQ(std::u16string(CreateFileName(16, u"hero")), program + marker() + u"model\\hero.model3.json");
    EXPECT_EQ(std::u16string(CreateFileName(17, u"x.bmp")), program + marker() + u"bmp\\x.bmp")
        << "a name with an extension keeps it";
    EXPECT_EQ(std::u16string(quillon::tls_resource_path(5, "unit")),
              program + marker() + u"sprite\\unit.spr");
}

TEST_F(FileNameTest, FallBackKindsAreTriedWhenTheFileIsMissing) {
    EXPECT_EQ(std::u16string(CreateFileName(8, u"click")), program + u"sound\\click.wav") << "neither exists";
    program_dir.write("sound/click.ogg", "ogg");
    EXPECT_EQ(std::u16string(CreateFileName(8, u"click")), program + u"sound\\click.ogg");

    EXPECT_EQ(std::u16string(CreateFileName(17, u"title")), program + marker() + u"bmp\\title.jpg");
    program_dir.write("ja-JP/bmp/title.png", "png");
    EXPECT_EQ(std::u16string(CreateFileName(17, u"title")), program + marker() + u"bmp\\title.png");

    testsupport::PakWriter w;
    w.add_file("voice\\hello.ogg", "ogg");
    w.add_file("shader\\glow.fxo", "fxo");
    program_dir.write("data.pak", w.build());
    ASSERT_TRUE(OpenPackArchive((program + u"data.pak").c_str()));
    EXPECT_EQ(std::u16string(CreateFileName(10, u"hello")), program + marker() + u"voice\\hello.ogg");
    EXPECT_EQ(std::u16string(CreateFileName(10, u"bye")), program + marker() + u"voice\\bye.wav");
    EXPECT_EQ(std::u16string(CreateFileName(12, u"glow")), program + u"shader\\glow.fxo");
    EXPECT_EQ(std::u16string(CreateFileName(12, u"dim")), program + u"shader\\dim.fx");
}

TEST_F(FileNameTest, NamesBuiltAfterTheProgramFolderMovesLieInTheNewFolder) {
    testsupport::TempDir moved;
    moved.write("sound/click.ogg", "ogg");
    const std::u16string there = GamePathFromHostPath(moved.path().string()) + u"\\";
    WCHAR buf[MAX_PATH];
    for (int round = 0; round < 2; ++round) {
        setenv("VELMORRA_PROGRAM_DIR", program_dir.path().c_str(), 1);
        EXPECT_EQ(std::u16string(CreateFileName(1, 3)), program + u"music\\bgm03a.wav");
        EXPECT_EQ(std::u16string(CreateFileName(8, u"click")), program + u"sound\\click.wav");
        setenv("VELMORRA_PROGRAM_DIR", moved.path().c_str(), 1);
        EXPECT_EQ(std::u16string(CreateFileName(1, 3)), there + u"music\\bgm03a.wav");
        // The fallback's existence test looks in the new folder too.
        EXPECT_EQ(std::u16string(CreateFileName(8, u"click")), there + u"sound\\click.ogg");
        ASSERT_EQ(CreateFileName(buf, MAX_PATH, 4, u"btConfig"), S_OK);
        EXPECT_EQ(std::u16string(buf), there + marker() + u"data\\btConfig.dat");
        EXPECT_EQ(FilesProgramFolder(), there);
    }
}

TEST_F(FileNameTest, WriteKindsUseTheirRootFolders) {
    const std::u16string user = documents + u"Orvendale\\velmorra_2_trial\\";
    EXPECT_EQ(GetUserRootFolder(1), user);
    EXPECT_EQ(GetUserRootFolder(3), documents);
    EXPECT_EQ(GetUserRootFolder(0), u"");
    EXPECT_EQ(GetUserRootFolder(7), u"");
    const std::u16string temp = GetUserRootFolder(2);
    ASSERT_FALSE(temp.empty());
    EXPECT_EQ(temp.back(), u'\\');

    EXPECT_EQ(std::u16string(CreateUserFileName(0, u"velmorra_2.log")), user + u"velmorra_2.log");
    EXPECT_EQ(std::u16string(CreateUserFileName(1, 7)), user + u"save\\save007.dat");
    EXPECT_EQ(std::u16string(CreateUserFileName(2, 12)), documents + u"save\\save012.dat");
    EXPECT_EQ(std::u16string(CreateUserFileName(3, u"a", u"b")), temp + u"a\\b.tmp");
    EXPECT_EQ(std::u16string(CreateUserFileName(4, u"map.txt")), user + u"edit\\map.txt");
}

TEST_F(FileNameTest, SuffixesGetExactlyOneBackslashOnEachSide) {
    const struct {
        const char16_t* suffix;
        const char16_t* root;
    } cases[] = {{u"\\Company\\Product", u"Company\\Product\\"},
                 {u"Company\\Product\\", u"Company\\Product\\"},
                 {u"", u""},
                 {nullptr, u""}};
    for (const auto& c : cases) {
        SetupFileNameTables(c.suffix);
        EXPECT_EQ(GetUserRootFolder(1), documents + c.root);
    }
}

TEST_F(FileNameTest, UnknownKindsGiveTheEmptyTextWithoutALogLine) {
    WCHAR buf[MAX_PATH];
    for (int kind : {28, -1, 1000}) {
        EXPECT_EQ(std::u16string(CreateFileName(kind, u"x")), u"");
        EXPECT_EQ(CreateFileName(buf, MAX_PATH, kind, u"x"), (HRESULT)0x8007054F);
        EXPECT_EQ(buf[0], 0);
    }
    EXPECT_EQ(CreateUserFileName(buf, MAX_PATH, 5, u"x"), (HRESULT)0x8007054F);
    EXPECT_EQ(log.text(), "");
}

TEST_F(FileNameTest, BufferErrorsEmptyTheBufferAndAreLogged) {
    WCHAR buf[MAX_PATH];
    EXPECT_EQ(CreateFileName(nullptr, 10, 0, u"x"), E_INVALIDARG);
    EXPECT_TRUE(log.contains("error: CreateFileName: 80070057 ")) << log.text();
    EXPECT_EQ(CreateFileName(buf, 0, 0, u"x"), STRSAFE_E_INSUFFICIENT_BUFFER);
    buf[0] = u'q';
    EXPECT_EQ(CreateFileName(buf, program.size() + 3, 0, u"abc"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(CreateFileName(buf, program.size() + 4, 0, u"abc"), S_OK);
    EXPECT_EQ(std::u16string(buf), program + u"abc");
    EXPECT_EQ(CreateUserFileName(buf, 5, 1, 3), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_TRUE(log.contains("error: CreateFileName: 8007007a ")) << log.text();
    const std::u16string longname(300, u'n');
    EXPECT_EQ(std::u16string(CreateFileName(0, longname.c_str())), u"")
        << "the returning form has 260 to spare";
}

TEST_F(FileNameTest, NamesThatLeaveTheirFolderAreRefused) {
    WCHAR buf[MAX_PATH];
    const struct {
        bool user;
        int kind;
        const char16_t* a;
        const char16_t* b;
    } refused[] = {
        {false, 4, u"..\\..\\secret", nullptr},
        {false, 0, u"\\etc\\passwd", nullptr},
        {false, 6, u"a/../../b", nullptr},
        {false, 3, u"C:\\x", nullptr},
        {true, 3, u"..", u"x"},
        {true, 3, u"a", u"..\\..\\x"},
        {true, 4, u"a\\..\\..\\x", nullptr},
        {true, 4, u"..", nullptr},
    };
    for (const auto& c : refused) {
        log.clear();
        const HRESULT hr = c.user ? CreateUserFileName(buf, MAX_PATH, c.kind, c.a, c.b)
                                  : CreateFileName(buf, MAX_PATH, c.kind, c.a);
        EXPECT_EQ(hr, E_INVALIDARG) << Utf16ToUtf8(c.a);
        EXPECT_EQ(buf[0], 0);
        EXPECT_TRUE(log.contains("leaves its folder")) << log.text();
    }
    EXPECT_EQ(CreateFileName(buf, MAX_PATH, 4, u"a..b\\..c"), S_OK) << "dots inside names are fine";
    EXPECT_EQ(CreateUserFileName(buf, MAX_PATH, 0, u"\\abs\\log.txt"), S_OK)
        << "write kind 0 is the program's own";
}

} // namespace

} // namespace FileName_test
