// The WinINet calls against a server inside the test: URLs taken apart, GETs streamed through the bounded
// buffer, posts with their headers and bodies, answers that stall or break off, and the handles' checks.
#include "platform/win32/debug.h"
#include "platform/win32/lasterror.h"
#include "platform/wininet/curlreference.h"
#include "platform/wininet/wininet.h"
#include "tests/support/platform/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace WinInet_test {

namespace {

using testsupport::LoopbackHttpServer;

class WinInetTest : public ::testing::Test {
  protected:
    void SetUp() override {
        session = InternetOpenA(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        ASSERT_NE(session, nullptr);
    }
    void TearDown() override {
        InternetCloseHandle(session);
        SetInternetTimeoutsForTesting(0, 0);
    }
    // Reads a whole answer with reads of `chunk` bytes.
    static std::string ReadAll(HINTERNET request, DWORD chunk = 1000) {
        std::string out(chunk, '\0');
        std::string all;
        DWORD n = 0;
        while (InternetReadFile(request, out.data(), chunk, &n) && n > 0)
            all.append(out.data(), n);
        return all;
    }
    HINTERNET session = nullptr;
};

TEST_F(WinInetTest, UrlsAreTakenApartIntoTheCallersBuffers) {
    struct Case {
        const char* url;
        bool ok;
        int scheme;
        int port;
        const char* host;
        const char* path;
        const char* extra;
    } cases[] = {
        {"https://info.example.org/velmorra_2/../login.html?a=1&b=2", true, INTERNET_SCHEME_HTTPS, 443,
         "info.example.org", "/velmorra_2/../login.html", "?a=1&b=2"},
        {"http://127.0.0.1:8080/x#top", true, INTERNET_SCHEME_HTTP, 8080, "127.0.0.1", "/x", "#top"},
        {"HTTP://Example.org", true, INTERNET_SCHEME_HTTP, 80, "Example.org", "/", ""},
        {"ftp://example.org/file", false, 0, 0, "", "", ""},
        {"not a url", false, 0, 0, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        char scheme[32], host[256], user[128], password[128], path[2048], extra[1024];
        URL_COMPONENTSA parts{sizeof parts,    scheme, sizeof scheme, 0,           host,
                              sizeof host,     0,      user,          sizeof user, password,
                              sizeof password, path,   sizeof path,   extra,       sizeof extra};
        ASSERT_EQ(InternetCrackUrlA(c.url, 0, 0, &parts) != FALSE, c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(parts.nScheme, c.scheme);
        EXPECT_EQ(parts.nPort, c.port);
        EXPECT_STREQ(host, c.host);
        EXPECT_STREQ(path, c.path);
        EXPECT_STREQ(extra, c.extra);
    }
    // A part longer than its buffer fails.
    char tiny[4];
    URL_COMPONENTSA parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = tiny;
    parts.dwHostNameLength = sizeof tiny;
    EXPECT_FALSE(InternetCrackUrlA("https://long.example.org/", 0, 0, &parts));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
}

TEST_F(WinInetTest, GetStreamsALargeAnswerAndEndsASmallOneAtOnce) {
    std::string big(3 * 1024 * 1024 + 17, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (char)(i * 131 % 251);
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request& r) {
        return LoopbackHttpServer::Ok(r.target == "/big" ? big : "small answer");
    });
    HINTERNET request = InternetOpenUrlA(session, (server.Base() + "big").c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(request, nullptr);
    char length[32];
    DWORD size = sizeof length;
    ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, length, &size, nullptr));
    EXPECT_EQ(std::string(length, size), std::to_string(big.size()));
    DWORD status = 0, statusSize = sizeof status;
    ASSERT_TRUE(HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &statusSize,
                               nullptr));
    EXPECT_EQ(status, 200u);
    EXPECT_EQ(ReadAll(request, 70000), big);
    InternetCloseHandle(request);

