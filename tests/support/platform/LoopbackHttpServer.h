// An HTTP server on 127.0.0.1 inside the test process: it records each request, answers with the bytes the
// test hands it (or stalls, or closes the connection early), one connection at a time, and stops when the
// object goes or after a minute without a request.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class LoopbackHttpServer {
  public:
    struct Request {
        std::string method, target; // "GET", "/path?query"
        std::string headers;        // the header lines as received, each ending with CR LF
        std::string body;
        // The value of a header (its name compared without regard to case), or empty.
        std::string Header(const std::string& name) const;
    };
    struct Answer {
        std::string bytes;     // the whole answer as sent: status line, headers, body
        int stallMs = 0;       // wait this long before sending anything
        size_t closeAfter = 0; // close the connection after this many bytes (0: send all)
        int pauseMs = 0;       // with closeAfter, wait this long after those bytes instead of closing
    };
    using Handler = std::function<Answer(const Request&)>;

    explicit LoopbackHttpServer(Handler handler = {});
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // "http://127.0.0.1:<port>/".
    std::string Base() const;
    uint16_t Port() const { return port_; }
    void SetHandler(Handler handler);
    std::vector<Request> Requests() const;
    size_t RequestCount() const;

    // A complete answer with a status, the body and its length.
    static Answer Ok(const std::string& body, int status = 200, const std::string& extraHeaders = "");

  private:
    void Run();
    void Serve(int client);

    int listener_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex lock_;
    Handler handler_;
    std::vector<Request> requests_;
    std::thread thread_;
};

} // namespace testsupport
