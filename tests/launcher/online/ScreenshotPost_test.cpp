// Posting a screenshot: the rules page, the title and spoiler choice, the upload and what the server answers.
#include "launcher/online/ScreenshotPost.h"
#include "platform/win32/paths.h"
#include "platform/win32/wstring.h"
#include "qlib/LocalText.h"
#include "tests/launcher/online/OnlineFixture.h"

namespace ScreenshotPost_test {

namespace {

using testsupport::LoopbackHttpServer;

class ScreenshotPostTest : public testsupport::OnlineTest {
  protected:
    void SetUp() override {
        OnlineTest::SetUp();
        shot = home.write("data/ss/20240101_120000.png", "picture bytes");
    }
    // The server's rules page and its answer to the upload.
    void Serve(const std::string& rules, const std::string& upload) {
        server.SetHandler([=](const LoopbackHttpServer::Request& r) {
            if (r.target.rfind("/velmorra_2/../ss_regulation.php?", 0) == 0)
                return LoopbackHttpServer::Ok(rules);
            if (r.target.rfind("/velmorra_2/../ss_upload.php?", 0) == 0)
                return LoopbackHttpServer::Ok(upload);
            return LoopbackHttpServer::Ok("", 404);
        });
    }
    // Opens the dialog; `act` runs once it is up.
    void Post(std::function<void(HWND)> act) {
        driver.onOpen = [&](HWND d, const std::string&) { act(d); };
        launcher::OpenScreenshotPost(nullptr, GamePathFromHostPath(shot.string()).c_str());
    }
    static std::string Text(uint32_t id) { return Utf16ToUtf8(INTERNATIONAL::system_text.get(id)); }
    std::filesystem::path shot;
};

TEST_F(ScreenshotPostTest, RulesThatDoNotBeginWithAStarEndTheDialog) {
    Serve("Posting is closed today.", "100 ok");
    bool opened = false;
    Post([&](HWND) { opened = true; });
    EXPECT_FALSE(opened);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Error|Posting is closed today."}));
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(ScreenshotPostTest, EmptyTitleSendsNothing) {
    Serve("*Be kind.", "100 ok");
    std::u16string rules;
    Post([&](HWND d) {
        rules = testsupport::ItemText(d, 1303);
        DialogClick(GetDlgItem(d, 1433));
        DialogClick(GetDlgItem(d, IDCANCEL));
    });
    EXPECT_EQ(rules, u"*Be kind.");
    EXPECT_EQ(boxes, (std::vector<std::string>{"Information|" + Text(176)}));
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(ScreenshotPostTest, AnswerCodesChooseTheBox) {
    struct Case {
        std::string answer;
        std::string box;
    } cases[] = {
        {"100 Thank you!\r\nmore", "Information|Thank you!"},
        {"403 Not allowed", "Error|Not allowed"},
        {"50 busy", "Error|" + Text(167)},
        {"", "Error|Error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Serve("*rules", c.answer);
        boxes.clear();
        AnswerBoxes(IDYES);
        Post([&](HWND d) {
            DialogType(GetDlgItem(d, 1305), u"Sunset");
            DialogClick(GetDlgItem(d, 1306));
            DialogClick(GetDlgItem(d, 1433));
        });
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_NE(boxes[0].find("Sunset\r\n" + Text(179) + "\r\n" + Text(177)), std::string::npos);
        EXPECT_EQ(boxes[1], c.box);
    }
    const auto upload = server.Requests().back();
    EXPECT_NE(upload.body.find("name=\"comment\"\r\n\r\nSunset\r\n"), std::string::npos);
    EXPECT_NE(upload.body.find("name=\"secret\"\r\n\r\n1\r\n"), std::string::npos);
    EXPECT_NE(upload.body.find("name=\"ss\"; filename=\"20240101_120000.png\""), std::string::npos);
    EXPECT_NE(upload.body.find("picture bytes"), std::string::npos);
}

TEST_F(ScreenshotPostTest, TitleTakesAtMost140Characters) {
    Serve("*rules", "100 ok");
    std::u16string kept;
    Post([&](HWND d) {
        DialogType(GetDlgItem(d, 1305), std::u16string(150, u'x').c_str());
        kept = testsupport::ItemText(d, 1305);
        DialogClick(GetDlgItem(d, IDCANCEL));
    });
    EXPECT_EQ(kept.size(), 140u);
}

} // namespace

} // namespace ScreenshotPost_test
