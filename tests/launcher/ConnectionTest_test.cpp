// The connection test: the reading of the login page's answer, the test the settings page runs on its worker
// thread against a server inside the test, and the script functions that read the login state.
#include "app/DialogSupport.h"
#include "app/Settings.h"
#include "launcher/LauncherScript.h"
#include "launcher/settings/Account.h"
#include "launcher/settings/ConnectionTest.h"
#include "platform/secret/secret.h"
#include "platform/win32/wstring.h"
#include "qlib/LocalText.h"
#include "qlib/RegistrySettings.h"
#include "tests/launcher/SettingsPageFixture.h"
#include "tests/support/platform/FakeSecretStore.h"
#include "tests/support/platform/LoopbackHttpServer.h"

#include <lua.hpp>

namespace ConnectionTest_test {

namespace {

using launcher::LoginAnswer;
using launcher::ParseLoginAnswer;
using testsupport::LoopbackHttpServer;
using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(LoginAnswer, CodeMessageAndPairs) {
    struct Case {
        const char* answer;
        int code;
        const char* message;
        Pairs pairs;
    } cases[] = {
        {"100 Welcome\nnickname=Mi\nempty=\n", 100, "Welcome", {{"nickname", "Mi"}, {"empty", ""}}},
        // CR LF lines: keys keep the LF the previous token left.
        {"100 Welcome\r\nnickname=Mi\r\nempty=\r\n", 100, "Welcome", {{"\nnickname", "Mi"}, {"\nempty", ""}}},
        // Every line end behind an empty value stays in front of the next key.
        {"100 Hi\na=\n\nb=2\n", 100, "Hi", {{"a", ""}, {"\n\nb", "2"}}},
        {"100", 100, "", {}},
        // Only the code's own delimiter goes: the message keeps the spaces in front of it.
        {"  250   spaced out\n", 250, "  spaced out", {}},
        {"", -1, "Error", {}},
        {"   ", -1, "Error", {}},
        // A key without a value ends the reading and is dropped; the value runs to the line end.
        {"7 m\nk=v=w\nlonely", 7, "m", {{"k", "v=w"}}},
        {"7 m\nk=v\nx=", 7, "m", {{"k", "v"}}},
        {"abc message", 0, "message", {}},
    };
    for (const Case& c : cases) {
        const LoginAnswer a = ParseLoginAnswer(c.answer);
        EXPECT_EQ(a.code, c.code) << ::testing::PrintToString(std::string(c.answer));
        EXPECT_EQ(a.message, c.message) << ::testing::PrintToString(std::string(c.answer));
        EXPECT_EQ(a.pairs, c.pairs) << ::testing::PrintToString(std::string(c.answer));
    }
}

TEST(LoginAnswer, KeepsTheFirst128PairsOfALongAnswer) {
    std::string answer = "100 many\n";
    for (int i = 0; i < 129; ++i)
        answer += "k" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    const LoginAnswer a = ParseLoginAnswer(answer.c_str());
    ASSERT_EQ(a.pairs.size(), launcher::kMaxLoginPairs);
    EXPECT_EQ(a.pairs.back(), std::make_pair(std::string("k127"), std::string("127")));
}

class ConnectionPageTest : public testsupport::SettingsPageTest {
  protected:
    void SetUp() override {
        SettingsPageTest::SetUp();
        platform::SetAccountSecretStore(&store);
        const std::u16string base = Utf8ToUtf16(server.Base());
        RegWriteValue(u"main", u"InfoServerBase", REG_SZ, base.c_str(), (DWORD)(base.size() + 1) * 2);
        g_settings.connectNetwork = 1;
        g_settings.userAccount = launcher::EncodeAccountBlob("username=mia&password=");
        store.secrets[{launcher::kAccountProduct, "mia"}] = "pw";
        launcher::SetLoginFlag(false);
        SetConnectionAnswers(nullptr, 0);
    }
    void TearDown() override {
        platform::SetAccountSecretStore(nullptr);
        g_settings.userAccount.clear();
        SetConnectionAnswers(nullptr, 0);
        launcher::SetLoginFlag(false);
        SettingsPageTest::TearDown();
    }
    // Presses the test button and waits for its box; the button's state afterwards.
    struct Button {
        bool enabled = false;
        std::u16string text, during;
    };
    Button RunTest() {
        Button button;
        HWND shown = nullptr;
        OnPage(
            [&](HWND page) {
                for (int id : {1289, 1290, 1291, 1292, 1293, 1294})
                    ShowWindow(GetDlgItem(page, id), SW_SHOW);
                shown = page;
                EXPECT_TRUE(DialogClick(GetDlgItem(page, 1294)));
                button.during = testsupport::ItemText(page, 1294);
                EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 1294)));
            },
            [&] {
                if (!shown || launcher::ConnectionTestRunning())
                    return false;
                button.enabled = IsWindowEnabled(GetDlgItem(shown, 1294));
                button.text = testsupport::ItemText(shown, 1294);
                return true;
            });
        return button;
    }
    static std::string Text(uint32_t id) { return Utf16ToUtf8(INTERNATIONAL::system_text.get(id)); }

    testsupport::FakeSecretStore store;
    LoopbackHttpServer server;
};

