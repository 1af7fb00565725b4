#include "launcher/online/HttpClient.h"

#include "platform/win32/codepage.h"
#include "platform/win32/crtrand.h"
#include "platform/win32/memory.h"
#include "qlib/Base64.h"
#include "qlib/File.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace launcher {

namespace {

constexpr size_t kUrlBuffer = 2084;

std::string HttpClientEncode(const std::string& text) {
    std::unique_ptr<char[]> encoded(url_encode(text.c_str()));
    return encoded ? std::string(encoded.get()) : std::string();
}

// A file of a form, read whole through the file layer (loose or in an archive).
struct LoadedFile {
    BYTE* block = nullptr;
    DWORD size = 0;
    ~LoadedFile() {
        if (block)
            LocalFree(block);
    }
};

std::u16string HttpClientWide(const std::string& narrow) {
    int n = MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), (int)narrow.size(), nullptr, 0);
    std::u16string out((size_t)std::max(n, 0), u'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, narrow.c_str(), (int)narrow.size(), out.data(), n);
    return out;
}

} // namespace

std::string FormFileName(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

HttpClient::HttpClient() {
    if (InternetAttemptConnect(0) == ERROR_SUCCESS) {
        internet_ = InternetOpenA(nullptr, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
        // Nothing in the program listens to the session's notifications.
        if (internet_)
            InternetSetStatusCallback(internet_, nullptr);
    }
}

HttpClient::~HttpClient() {
    Close();
}

void HttpClient::CloseRequest() {
    if (request_)
        InternetCloseHandle(request_);
    request_ = nullptr;
    if (connection_)
        InternetCloseHandle(connection_);
    connection_ = nullptr;
}

void HttpClient::Close() {
    CloseRequest();
    if (internet_)
        InternetCloseHandle(internet_);
    internet_ = nullptr;
}

bool HttpClient::Get(const char* url) {
    if (!internet_ || !url)
        return false;
    CloseRequest();
    request_ = InternetOpenUrlA(internet_, url, nullptr, 0, kRequestFlags, 0);
    return request_ != nullptr;
}

bool HttpClient::CrackUrl(const char* url) {
    URL_COMPONENTSA c{};
    c.dwStructSize = sizeof c;
    c.lpszScheme = schemeText_;
    c.dwSchemeLength = sizeof schemeText_;
    c.lpszHostName = host_;
    c.dwHostNameLength = sizeof host_;
    c.lpszUserName = user_;
    c.dwUserNameLength = sizeof user_;
    c.lpszPassword = password_;
    c.dwPasswordLength = sizeof password_;
    c.lpszUrlPath = path_;
    c.dwUrlPathLength = sizeof path_;
    c.lpszExtraInfo = extra_;
    c.dwExtraInfoLength = sizeof extra_;
    if (!url || !InternetCrackUrlA(url, 0, 0, &c))
        return false;
    scheme_ = c.nScheme;
    port_ = c.nPort;
    return true;
}

bool HttpClient::Connect() {
    if (!internet_)
        return false;
    CloseRequest();
    connection_ =
        InternetConnectA(internet_, host_, port_, user_[0] ? user_ : nullptr,
                         password_[0] ? password_ : nullptr, INTERNET_SERVICE_HTTP, kRequestFlags, 0);
    return connection_ != nullptr;
}

bool HttpClient::OpenPostRequest(const char* objectName) {
    if (!connection_)
        return false;
    if (request_)
        InternetCloseHandle(request_);
    // An https address keeps TLS on its own connection.
    const DWORD secure = scheme_ == INTERNET_SCHEME_HTTPS ? INTERNET_FLAG_SECURE : 0;
    request_ = HttpOpenRequestA(connection_, "POST", objectName, nullptr, nullptr, nullptr,
                                kRequestFlags | secure, 0);
    return request_ != nullptr;
}

bool HttpClient::Post(const char* url, const PostForm& form) {
    if (!url)
        return false;
    char copy[kUrlBuffer] = {};
    std::snprintf(copy, sizeof copy, "%s", url);
    std::string object = copy;
    if (!connection_) {
        if (!CrackUrl(copy) || !Connect())
            return false;
        object = std::string(path_) + extra_;
    }
    if (!OpenPostRequest(object.c_str()))
        return false;
    for (const char* header : {"Accept:*/*\r\n", "Accept-Language: ja-JP\r\n", "Connection: Keep-Alive\r\n",
                               "Cache-Control: no-cache\r\n"})
        HttpAddRequestHeadersA(request_, header, (DWORD)-1, HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
    return form.files.empty() ? PostUrlEncoded(form) : PostMultipart(form);
}

bool HttpClient::PostUrlEncoded(const PostForm& form) {
    std::string body;
    for (const PostForm::Text& t : form.texts) {
        std::string pair =
            (body.empty() ? "" : "&") + HttpClientEncode(t.name) + "=" + HttpClientEncode(t.value);
        // The body and its terminator must fit the form buffer.
        if (body.size() + pair.size() + 1 > kUrlBuffer)
            return false;
        body += pair;
    }
    static const char kType[] = "Content-Type: application/x-www-form-urlencoded\r\n";
    return HttpSendRequestA(request_, kType, (DWORD)std::strlen(kType), body.data(), (DWORD)body.size()) !=
           FALSE;
}

bool HttpClient::PostMultipart(const PostForm& form) {
    const int first = crt_rand(), second = crt_rand(), third = crt_rand();
    char boundary[64];
    std::snprintf(boundary, sizeof boundary, "---------------------------%04x%04x%04x", third, second, first);
    const std::string contentType =
        std::string("Content-Type: multipart/form-data; boundary=") + boundary + "\r\n";
    HttpAddRequestHeadersA(request_, contentType.c_str(), (DWORD)-1,
                           HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);

    struct Part {
        std::string header;
        const void* data = nullptr;
        size_t size = 0;
        std::unique_ptr<LoadedFile> file;
    };
    std::vector<Part> parts;
    size_t total = 0;
    for (const PostForm::File& f : form.files) {
        Part p;
        std::string fileName;
        if (f.size == 0) {
            const std::string path = f.data ? static_cast<const char*>(f.data) : "";
            p.file = std::make_unique<LoadedFile>();
            p.file->block = LoadFile(HttpClientWide(path).c_str(), &p.file->size);
            if (!p.file->block)
                return false;
            p.data = p.file->block;
            p.size = p.file->size;
            fileName = FormFileName(path);
        } else {
            char address[32];
            std::snprintf(address, sizeof address, "%llx", (unsigned long long)(uintptr_t)f.data);
            fileName = address;
            p.data = f.data;
            p.size = f.size;
        }
        p.header = std::string("--") + boundary + "\r\nContent-Disposition: form-data; name=\"" + f.name +
                   "\"; filename=\"" + fileName + "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
        total += p.header.size() + p.size + 2;
        parts.push_back(std::move(p));
    }
    std::vector<std::string> tail;
    for (const PostForm::Text& t : form.texts)
        tail.push_back(std::string("--") + boundary + "\r\nContent-Disposition: form-data; name=\"" + t.name +
                       "\"\r\n\r\n" + t.value + "\r\n");
    tail.push_back(std::string("--") + boundary + "--\r\n");
    for (const std::string& s : tail)
        total += s.size();
    const std::string length = "Content-Length: " + std::to_string(total) + "\r\n";
    HttpAddRequestHeadersA(request_, length.c_str(), (DWORD)-1,
                           HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);

    INTERNET_BUFFERSA buffers{};
    buffers.dwStructSize = 40;
    if (!HttpSendRequestExA(request_, &buffers, nullptr, 0, 0))
        return false;
    auto write = [&](const void* data, size_t size) {
        DWORD written = 0;
        return size == 0 || (InternetWriteFile(request_, data, (DWORD)size, &written) && written == size);
    };
    for (Part& p : parts) {
        if (!write(p.header.data(), p.header.size()) || !write(p.data, p.size) || !write("\r\n", 2))
            return false;
        p.file.reset();
    }
    for (const std::string& s : tail)
        if (!write(s.data(), s.size()))
            return false;
    return HttpEndRequestA(request_, nullptr, 0, 0) != FALSE;
}

bool HttpClient::Read(void* buffer, size_t size, size_t* bytesRead, bool singleRead) {
    size_t ignored = 0;
    size_t& got = bytesRead ? *bytesRead : ignored;
    got = 0;
    if (!request_)
        return false;
    if (!buffer || size == 0) {
        DWORD available = 0;
        bool ok = InternetQueryDataAvailable(request_, &available, 0, 0) != FALSE;
        got = available;
        return ok;
    }
    auto* out = static_cast<char*>(buffer);
    if (singleRead) {
        DWORD n = 0;
        bool ok = InternetReadFile(request_, out, (DWORD)size, &n) != FALSE;
        got = n;
        return ok;
    }
    // The reads wait for data and end with the answer: no polling pauses.
    for (;;) {
        DWORD n = 0;
        if (got == size) {
            // Full: one more byte means the answer does not fit.
            char probe;
            if (!InternetReadFile(request_, &probe, 1, &n))
                return false;
            return n == 0;
        }
        if (!InternetReadFile(request_, out + got, (DWORD)(size - got), &n))
            return false;
        if (n == 0)
            return true;
        got += n;
    }
}

} // namespace launcher
