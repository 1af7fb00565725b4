// The account group of the settings tab: the account text and its blob, the password kept in the secret
// store (or for the session only), the move of a password out of an old blob, the request's account and the
// clear button.
#include "app/DialogSupport.h"
#include "app/Settings.h"
#include "launcher/LauncherDialog.h"
#include "launcher/settings/Account.h"
#include "platform/secret/secret.h"
#include "platform/win32/wstring.h"
#include "qlib/LocalText.h"
#include "qlib/RegistrySettings.h"
#include "tests/launcher/SettingsPageFixture.h"
#include "tests/support/platform/FakeSecretStore.h"
#include "tests/support/qlib/LogCapture.h"

namespace Account_test {

namespace {

using testsupport::ItemText;

class AccountTest : public testsupport::SettingsPageTest {
  protected:
    void SetUp() override {
        SettingsPageTest::SetUp();
        platform::SetAccountSecretStore(&store);
        g_settings.connectNetwork = 1;
        g_settings.userAccount.clear();
        launcher::SetLoginFlag(false);
    }
    void TearDown() override {
        platform::SetAccountSecretStore(nullptr);
        g_settings.userAccount.clear();
        SetConnectionAnswers(nullptr, 0);
        launcher::SetLoginFlag(false);
        SettingsPageTest::TearDown();
    }
    // The account group as an edition that offers accounts shows it.
    static void ShowAccountGroup(HWND page) {
        for (int id : {1289, 1290, 1291, 1292, 1293, 1294})
            ShowWindow(GetDlgItem(page, id), SW_SHOW);
    }
    // Types a user name and a password into the page's edits.
    int TypeAccount(const char16_t* user, const char16_t* password) {
        return OnPage([&](HWND page) {
            ShowAccountGroup(page);
            EXPECT_TRUE(DialogType(GetDlgItem(page, 1290), user));
            EXPECT_TRUE(DialogType(GetDlgItem(page, 1292), password));
        });
    }
    // What the page shows in the user name and password edits.
    std::pair<std::u16string, std::u16string> ShownAccount() {
        std::pair<std::u16string, std::u16string> shown;
        OnPage([&](HWND page) { shown = {ItemText(page, 1290), ItemText(page, 1292)}; });
        return shown;
    }
    // The account text of the blob stored in "UserAccount" ("<none>" when absent).
    static std::string StoredText() {
        std::vector<BYTE> blob(4096);
        DWORD got = 0;
        if (!RegReadValue(u"main", u"UserAccount", blob.data(), (DWORD)blob.size(), &got))
            return "<none>";
        blob.resize(got);
        std::string text;
        return launcher::DecodeAccountBlob(blob, &text) ? text : "<broken>";
    }
    static void StoreBlob(const std::string& text) {
        g_settings.userAccount = launcher::EncodeAccountBlob(text);
        RegWriteValue(u"main", u"UserAccount", REG_BINARY, g_settings.userAccount.data(),
                      (DWORD)g_settings.userAccount.size());
    }
    std::string Secret(const std::string& user) {
        auto it = store.secrets.find({launcher::kAccountProduct, user});
        return it == store.secrets.end() ? "<none>" : it->second;
    }

