// The HTTP client's posts and reads, the information query and the two server requests, against a server
// inside the test.
#include "app/Settings.h"
#include "launcher/online/HttpClient.h"
#include "launcher/online/InfoQuery.h"
#include "platform/win32/crtrand.h"
#include "tests/launcher/online/OnlineFixture.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace HttpClient_test {

namespace {

using launcher::HttpClient;
using launcher::PostForm;
using testsupport::LoopbackHttpServer;

class HttpClientTest : public testsupport::OnlineTest {};

TEST_F(HttpClientTest, TextFormIsSentUrlEncodedWithTheFixedHeaders) {
    server.SetHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Ok("thanks"); });
    HttpClient client;
    PostForm form;
    form.texts.push_back({"a&b", "c=d%"});
    ASSERT_TRUE(client.Post((server.Base() + "form?x=1").c_str(), form));
    char answer[64] = {};
    size_t got = 0;
    ASSERT_TRUE(client.Read(answer, sizeof answer, &got));
    EXPECT_EQ(std::string(answer, got), "thanks");
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/form?x=1");
    EXPECT_EQ(seen[0].body, "a%26b=c%3Dd%25");
    EXPECT_EQ(seen[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[0].Header("Accept"), "*/*");
    EXPECT_EQ(seen[0].Header("Accept-Language"), "ja-JP");
    EXPECT_EQ(seen[0].Header("Connection"), "Keep-Alive");
    EXPECT_EQ(seen[0].Header("Cache-Control"), "no-cache");

    // A body beyond the form buffer is never sent.
    PostForm big;
    big.texts.push_back({"comment", std::string(2100, 'x')});
    HttpClient other;
    EXPECT_FALSE(other.Post((server.Base() + "form").c_str(), big));
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(HttpClientTest, MultipartBodyCarriesTheFilePartsThenTheTextPartsAndItsLength) {
    server.SetHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Ok("100 ok"); });
    const char bytes[3] = {'\x01', '\x02', '\x03'};
    bool posted = false;
    // A fresh thread: the runtime's generator starts from its seed 1 there.
    std::thread([&] {
        HttpClient client;
        PostForm form;
        form.files.push_back({"ss", bytes, 3});
        form.texts.push_back({"comment", "a & b"});
        posted = client.Post((server.Base() + "up").c_str(), form);
    }).join();
    ASSERT_TRUE(posted);
    const std::string boundary = "---------------------------18be48230029";
    char address[32];
    std::snprintf(address, sizeof address, "%llx", (unsigned long long)(uintptr_t)bytes);
    const std::string expected =
        "--" + boundary + "\r\nContent-Disposition: form-data; name=\"ss\"; filename=\"" + address +
        "\"\r\nContent-Type: application/octet-stream\r\n\r\n" + std::string(bytes, 3) + "\r\n--" + boundary +
        "\r\nContent-Disposition: form-data; name=\"comment\"\r\n\r\na & b\r\n--" + boundary + "--\r\n";
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].body, expected);
    EXPECT_EQ(seen[0].Header("Content-Length"), std::to_string(expected.size()));
    EXPECT_EQ(seen[0].Header("Content-Type"), "multipart/form-data; boundary=" + boundary);
}

TEST_F(HttpClientTest, FileFieldSendsTheFileUnderItsBaseNameAndAMissingFileSendsNothing) {
    server.SetHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Ok(""); });
    const auto shot = home.write("data/ss/shot 01.png", "PNGDATA");
    HttpClient client;
    PostForm form;
    const std::string narrow = shot.string();
    form.files.push_back({"ss", narrow.c_str(), 0});
    ASSERT_TRUE(client.Post((server.Base() + "up").c_str(), form));
    auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].body.find("name=\"ss\"; filename=\"shot 01.png\"\r\n"), std::string::npos);
    EXPECT_NE(seen[0].body.find("\r\n\r\nPNGDATA\r\n"), std::string::npos);
    EXPECT_EQ(seen[0].body.find(home.path().string()), std::string::npos);

    PostForm missing;
    const std::string gone = (home.path() / "nothing.png").string();
    missing.files.push_back({"ss", gone.c_str(), 0});
    HttpClient other;
    EXPECT_FALSE(other.Post((server.Base() + "up").c_str(), missing));
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(HttpClientTest, PageAnswerMustLeaveRoomForItsTerminator) {
    struct Case {
        size_t size;
        bool ok;
    } cases[] = {{0, true}, {4095, true}, {4096, false}, {10000, false}};
    for (const Case& c : cases) {
        server.SetHandler([&](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Ok(std::string(c.size, 'a'));
        });
        char answer[launcher::kAnswerSize];
        EXPECT_EQ(launcher::RequestServerPage("page.html", nullptr, answer, nullptr), c.ok) << c.size;
        if (c.ok) {
            EXPECT_EQ(std::strlen(answer), c.size);
        }
    }
}

