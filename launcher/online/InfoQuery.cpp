#include "launcher/online/InfoQuery.h"

#include "app/Settings.h"
#include "launcher/LauncherSettings.h"
#include "launcher/settings/Account.h"
#include "platform/win32/wstring.h"
#include "qlib/Base64.h"
#include "qlib/LocalizeInfo.h"
#include "qlib/VersionBlock.h"
#include "qlib/string_cast.h"

#include <cstdio>
#include <memory>

namespace launcher {

namespace {

constexpr size_t kZipHeader = 12;

std::string WithSlash(std::u16string base) {
    std::string s = Utf16ToUtf8(base);
    if (s.empty() || s.back() != '/')
        s += '/';
    return s;
}

// The URL with the query appended ("&" when it already has one).
std::string WithQuery(std::string url, const std::string& query) {
    url += url.find('?') == std::string::npos ? "?" : "&";
    return url + query;
}

bool ReadAnswer(HttpClient& client, char (&answer)[kAnswerSize]) {
    size_t got = 0;
    // One byte stays for the terminating zero: an answer that fills the buffer does not fit.
    if (!client.Read(answer, kAnswerSize - 1, &got))
        return false;
    answer[got] = '\0';
    return true;
}

bool Allowed() {
    return g_settings.connectNetwork && !g_settings.userAccount.empty();
}

} // namespace

QueryFacts CurrentQueryFacts() {
    QueryFacts facts;
    if (const VS_FIXEDFILEINFO* v = GetModuleFileVersion()) {
        facts.major = HIWORD(v->dwProductVersionMS);
        facts.minor = LOWORD(v->dwProductVersionMS);
        facts.revision = HIWORD(v->dwProductVersionLS);
    }
    facts.locale = NarrowFromWide(INTERNATIONAL::LocalizeInfoEx::instance().tag.c_str());
    facts.account = RequestAccountBlob();
    return facts;
}

std::string BuildInfoQuery(const QueryFacts& facts, bool includeAccount, const char* encoding) {
    char head[160];
    std::snprintf(head, sizeof head, "product=%s&type=%s&major=%d&minor=%d&revision=%d", "velmorra_2",
                  "trial", facts.major, facts.minor, facts.revision);
    std::string query = head;
    if (!facts.locale.empty())
        query += "&locale=" + facts.locale;
    if (encoding && *encoding)
        query += std::string("&encoding=") + encoding;
    if (includeAccount && facts.account.size() > kZipHeader) {
        std::unique_ptr<char[]> coded(EncodeBase64(facts.account.data() + kZipHeader,
                                                   facts.account.size() - kZipHeader, nullptr, 0, true));
        if (coded)
            query += std::string("&account=") + coded.get();
    }
    return query;
}

std::string BuildInfoQuery(bool includeAccount, const char* encoding) {
    return BuildInfoQuery(CurrentQueryFacts(), includeAccount, encoding);
}

std::string InfoServerBase() {
    return WithSlash(ReadTextSetting(u"InfoServerBase", u"https://info.velmorra.invalid/"));
}

std::string UpdateServerBase() {
    return WithSlash(ReadTextSetting(u"UpdateServerBase", u"https://update.velmorra.invalid/"));
}

bool RequestServerPage(const char* page, const char* extraQuery, char (&answer)[kAnswerSize],
                       const char* encoding) {
    return FetchServerPage(ServerPageAddress(page, extraQuery, encoding), answer);
}

std::string ServerPageAddress(const char* page, const char* extraQuery, const char* encoding) {
    if (!Allowed())
        return {};
    std::string url = InfoServerBase();
    if (page)
        url += std::string("velmorra_2/") + page;
    url = WithQuery(url, BuildInfoQuery(true, encoding));
    if (extraQuery && *extraQuery)
        url += std::string("&") + extraQuery;
    return url;
}

bool FetchServerPage(const std::string& address, char (&answer)[kAnswerSize]) {
    answer[0] = '\0';
    if (address.empty())
        return false;
    HttpClient client;
    const bool ok = client.Get(address.c_str()) && ReadAnswer(client, answer);
    client.Close();
    if (!ok)
        answer[0] = '\0';
    return ok;
}

bool UploadToServer(const PostForm& form, char (&answer)[kAnswerSize], const char* encoding) {
    answer[0] = '\0';
    if (!Allowed())
        return false;
    const std::string url =
        WithQuery(InfoServerBase() + "velmorra_2/../ss_upload.php", BuildInfoQuery(true, encoding));
    HttpClient client;
    const bool ok = client.Post(url.c_str(), form) && ReadAnswer(client, answer);
    client.Close();
    if (!ok)
        answer[0] = '\0';
    return ok;
}

} // namespace launcher