    testsupport::FakeSecretStore store;
};

TEST_F(AccountTest, TypedAccountKeepsItsPasswordInTheSecretStoreOnly) {
    testsupport::LogCapture log;
    launcher::SetLoginFlag(true);
    TypeAccount(u"a&b", u"p&w d");
    EXPECT_EQ(StoredText(), "username=a%26b&password=");
    EXPECT_EQ(g_settings.userAccount, launcher::EncodeAccountBlob("username=a%26b&password="));
    EXPECT_EQ(Secret("a&b"), "p&w d");
    EXPECT_FALSE(launcher::LoginFlag());
    EXPECT_FALSE(log.contains("p&w d"));
    EXPECT_EQ(ShownAccount(), std::make_pair(std::u16string(u"a&b"), std::u16string(u"p&w d")));
    // Another user name takes the password along; none stays under the old one.
    TypeAccount(u"carol", u"p&w d");
    EXPECT_EQ(Secret("a&b"), "<none>");
    EXPECT_EQ(Secret("carol"), "p&w d");
    // An empty password keeps nothing.
    TypeAccount(u"carol", u"");
    EXPECT_TRUE(store.secrets.empty());
}

TEST_F(AccountTest, WithoutASecretStoreThePasswordLastsForTheSession) {
    store.reachable = false;
    testsupport::LogCapture log;
    TypeAccount(u"dave", u"hunter2");
    EXPECT_TRUE(log.contains("the account password is kept for this session only")) << log.text();
    EXPECT_FALSE(log.contains("hunter2"));
    EXPECT_EQ(StoredText(), "username=dave&password=");
    EXPECT_EQ(ShownAccount().second, u"hunter2");
}

TEST_F(AccountTest, PasswordOfAnOlderBlobMovesToTheStoreWhenTheLauncherOpens) {
    StoreBlob("username=erin&password=s%26cret");
    EXPECT_EQ(ShownAccount(), std::make_pair(std::u16string(u"erin"), std::u16string(u"s&cret")));
    EXPECT_EQ(StoredText(), "username=erin&password=");
    EXPECT_EQ(Secret("erin"), "s&cret");
}

TEST_F(AccountTest, RequestsCarryTheNameWithThePasswordFromTheStore) {
    struct Case {
        const char* blob;
        bool kept;
        const char* sent;
    } cases[] = {
        {"username=fay&password=", true, "username=fay&password=open%20sesame"},
        {"username=fay&password=", false, "username=fay&password="},
        {"username=fay&password=old", true, "username=fay&password=old"},
    };
    for (const Case& c : cases) {
        store.secrets.clear();
        if (c.kept)
            store.secrets[{launcher::kAccountProduct, "fay"}] = "open sesame";
        StoreBlob(c.blob);
        std::string sent;
        ASSERT_TRUE(launcher::DecodeAccountBlob(launcher::RequestAccountBlob(), &sent));
        EXPECT_EQ(sent, c.sent) << c.blob << " " << c.kept;
    }
    g_settings.userAccount.clear();
    EXPECT_TRUE(launcher::RequestAccountBlob().empty());
}

TEST_F(AccountTest, ClearAsksAndOnYesForgetsTheAccount) {
    for (int answer : {IDNO, IDYES}) {
        StoreBlob("username=gus&password=");
        store.secrets[{launcher::kAccountProduct, "gus"}] = "pw";
        const char* pairs[] = {"nickname", "Gus"};
        SetConnectionAnswers(pairs, 1);
        launcher::SetLoginFlag(true);
        boxAnswer = answer;
        boxes.clear();
        std::pair<std::u16string, std::u16string> shown;
        OnPage([&](HWND page) {
            ShowAccountGroup(page);
            EXPECT_TRUE(DialogClick(GetDlgItem(page, 1293)));
            shown = {ItemText(page, 1290), ItemText(page, 1292)};
        });
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Question|" + Utf16ToUtf8(INTERNATIONAL::system_text.get(
                                              INTERNATIONAL::SYSTEM_CLEAR_ACCOUNT)));
        const bool cleared = answer == IDYES;
        EXPECT_EQ(StoredText(), cleared ? "<none>" : "username=gus&password=");
        EXPECT_EQ(g_settings.userAccount.empty(), cleared);
        EXPECT_EQ(Secret("gus"), cleared ? "<none>" : "pw");
        EXPECT_EQ(FindAnswerValue("nickname") == nullptr, cleared);
        EXPECT_EQ(launcher::LoginFlag(), !cleared);
        EXPECT_EQ(shown.first, cleared ? u"" : u"gus");
        EXPECT_EQ(shown.second, cleared ? u"" : u"pw");
    }
}

TEST_F(AccountTest, AccountTextsReadTheirFields) {
    struct Case {
        const char* text;
        bool hasUser;
        const char* user;
        const char* password;
    } cases[] = {
        {"username=a%26b&password=c%3Dd", true, "a&b", "c=d"},
        {"username=solo", true, "solo", ""},
        {"password=first&username=late", true, "late", ""}, // the password is looked for behind the name only
        {"nothing here", false, "", ""},
        {"username=%4&password=%", true, "%4", "%"},
    };
    for (const Case& c : cases) {
        const launcher::AccountFields f = launcher::ParseAccountText(c.text);
        EXPECT_EQ(f.hasUser, c.hasUser) << c.text;
        EXPECT_EQ(f.user, c.user) << c.text;
        EXPECT_EQ(f.password, c.password) << c.text;
    }
    EXPECT_EQ(launcher::ComposeAccountText("a b&c", "x/y"), "username=a%20b%26c&password=x%2Fy");
    std::string text;
    EXPECT_FALSE(launcher::DecodeAccountBlob({'Z', 'F', 1, 2, 3}, &text));
}

} // namespace

} // namespace Account_test
