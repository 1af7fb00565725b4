// The update server's answer, the offer, the download into the update folder with its progress dialog, a
// cancelled download and the names of files that are refused.
#include "launcher/online/InfoQuery.h"
#include "qlib/RegistrySettings.h"
#include "launcher/online/UpdateCheck.h"
#include "platform/win32/paths.h"
#include "platform/win32/wstring.h"
#include "qlib/LocalText.h"
#include "tests/launcher/online/OnlineFixture.h"

#include <filesystem>
#include <fstream>

namespace UpdateCheck_test {

namespace {

namespace fs = std::filesystem;
using launcher::UpdateEntry;
using testsupport::LoopbackHttpServer;

class UpdateCheckTest : public testsupport::OnlineTest {
  protected:
    fs::path Folder() const { return HostPathFromGamePath(launcher::UpdateFolder()); }
    std::vector<std::string> FolderFiles() const {
        std::vector<std::string> names;
        if (fs::exists(Folder()))
            for (const auto& e : fs::directory_iterator(Folder()))
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    // The server offers version 1.02 with the files given (name, bytes).
    void Offer(std::vector<std::pair<std::string, std::string>> files, const std::string& extraLines = "") {
        server.SetHandler([this, files, extraLines](const LoopbackHttpServer::Request& r) {
            if (r.target.rfind("/update/?", 0) == 0) {
                std::string answer = "101\nname=Demo\nmajor=1\nminor=2\nrevision=0\n" + extraLines;
                for (const auto& f : files)
                    answer += "file=" + server.Base() + "files/" + f.first + "\n";
                answer += "exec=" + server.Base() + "files/setup.sh";
                return LoopbackHttpServer::Ok(answer);
            }
            for (const auto& f : files)
                if (r.target == "/files/" + f.first) {
                    LoopbackHttpServer::Answer a = LoopbackHttpServer::Ok(f.second);
                    if (f.first == "slow.bin")
                        a.stallMs = 400;
                    return a;
                }
            return LoopbackHttpServer::Ok("not here", 404);
        });
    }
};

TEST(UpdateAnswer, CountsKeyLinesAfterTheFirstToken) {
    struct Case {
        const char* answer;
        bool offered;
        std::vector<UpdateEntry> entries;
    } cases[] = {
        {"101\nname=Demo\nmajor=1\nminor=2\nrevision=0\nfile=a\nfile=b\nexec=c",
         true,
         {{0, "Demo"}, {1, "1"}, {2, "2"}, {3, "0"}, {4, "a"}, {4, "b"}, {5, "c"}}},
        // Keys compare without regard to case; a key followed by anything but "=" does not count.
        {"101 NAME=x\nname =y\nMaJoR=3\nfilename=z\nother=1", true, {{0, "x"}, {1, "3"}}},
        // A CR before the LF stays in the value.
        {"101\r\nname=Demo\r\nfile=u\r\n", true, {{0, "Demo\r"}, {4, "u\r"}}},
        {"  101", true, {}},
        {"100\nname=x", false, {}},
        {"", false, {}},
        {"\r\n \n", false, {}},
    };
    for (const Case& c : cases) {
        std::vector<UpdateEntry> entries;
        EXPECT_EQ(launcher::ParseUpdateAnswer(c.answer, &entries), c.offered) << c.answer;
        if (!c.offered)
            continue;
        ASSERT_EQ(entries.size(), c.entries.size()) << c.answer;
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].key, c.entries[i].key);
            EXPECT_EQ(entries[i].value, c.entries[i].value);
        }
    }
    EXPECT_EQ(launcher::RevisionLetter(0), ' ');
    EXPECT_EQ(launcher::RevisionLetter(1), 'a');
    EXPECT_EQ(launcher::RevisionLetter(3), 'c');
}

