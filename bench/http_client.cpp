// The HTTP client on loopback: 200 GETs of 4 KiB answers through HttpClient against the same GETs through
// bare libcurl easy handles, and the time of one small GET (no read waits for more data once the answer has
// ended).
#include "bench/BenchFigure.h"
#include "launcher/online/HttpClient.h"
#include "platform/wininet/curlreference.h"
#include "tests/support/platform/LoopbackHttpServer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace bench_http_client {

BENCH_FIGURE("http: 200 loopback GETs of 4 KiB vs bare libcurl", "BM_HttpClientGets", "BM_CurlGets", 1 / 1.3);
BENCH_FIGURE("http: one small GET", "BM_HttpClientOneGet", "5ms", 1.0);

namespace {

testsupport::LoopbackHttpServer& Server() {
    static testsupport::LoopbackHttpServer server([](const testsupport::LoopbackHttpServer::Request&) {
        return testsupport::LoopbackHttpServer::Ok(std::string(4096, 'q'));
    });
    return server;
}

bool ClientGet(launcher::HttpClient& client, const std::string& url, char (&buffer)[8192]) {
    size_t got = 0;
    return client.Get(url.c_str()) && client.Read(buffer, sizeof buffer, &got) && got == 4096;
}

void BM_HttpClientGets(benchmark::State& state) {
    const std::string url = Server().Base() + "page";
    char buffer[8192];
    for (auto _ : state) {
        launcher::HttpClient client;
        for (int i = 0; i < 200; ++i)
            if (!ClientGet(client, url, buffer))
                state.SkipWithError("GET failed");
    }
}
BENCHMARK(BM_HttpClientGets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CurlGets(benchmark::State& state) {
    const std::string url = Server().Base() + "page";
    std::string body;
    for (auto _ : state)
        for (int i = 0; i < 200; ++i)
            if (!CurlReferenceGet(url.c_str(), &body) || body.size() != 4096)
                state.SkipWithError("GET failed");
}
BENCHMARK(BM_CurlGets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HttpClientOneGet(benchmark::State& state) {
    const std::string url = Server().Base() + "page";
    char buffer[8192];
    launcher::HttpClient client;
    for (auto _ : state)
        if (!ClientGet(client, url, buffer))
            state.SkipWithError("GET failed");
}
BENCHMARK(BM_HttpClientOneGet)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

} // namespace bench_http_client