TEST_F(ConnectionPageTest, AnswersShowTheirBoxAndSetTheLoginOnSuccessOnly) {
    struct Case {
        std::string body;
        bool flagBefore;
        std::string box;
        bool flagAfter;
        const char* nickname;
    } cases[] = {
        // "ようこそ" in code page 932.
        {"100 \x82\xe6\x82\xa4\x82\xb1\x82\xbb\nnickname=Mi\nempty=\n", false,
         Text(INTERNATIONAL::SYSTEM_LOGIN_SUCCEEDED) + "|ようこそ", true, "Mi"},
        {"200 Wrong password\nnickname=No\n", false, "Error|Wrong password", false, "No"},
        {"200 Wrong password\n", true, "Error|Wrong password", true, nullptr},
        {"", false, "Error|Error", false, nullptr},
        {"100", false, Text(INTERNATIONAL::SYSTEM_LOGIN_SUCCEEDED) + "|", true, nullptr},
    };
    for (const Case& c : cases) {
        server.SetHandler([&](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Ok(c.body); });
        launcher::SetLoginFlag(c.flagBefore);
        boxes.clear();
        const Button button = RunTest();
        EXPECT_EQ(boxes, std::vector<std::string>{c.box}) << c.body;
        EXPECT_EQ(launcher::LoginFlag(), c.flagAfter) << c.body;
        EXPECT_EQ(launcher::IsLoggedIn(), c.flagAfter) << c.body;
        const char* nickname = FindAnswerValue("NICKNAME");
        EXPECT_STREQ(nickname, c.nickname) << c.body;
        EXPECT_EQ(button.during, Utf8ToUtf16(Text(INTERNATIONAL::SYSTEM_LOGGING_IN)));
        EXPECT_TRUE(button.enabled);
        EXPECT_EQ(button.text, Utf8ToUtf16(Text(INTERNATIONAL::SYSTEM_LOGIN_TEST)));
    }
    // Each request is the login page with the query and the account, its password from the secret store.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].target.rfind("/velmorra_2/../login.html?product=velmorra_2&", 0), 0u);
    std::string account = requests[0].target.substr(requests[0].target.find("&account=") + 9);
    EXPECT_FALSE(account.empty());
}

TEST_F(ConnectionPageTest, FailedRequestsSayTheConnectionFailedAndKeepTheLogin) {
    struct Case {
        bool consent, account;
    } cases[] = {{true, true}, {false, true}, {true, false}};
    for (const Case& c : cases) {
        g_settings.connectNetwork = c.consent;
        if (!c.account)
            g_settings.userAccount.clear();
        // A server that closes the connection without an answer.
        server.SetHandler([](const LoopbackHttpServer::Request&) {
            LoopbackHttpServer::Answer a;
            a.bytes = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n";
            a.closeAfter = a.bytes.size();
            return a;
        });
        const char* pairs[] = {"nickname", "Kept"};
        SetConnectionAnswers(pairs, 1);
        launcher::SetLoginFlag(true);
        boxes.clear();
        // Without consent the button is disabled: the test runs from the code alone.
        if (c.consent) {
            RunTest();
        } else {
            OnPage([](HWND page) { launcher::ConnectionTest(page); });
        }
        EXPECT_EQ(boxes, std::vector<std::string>{"Error|" + Text(INTERNATIONAL::SYSTEM_CONNECTION_FAILED)});
        EXPECT_TRUE(launcher::LoginFlag());
        EXPECT_STREQ(FindAnswerValue("nickname"), "Kept");
    }
}

TEST_F(ConnectionPageTest, ClosingThePageWaitsForTheTestAndKeepsItsLogin) {
    server.SetHandler([](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Answer a = LoopbackHttpServer::Ok("100 late\nnickname=Late\n");
        a.stallMs = 300;
        return a;
    });
    OnPage([](HWND page) {
        for (int id : {1289, 1290, 1291, 1292, 1293, 1294})
            ShowWindow(GetDlgItem(page, id), SW_SHOW);
        EXPECT_TRUE(DialogClick(GetDlgItem(page, 1294)));
    });
    EXPECT_FALSE(launcher::ConnectionTestRunning());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(launcher::LoginFlag());
    EXPECT_STREQ(FindAnswerValue("nickname"), "Late");
}

TEST_F(ConnectionPageTest, ScriptsReadTheLoginStateAndSessionValues) {
    lua_State* L = luaL_newstate();
    launcher::OpenLauncherPackage(L);
    auto run = [L](const char* code) {
        std::string out;
        if (luaL_dostring(L, code) != 0)
            return std::string("error: ") + lua_tostring(L, -1);
        out = lua_isnil(L, -1)       ? "nil"
              : lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                                     : lua_tostring(L, -1);
        lua_settop(L, 0);
        return out;
    };
    const char* pairs[] = {"Nickname", "Mi", "empty", ""};
    SetConnectionAnswers(pairs, 2);
    EXPECT_EQ(run("return _GetLoginParam('nickname')"), "Mi");
    EXPECT_EQ(run("return _GetLoginParam('empty')"), "");
    EXPECT_EQ(run("return _GetLoginParam('missing')"), "nil");
    struct Case {
        bool consent, flag;
        const char* result;
    } cases[] = {{true, true, "true"}, {false, true, "false"}, {true, false, "false"}};
    for (const Case& c : cases) {
        g_settings.connectNetwork = c.consent;
        launcher::SetLoginFlag(c.flag);
        EXPECT_EQ(run("return IsLogin()"), c.result);
    }
    lua_close(L);
}

} // namespace

} // namespace ConnectionTest_test