TEST(UpdateAnswer, FileNamesThatCannotNameAFileOfTheFolderAreRefused) {
    struct Case {
        const char* url;
        const char* name;
    } cases[] = {
        {"https://u.example/a/setup.exe", "setup.exe"},
        {"https://u.example/a/data.bin?v=2#x", "data.bin"},
        {"https://u.example/a/..\\x", ""},
        {"https://u.example/a/a:b", ""},
        {"https://u.example/a/", ""},
        {"https://u.example/a/..", ""},
        {"https://u.example/a/.", ""},
        {"https://u.example/a/b\x01", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(launcher::UpdateFileName(c.url), c.name) << c.url;
}

TEST(UpdateAnswer, ProgressLineIsRewrittenAtMostEveryTenthOfASecond) {
    DWORD last = 1000;
    struct Step {
        DWORD now;
        bool nothingRead;
        bool due;
    } steps[] = {{1050, false, false}, {1099, false, false}, {1100, false, true}, {1150, false, false},
                 {1160, true, true},   {1180, false, false}, {1260, false, true}};
    for (const Step& s : steps)
        EXPECT_EQ(launcher::ProgressLineDue(s.now, &last, s.nothingRead), s.due) << s.now;
}

TEST_F(UpdateCheckTest, AcceptedOfferDownloadsEveryFileAndStartsNothing) {
    std::string big(300 * 1024, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (char)(i % 253);
    Offer({{"one.bin", big}, {"two.txt", "hello"}});
    AnswerBoxes(IDYES);
    std::u16string title;
    driver.onOpen = [&](HWND d, const std::string& name) {
        EXPECT_EQ(name, "download");
        title = testsupport::WindowText(d);
    };
    EXPECT_EQ(launcher::RunUpdateCheck(nullptr), 0);
    // The offer names "Demo" 1.02 with a space for revision 0.
    ASSERT_GE(boxes.size(), 2u);
    const std::string offer = Utf16ToUtf8(
        INTERNATIONAL::format_local(INTERNATIONAL::system_text.get(150),
                                    {std::u16string_view(u"Demo"), (int64_t)1, (int64_t)2, (int64_t)' '}));
    EXPECT_EQ(boxes[0], "Question|" + offer);
    EXPECT_NE(offer.find("Demo ver.1.02 "), std::string::npos);
    EXPECT_EQ(Utf16ToUtf8(title), Utf16ToUtf8(INTERNATIONAL::format_local(
                                      INTERNATIONAL::system_text.get(152),
                                      {std::u16string_view(u"Demo"), (int64_t)1, (int64_t)2, (int64_t)' '})));
    // The files are in the update folder; the installer's address was never asked, and the folder was opened
    // on the player's yes.
    EXPECT_EQ(FolderFiles(), (std::vector<std::string>{"one.bin", "two.txt"}));
    EXPECT_EQ(Read(Folder() / "one.bin"), big);
    EXPECT_EQ(Read(Folder() / "two.txt"), "hello");
    for (const auto& r : server.Requests())
        EXPECT_NE(r.target, "/files/setup.sh");
    EXPECT_NE(boxes.back().find(Folder().string()), std::string::npos);
    auto opened = Opened();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], Folder().string());
    // The check itself carries no account.
    EXPECT_EQ(server.Requests()[0].target.find("account="), std::string::npos);
}

TEST_F(UpdateCheckTest, DeclinedOfferOnlyTellsHowToTurnTheCheckOff) {
    Offer({{"one.bin", "1"}});
    AnswerBoxes(IDNO);
    EXPECT_EQ(launcher::RunUpdateCheck(nullptr), 0);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1], "Information|" + Utf16ToUtf8(INTERNATIONAL::system_text.get(151)));
    EXPECT_TRUE(driver.opened.empty());
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(UpdateCheckTest, CancelledDownloadDeletesWhatWasWritten) {
    Offer({{"one.bin", "first file"}, {"slow.bin", std::string(1000, 's')}});
    AnswerBoxes(IDYES);
    bool pressed = false;
    driver.onIdle = [&](HWND d, int) {
        // Once the first file is there, the player cancels and confirms.
        if (DialogName(d) == std::string("download") && fs::exists(Folder() / "one.bin") && !pressed) {
            pressed = true;
            DialogClick(GetDlgItem(d, IDCANCEL));
        }
    };
    EXPECT_EQ(launcher::RunUpdateCheck(nullptr), 0);
    ASSERT_EQ(driver.results.size(), 1u);
    EXPECT_EQ(driver.results[0], 3);
    EXPECT_TRUE(FolderFiles().empty());
    EXPECT_TRUE(Opened(0).empty());
}

TEST_F(UpdateCheckTest, UnusableFileNameOrMissingFileEndsTheDownload) {
    struct Case {
        std::string file;
        uint32_t text;
    } cases[] = {{"a:b", 155}, {"missing.bin", 154}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        boxes.clear();
        driver.results.clear();
        Offer({{c.file == "missing.bin" ? "other.bin" : c.file, "data"}}, "");
        if (c.file == "missing.bin")
            server.SetHandler([this, base = server.Base()](const LoopbackHttpServer::Request& r) {
                if (r.target.rfind("/update/?", 0) == 0)
                    return LoopbackHttpServer::Ok("101\nname=Demo\nfile=" + base + "files/missing.bin\n");
                // The size is answered, the file itself is not there any more.
                if (r.method == "GET" && r.target == "/files/missing.bin" && server.RequestCount() <= 2)
                    return LoopbackHttpServer::Ok("data");
                return LoopbackHttpServer::Ok("gone", 404);
            });
        AnswerBoxes(IDYES);
        EXPECT_EQ(launcher::RunUpdateCheck(nullptr), 0);
        ASSERT_EQ(driver.results.size(), 1u);
        EXPECT_EQ(driver.results[0], 3);
        bool shown = false;
        for (const std::string& b : boxes)
            shown = shown || b.rfind("Error|", 0) == 0;
        EXPECT_TRUE(shown);
    }
}

TEST_F(UpdateCheckTest, UnreachableServerLogsAndOffersNothing) {
    const std::u16string gone = u"http://127.0.0.1:1/";
    RegWriteValue(u"main", u"UpdateServerBase", REG_SZ, gone.c_str(), (DWORD)(gone.size() + 1) * 2);
    EXPECT_EQ(launcher::RunUpdateCheck(nullptr), 0);
    EXPECT_TRUE(boxes.empty());
}

} // namespace

} // namespace UpdateCheck_test
