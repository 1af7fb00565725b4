#include "tests/support/platform/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace testsupport {

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return s;
}

} // namespace

std::string LoopbackHttpServer::Request::Header(const std::string& name) const {
    size_t at = 0;
    while (at < headers.size()) {
        size_t end = headers.find("\r\n", at);
        if (end == std::string::npos)
            end = headers.size();
        const std::string line = headers.substr(at, end - at);
        const size_t colon = line.find(':');
        if (colon != std::string::npos && Lower(line.substr(0, colon)) == Lower(name)) {
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value.front() == ' ')
                value.erase(0, 1);
            return value;
        }
        at = end + 2;
    }
    return {};
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (bind(listener_, (sockaddr*)&address, sizeof address) == 0 && listen(listener_, 16) == 0) {
        socklen_t length = sizeof address;
        getsockname(listener_, (sockaddr*)&address, &length);
        port_ = ntohs(address.sin_port);
    }
    thread_ = std::thread([this] { Run(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (listener_ >= 0)
        close(listener_);
}

std::string LoopbackHttpServer::Base() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/";
}

void LoopbackHttpServer::SetHandler(Handler handler) {
    std::lock_guard<std::mutex> lk(lock_);
    handler_ = std::move(handler);
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::Requests() const {
    std::lock_guard<std::mutex> lk(lock_);
    return requests_;
}

size_t LoopbackHttpServer::RequestCount() const {
    std::lock_guard<std::mutex> lk(lock_);
    return requests_.size();
}

LoopbackHttpServer::Answer LoopbackHttpServer::Ok(const std::string& body, int status,
                                                  const std::string& extraHeaders) {
    Answer a;
    a.bytes = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Status") +
              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n" +
              extraHeaders + "\r\n" + body;
    return a;
}

void LoopbackHttpServer::Run() {
    auto idleSince = std::chrono::steady_clock::now();
    while (!stop_) {
        // Stops by itself when nobody asks for a minute, so a stuck test cannot keep it.
        if (std::chrono::steady_clock::now() - idleSince > std::chrono::seconds(60))
            break;
        pollfd p{listener_, POLLIN, 0};
        if (poll(&p, 1, 20) <= 0)
            continue;
        int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        Serve(client);
        close(client);
        idleSince = std::chrono::steady_clock::now();
    }
}

void LoopbackHttpServer::Serve(int client) {
    auto wait = [&](int ms) {
        for (int waited = 0; waited < ms && !stop_; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    std::string data;
    char chunk[4096];
    size_t headerEnd = std::string::npos;
    auto receive = [&] {
        pollfd p{client, POLLIN, 0};
        while (!stop_) {
            if (poll(&p, 1, 20) > 0) {
                ssize_t n = recv(client, chunk, sizeof chunk, 0);
                if (n <= 0)
                    return false;
                data.append(chunk, (size_t)n);
                return true;
            }
        }
        return false;
    };
    while (headerEnd == std::string::npos) {
        if (!receive())
            return;
        headerEnd = data.find("\r\n\r\n");
    }
    Request r;
    const std::string head = data.substr(0, headerEnd + 2);
    const size_t lineEnd = head.find("\r\n");
    const std::string requestLine = head.substr(0, lineEnd);
    const size_t s1 = requestLine.find(' '), s2 = requestLine.rfind(' ');
    r.method = requestLine.substr(0, s1);
    r.target = s2 > s1 ? requestLine.substr(s1 + 1, s2 - s1 - 1) : std::string();
    r.headers = head.substr(lineEnd + 2);
    const std::string length = r.Header("Content-Length");
    const size_t bodyLength = length.empty() ? 0 : (size_t)std::stoull(length);
    while (data.size() < headerEnd + 4 + bodyLength)
        if (!receive())
            return;
    r.body = data.substr(headerEnd + 4, bodyLength);
    Handler handler;
    {
        std::lock_guard<std::mutex> lk(lock_);
        requests_.push_back(r);
        handler = handler_;
    }
    Answer a = handler ? handler(r) : Ok("");
    wait(a.stallMs);
    const size_t count = a.closeAfter ? std::min(a.closeAfter, a.bytes.size()) : a.bytes.size();
    size_t sent = 0;
    while (sent < count && !stop_) {
        ssize_t n = send(client, a.bytes.data() + sent, count - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += (size_t)n;
    }
    if (a.closeAfter && a.pauseMs)
        wait(a.pauseMs);
}

} // namespace testsupport
