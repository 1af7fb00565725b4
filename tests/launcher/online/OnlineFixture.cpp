#include "tests/launcher/online/OnlineFixture.h"

#include "app/Settings.h"
#include "platform/win32/memory.h"
#include "platform/win32/wstring.h"
#include "platform/wininet/wininet.h"
#include "qlib/RegistrySettings.h"
#include "qlib/Zip.h"

namespace testsupport {

std::vector<std::string> OnlineTest::boxes;
int OnlineTest::boxAnswer = IDOK;

void OnlineTest::SetUp() {
    LauncherTest::SetUp();
    const std::u16string base = Utf8ToUtf16(server.Base());
    const std::u16string update = Utf8ToUtf16(server.Base() + "update/");
    RegWriteValue(u"main", u"InfoServerBase", REG_SZ, base.c_str(), (DWORD)(base.size() + 1) * 2);
    RegWriteValue(u"main", u"UpdateServerBase", REG_SZ, update.c_str(), (DWORD)(update.size() + 1) * 2);
    g_settings.connectNetwork = 1;
    StoreAccount("username=tester&password=secret");
    boxes.clear();
    AnswerBoxes(IDOK);
}

void OnlineTest::TearDown() {
    g_settings.connectNetwork = 0;
    g_settings.userAccount.clear();
    SetInternetTimeoutsForTesting(0, 0);
    LauncherTest::TearDown();
}

void OnlineTest::StoreAccount(const std::string& text) {
    g_settings.userAccount.clear();
    if (text.empty())
        return;
    DWORD size = 0;
    BYTE* blob = ByteToZip(6, text.c_str(), (DWORD)text.size() + 1, &size);
    ASSERT_NE(blob, nullptr);
    g_settings.userAccount.assign(blob, blob + size);
    LocalFree(blob);
}

void OnlineTest::AnswerBoxes(int answer) {
    boxAnswer = answer;
    SetMessageBoxHook([](LPCWSTR text, LPCWSTR caption, UINT type) {
        boxes.push_back(Utf16ToUtf8(caption ? caption : u"") + "|" + Utf16ToUtf8(text ? text : u""));
        return (type & 0xF) == MB_OK ? IDOK : boxAnswer;
    });
}

} // namespace testsupport