    const auto start = std::chrono::steady_clock::now();
    request = InternetOpenUrlA(session, (server.Base() + "small").c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(request, nullptr);
    DWORD available = 0;
    ASSERT_TRUE(InternetQueryDataAvailable(request, &available, 0, 0));
    EXPECT_EQ(available, 12u);
    EXPECT_EQ(ReadAll(request), "small answer");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    InternetCloseHandle(request);
}

TEST_F(WinInetTest, PostSendsItsHeadersAndBodyAndKeepsDotDotInThePath) {
    LoopbackHttpServer server(
        [](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Ok("done"); });
    HINTERNET connection =
        InternetConnectA(session, "127.0.0.1", server.Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(connection, nullptr);
    HINTERNET request = HttpOpenRequestA(connection, "POST", "/velmorra_2/../ss_upload.php?x=1", nullptr,
                                         nullptr, nullptr, 0, 0);
    ASSERT_NE(request, nullptr);
    HttpAddRequestHeadersA(request, "Accept-Language: en\r\n", (DWORD)-1, HTTP_ADDREQ_FLAG_ADD);
    HttpAddRequestHeadersA(request, "Accept-Language: ja-JP\r\nCache-Control: no-cache\r\n", (DWORD)-1,
                           HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
    char body[] = "a%26b=c%3Dd%25";
    ASSERT_TRUE(HttpSendRequestA(request, "Content-Type: application/x-www-form-urlencoded\r\n", (DWORD)-1,
                                 body, (DWORD)std::strlen(body)));
    EXPECT_EQ(ReadAll(request), "done");
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/velmorra_2/../ss_upload.php?x=1");
    EXPECT_EQ(seen[0].body, body);
    EXPECT_EQ(seen[0].Header("Accept-Language"), "ja-JP");
    EXPECT_EQ(seen[0].Header("Cache-Control"), "no-cache");
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(WinInetTest, WrittenBodyMustMatchItsLength) {
    LoopbackHttpServer server(
        [](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Ok("ok"); });
    HINTERNET connection =
        InternetConnectA(session, "127.0.0.1", server.Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    for (int declared : {12, 11}) {
        HINTERNET request = HttpOpenRequestA(connection, "POST", "/upload", nullptr, nullptr, nullptr, 0, 0);
        const std::string length = "Content-Length: " + std::to_string(declared) + "\r\n";
        HttpAddRequestHeadersA(request, length.c_str(), (DWORD)-1, HTTP_ADDREQ_FLAG_ADD);
        INTERNET_BUFFERSA buffers{};
        buffers.dwStructSize = 40;
        ASSERT_TRUE(HttpSendRequestExA(request, &buffers, nullptr, 0, 0));
        DWORD written = 0;
        EXPECT_TRUE(InternetWriteFile(request, "hello ", 6, &written));
        EXPECT_TRUE(InternetWriteFile(request, "world", 5, &written));
        EXPECT_EQ(written, 5u);
        // Writing past the declared length fails; a body shorter than declared is never sent.
        EXPECT_FALSE(InternetWriteFile(request, "!!", 2, &written));
        EXPECT_EQ(HttpEndRequestA(request, nullptr, 0, 0) != FALSE, declared == 11);
        if (declared == 11) {
            EXPECT_EQ(ReadAll(request), "ok");
        }
        InternetCloseHandle(request);
    }
    InternetCloseHandle(connection);
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, "hello world");
    EXPECT_EQ(seen[0].Header("Content-Length"), "11");
}

TEST_F(WinInetTest, StalledOrBrokenAnswersFail) {
    SetInternetTimeoutsForTesting(2000, 300);
    LoopbackHttpServer server([](const LoopbackHttpServer::Request& r) {
        LoopbackHttpServer::Answer a = LoopbackHttpServer::Ok(std::string(5000, 'x'));
        if (r.target == "/stall-before")
            a.stallMs = 2000;
        if (r.target == "/stall-within") {
            a.closeAfter = 1000;
            a.pauseMs = 2000;
        }
        if (r.target == "/broken")
            a.closeAfter = 1000;
        return a;
    });
    const auto start = std::chrono::steady_clock::now();
    for (const char* target : {"broken", "stall-within"}) {
        SCOPED_TRACE(target);
        HINTERNET request = InternetOpenUrlA(session, (server.Base() + target).c_str(), nullptr, 0, 0, 0);
        ASSERT_NE(request, nullptr);
        char buffer[8192];
        DWORD n = 0, total = 0;
        BOOL ok = TRUE;
        while ((ok = InternetReadFile(request, buffer, sizeof buffer, &n)) && n > 0)
            total += n;
        EXPECT_FALSE(ok);
        EXPECT_EQ(total, 1000u - (DWORD)std::string("HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n"
                                                    "Connection: close\r\n\r\n")
                                     .size());
        InternetCloseHandle(request);
    }
    // The server answers one connection at a time: the stall before any answer comes last.
    EXPECT_EQ(InternetOpenUrlA(session, (server.Base() + "stall-before").c_str(), nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_TIMEOUT);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(WinInetTest, MissingHeadersAndWrongHandlesAreRefused) {
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Answer a;
        a.bytes = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nno length";
        return a;
    });
    HINTERNET request = InternetOpenUrlA(session, server.Base().c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(request, nullptr);
    char length[32];
    DWORD size = sizeof length;
    EXPECT_FALSE(HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH, length, &size, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_HTTP_HEADER_NOT_FOUND);
    EXPECT_EQ(ReadAll(request), "no length");
    // A session is not a request, and a closed handle is gone.
    DWORD n = 0;
    EXPECT_FALSE(InternetReadFile(session, length, 4, &n));
    EXPECT_TRUE(InternetCloseHandle(request));
    EXPECT_FALSE(InternetCloseHandle(request));
    EXPECT_EQ(InternetOpenUrlA(session, "file:///etc/passwd", nullptr, 0, 0, 0), nullptr);
}

// libcurl is loaded when the network is first used. Without it every call that needs it fails as an unreachable
// network does, with one log line for all of them, and nothing reaches the server; handles made before stay
// good, and the calls work again once the library is back.
TEST_F(WinInetTest, WithoutItsLibraryEveryCallFailsAsAnUnreachableNetworkWithOneLogLine) {
    LoopbackHttpServer server([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Ok("here"); });
    const std::string url = server.Base() + "page";
    HINTERNET connection =
        InternetConnectA(session, "127.0.0.1", server.Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
    ASSERT_NE(connection, nullptr);
    std::vector<std::string> log;
    SetDebugOutputSink([&](const std::string& text) { log.push_back(text); });
    UseCurlLibraryForTesting("libcurl-not-installed.so.4");

    struct Case {
        const char* call;
        std::function<bool()> succeeds;
    } cases[] = {
        {"InternetOpenA",
         [] {
             HINTERNET s = InternetOpenA(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
             return s && InternetCloseHandle(s);
         }},
        {"InternetCrackUrlA",
         [&] {
             char host[256];
             URL_COMPONENTSA parts{};
             parts.dwStructSize = sizeof parts;
             parts.lpszHostName = host;
             parts.dwHostNameLength = sizeof host;
             return InternetCrackUrlA(url.c_str(), 0, 0, &parts) != FALSE;
         }},
        {"InternetOpenUrlA",
         [&] {
             HINTERNET r = InternetOpenUrlA(session, url.c_str(), nullptr, 0, 0, 0);
             return r && InternetCloseHandle(r);
         }},
        {"HttpSendRequestA",
         [&] {
             HINTERNET r = HttpOpenRequestA(connection, "POST", "/form", nullptr, nullptr, nullptr, 0, 0);
             char body[] = "a=1";
             const bool ok = r && HttpSendRequestA(r, nullptr, 0, body, 3);
             const DWORD error = GetLastError();
             InternetCloseHandle(r);
             SetLastError(error);
             return ok;
         }},
        {"HttpEndRequestA",
         [&] {
             HINTERNET r = HttpOpenRequestA(connection, "POST", "/upload", nullptr, nullptr, nullptr, 0, 0);
             DWORD written = 0;
             const bool ok = r && HttpSendRequestExA(r, nullptr, nullptr, 0, 0) &&
                             InternetWriteFile(r, "part", 4, &written) && HttpEndRequestA(r, nullptr, 0, 0);
             const DWORD error = GetLastError();
             InternetCloseHandle(r);
             SetLastError(error);
             return ok;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(c.succeeds());
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_CANNOT_CONNECT);
    }
    std::string body;
    EXPECT_FALSE(CurlReferenceGet(url.c_str(), &body));

    UseCurlLibraryForTesting(nullptr);
    SetDebugOutputSink({});
    EXPECT_EQ(server.RequestCount(), 0u);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("libcurl-not-installed.so.4"), std::string::npos) << log[0];
    EXPECT_EQ(log[0].find(url), std::string::npos) << "the layer writes no URL to the log";

    HINTERNET request = InternetOpenUrlA(session, url.c_str(), nullptr, 0, 0, 0);
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(ReadAll(request), "here");
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
}

} // namespace

} // namespace WinInet_test
