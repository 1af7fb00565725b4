#include "launcher/settings/Account.h"

#include "app/DialogSupport.h"
#include "app/Settings.h"
#include "launcher/settings/ConnectionTest.h"
#include "platform/secret/secret.h"
#include "platform/win32/codepage.h"
#include "platform/win32/memory.h"
#include "qlib/Base64.h"
#include "qlib/LocalText.h"
#include "qlib/RegistrySettings.h"
#include "qlib/Zip.h"
#include "qlib/log.h"

#include <atomic>
#include <cstring>
#include <memory>

namespace launcher {

const char kAccountProduct[] = "velmorra_2";

namespace {

std::atomic<bool> g_loginFlag{false};

// The account text's size limit, its terminating zero included, and the longest field an edit gives.
constexpr size_t kAccountTextSize = 1024;
constexpr int kFieldSize = 80;

// Overwrites a text that held a password before it goes.
void Wipe(std::string& text) {
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

// The text of a field ("name=" up to the next "&"), percent-decoded; `from` moves behind it.
bool Field(std::string_view text, std::string_view name, size_t* from, std::string* out) {
    const size_t at = text.find(name, *from);
    if (at == std::string_view::npos)
        return false;
    const size_t start = at + name.size();
    size_t end = text.find('&', start);
    if (end == std::string_view::npos)
        end = text.size();
    *from = end;
    std::string raw(text.substr(start, end - start));
    std::unique_ptr<char[]> decoded(url_decode(raw.c_str()));
    Wipe(raw);
    if (decoded) {
        out->assign(decoded.get());
        std::memset(decoded.get(), 0, out->size());
    }
    return true;
}

std::string Encoded(const std::string& text) {
    std::unique_ptr<char[]> coded(url_encode(text.c_str()));
    std::string out = coded ? coded.get() : "";
    if (coded)
        std::memset(coded.get(), 0, out.size());
    return out;
}

std::u16string AccountWide(const std::string& narrow) {
    std::u16string wide(narrow.size(), u'\0');
    wide.resize((size_t)std::max(
        0, MultiByteToWideChar(CP_ACP, 0, narrow.data(), (int)narrow.size(), wide.data(), (int)wide.size())));
    return wide;
}

std::string ReadField(HWND page, int id) {
    char buffer[kFieldSize] = {};
    GetDlgItemTextA(page, id, buffer, kFieldSize);
    std::string text(buffer, strnlen(buffer, kFieldSize));
    std::memset(buffer, 0, sizeof buffer);
    return text;
}

void WriteBlob(std::vector<BYTE> blob) {
    g_settings.userAccount = std::move(blob);
    if (g_settings.userAccount.empty())
        RegEraseValue(u"main", u"UserAccount");
    else
        RegWriteValue(u"main", u"UserAccount", REG_BINARY, g_settings.userAccount.data(),
                      (DWORD)g_settings.userAccount.size());
}

// The password goes to the secret store; without one it stays in memory for this run only.
void KeepPassword(const std::string& user, const std::string& password) {
    if (password.empty()) {
        platform::EraseAccountSecret(kAccountProduct, user);
        return;
    }
    if (platform::StoreAccountSecret(kAccountProduct, user, password) == platform::SecretPlace::kSession)
        quillon::log_print("Warning: no secret store answers; the account password is kept for this session "
                           "only.");
}

// The stored account's fields; false when none is stored or it does not unpack.
bool StoredFields(AccountFields* fields) {
    std::string text;
    if (g_settings.userAccount.empty() || !DecodeAccountBlob(g_settings.userAccount, &text))
        return false;
    *fields = ParseAccountText(text);
    Wipe(text);
    return true;
}

} // namespace

AccountFields::~AccountFields() {
    Wipe(password);
}

std::string ComposeAccountText(const std::string& user, const std::string& password) {
    std::string text = "username=" + Encoded(user);
    std::string coded = Encoded(password);
    text += "&password=" + coded;
    Wipe(coded);
    if (text.size() >= kAccountTextSize) {
        // The fields are bounded by the space the text has; an edit's 79 characters never reach it.
        Wipe(text);
        return "username=&password=";
    }
    return text;
}

AccountFields ParseAccountText(std::string_view text) {
    AccountFields fields;
    size_t from = 0;
    fields.hasUser = Field(text, "username=", &from, &fields.user);
    if (fields.hasUser)
        Field(text, "password=", &from, &fields.password);
    return fields;
}

bool DecodeAccountBlob(const std::vector<BYTE>& blob, std::string* text) {
    DWORD size = 0;
    BYTE* raw = ZipToByte(blob.data(), blob.size(), &size);
    if (!raw)
        return false;
    text->assign((const char*)raw, strnlen((const char*)raw, size));
    std::memset(raw, 0, size);
    LocalFree(raw);
    return true;
}

std::vector<BYTE> EncodeAccountBlob(const std::string& text) {
    DWORD size = 0;
    BYTE* blob = ByteToZip(6, text.c_str(), (DWORD)text.size() + 1, &size);
    if (!blob)
        return {};
    std::vector<BYTE> out(blob, blob + size);
    LocalFree(blob);
    return out;
}

std::vector<BYTE> RequestAccountBlob() {
    const std::vector<BYTE> stored = g_settings.userAccount;
    AccountFields fields;
    std::string password;
    if (!StoredFields(&fields) || !fields.hasUser || !fields.password.empty() ||
        !platform::LookupAccountSecret(kAccountProduct, fields.user, &password))
        return stored;
    std::string text = ComposeAccountText(fields.user, password);
    std::vector<BYTE> blob = EncodeAccountBlob(text);
    Wipe(text);
    Wipe(password);
    return blob.empty() ? stored : blob;
}

void SecureStoredAccount() {
    AccountFields fields;
    if (!StoredFields(&fields) || !fields.hasUser || fields.password.empty())
        return;
    KeepPassword(fields.user, fields.password);
    std::vector<BYTE> blob = EncodeAccountBlob(ComposeAccountText(fields.user, ""));
    if (!blob.empty())
        WriteBlob(std::move(blob));
}

void FillAccountControls(HWND page) {
    CheckDlgButton(page, 1287, g_settings.connectNetwork ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, 1288, g_settings.autoUpdate ? BST_CHECKED : BST_UNCHECKED);
    for (int id : {1288, 1289, 1291, 1290, 1292, 1293, 1294})
        if (HWND c = GetDlgItem(page, id))
            EnableWindow(c, g_settings.connectNetwork ? TRUE : FALSE);
    AccountFields fields;
    if (StoredFields(&fields) && fields.hasUser) {
        if (fields.password.empty())
            platform::LookupAccountSecret(kAccountProduct, fields.user, &fields.password);
        SetDlgItemTextW(page, 1290, AccountWide(fields.user).c_str());
        std::u16string password = AccountWide(fields.password);
        SetDlgItemTextW(page, 1292, password.c_str());
        std::fill(password.begin(), password.end(), u'\0');
    }
    const bool testing = ConnectionTestRunning();
    if (HWND test = GetDlgItem(page, 1294)) {
        SetWindowTextW(test, INTERNATIONAL::system_text.get(testing ? INTERNATIONAL::SYSTEM_LOGGING_IN
                                                                    : INTERNATIONAL::SYSTEM_LOGIN_TEST));
        if (testing)
            EnableWindow(test, FALSE);
    }
}

void StoreUserAccount(HWND page) {
    const std::string user = ReadField(page, 1290);
    std::string password = ReadField(page, 1292);
    // A password kept under a user name the account no longer has goes.
    AccountFields before;
    if (StoredFields(&before) && before.hasUser && before.user != user)
        platform::EraseAccountSecret(kAccountProduct, before.user);
    KeepPassword(user, password);
    Wipe(password);
    WriteBlob(EncodeAccountBlob(ComposeAccountText(user, "")));
    SetLoginFlag(false);
}

void ClearUserAccount(HWND page) {
    if (MessageBoxW(page, INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_CLEAR_ACCOUNT),
                    INTERNATIONAL::system_text.get(INTERNATIONAL::SYSTEM_TITLE_QUESTION),
                    MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    AccountFields fields;
    if (StoredFields(&fields) && fields.hasUser)
        platform::EraseAccountSecret(kAccountProduct, fields.user);
    WriteBlob({});
    SetConnectionAnswers(nullptr, 0);
    SetDlgItemTextW(page, 1290, u"");
    SetDlgItemTextW(page, 1292, u"");
    SetLoginFlag(false);
}

bool LoginFlag() {
    return g_loginFlag.load();
}

void SetLoginFlag(bool set) {
    g_loginFlag = set;
}

bool IsLoggedIn() {
    return g_settings.connectNetwork && LoginFlag();
}

} // namespace launcher