TEST_F(HttpClientTest, StalledServerFailsTheRequest) {
    SetInternetTimeoutsForTesting(2000, 300);
    server.SetHandler([](const LoopbackHttpServer::Request&) {
        LoopbackHttpServer::Answer a = LoopbackHttpServer::Ok("late");
        a.stallMs = 1500;
        return a;
    });
    char answer[launcher::kAnswerSize];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(launcher::RequestServerPage("page.html", nullptr, answer, nullptr));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1400));
}

TEST_F(HttpClientTest, QueryNamesTheProductVersionLocaleEncodingAndAccount) {
    launcher::QueryFacts facts;
    facts.major = 1, facts.minor = 2, facts.revision = 3;
    facts.locale = "en-US";
    facts.account.assign(12, 0);
    facts.account.push_back(0xFB); // Base64 "+/8=": both escaped
    facts.account.push_back(0xFF);
    const std::string head = "product=velmorra_2&type=trial&major=1&minor=2&revision=3&locale=en-US";
    struct Case {
        bool account;
        const char* encoding;
        std::string query;
    } cases[] = {
        {true, nullptr, head + "&account=%2b%2f8="},
        {true, "utf-8", head + "&encoding=utf-8&account=%2b%2f8="},
        {false, "shift_jis", head + "&encoding=shift_jis"},
        {false, "", head},
    };
    for (const Case& c : cases)
        EXPECT_EQ(launcher::BuildInfoQuery(facts, c.account, c.encoding), c.query);
    facts.locale.clear();
    facts.account.clear();
    EXPECT_EQ(launcher::BuildInfoQuery(facts, true, nullptr),
              "product=velmorra_2&type=trial&major=1&minor=2&revision=3");
}

TEST_F(HttpClientTest, PageIsAskedBelowTheProductFolderWithTheQuery) {
    server.SetHandler([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Ok("*rules"); });
    char answer[launcher::kAnswerSize];
    ASSERT_TRUE(launcher::RequestServerPage("../ss_regulation.php", nullptr, answer, nullptr));
    EXPECT_STREQ(answer, "*rules");
    ASSERT_TRUE(launcher::RequestServerPage("../login.html", "extra=1", answer, "utf-8"));
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].target, "/velmorra_2/../ss_regulation.php?" + launcher::BuildInfoQuery(true, nullptr));
    EXPECT_EQ(seen[1].target,
              "/velmorra_2/../login.html?" + launcher::BuildInfoQuery(true, "utf-8") + "&extra=1");
    EXPECT_NE(seen[0].target.find("&account="), std::string::npos);
}

TEST_F(HttpClientTest, WithoutConsentOrAccountNothingConnects) {
    char answer[launcher::kAnswerSize];
    launcher::PostForm form;
    form.texts.push_back({"comment", "x"});
    StoreAccount("");
    EXPECT_FALSE(launcher::RequestServerPage("page.html", nullptr, answer, nullptr));
    EXPECT_FALSE(launcher::UploadToServer(form, answer, nullptr));
    StoreAccount("username=tester&password=secret");
    g_settings.connectNetwork = 0;
    EXPECT_FALSE(launcher::RequestServerPage("page.html", nullptr, answer, nullptr));
    EXPECT_FALSE(launcher::UploadToServer(form, answer, nullptr));
    EXPECT_EQ(server.RequestCount(), 0u);
}

} // namespace

} // namespace HttpClient_test
