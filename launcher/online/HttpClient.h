// The small blocking HTTP client of the online services: one session, at most one connection and one request
// at a time; a GET by URL, a POST of a form (URL-encoded, or multipart when it carries files) and the read of
// the answer. One client per task, never shared between threads.
#pragma once

#include "platform/wininet/wininet.h"

#include <string>
#include <vector>

namespace launcher {

struct PostForm {
    struct Text {
        std::string name, value;
    };
    // Size 0: `data` is a narrow path whose file is sent; otherwise an in-memory block of `size` bytes.
    struct File {
        std::string name;
        const void* data = nullptr;
        size_t size = 0;
    };
    std::vector<Text> texts;
    std::vector<File> files;
};

class HttpClient {
  public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Closes the request, the connection and the session, in that order.
    void Close();
    // Closes the request and the connection; the session stays.
    void CloseRequest();
    bool Get(const char* url);
    bool CrackUrl(const char* url);
    bool Connect();
    bool OpenPostRequest(const char* objectName);
    bool Post(const char* url, const PostForm& form);
    // Reads the answer into buffer. A null buffer or size 0 asks how many bytes are available. With
    // singleRead, one read of up to size bytes; otherwise the whole answer, which must fit in size bytes.
    bool Read(void* buffer, size_t size, size_t* bytesRead = nullptr, bool singleRead = false);

    HINTERNET internet() const { return internet_; }
    HINTERNET request() const { return request_; }
    int scheme() const { return scheme_; }

    // The request flags of every request.
    static constexpr DWORD kRequestFlags =
        INTERNET_FLAG_RELOAD | INTERNET_FLAG_EXISTING_CONNECT | INTERNET_FLAG_NO_CACHE_WRITE;

  private:
    bool PostUrlEncoded(const PostForm& form);
    bool PostMultipart(const PostForm& form);

    HINTERNET internet_ = nullptr;
    HINTERNET connection_ = nullptr;
    HINTERNET request_ = nullptr;
    int scheme_ = 0;
    INTERNET_PORT port_ = 0;
    char schemeText_[32] = {};
    char host_[256] = {};
    char user_[128] = {};
    char password_[128] = {};
    char path_[2048] = {};
    char extra_[1024] = {};
};

// The file-name part of a multipart file field: the base name of the path (the part after its last "\" or
// "/"), as a form's file name is sent.
std::string FormFileName(const std::string& path);

} // namespace launcher
