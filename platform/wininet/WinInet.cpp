// WinINet's handles and calls on libcurl: one easy handle per request on a multi handle of its own, driven by
// the calls that wait for the answer; the answer flows through a bounded buffer (the transfer pauses while
// the buffer is full).
#include "platform/wininet/wininet.h"
#include "platform/wininet/curlapi.h"
#include "platform/win32/lasterror.h"
#include "platform/win32/winerror.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

enum class WinInetKind { Session, Connection, Request };

struct Handle {
    explicit Handle(WinInetKind k) : kind(k) {}
    virtual ~Handle() = default;
    WinInetKind kind;
};

struct Session : Handle {
    Session() : Handle(WinInetKind::Session) {}
    INTERNET_STATUS_CALLBACK callback = nullptr;
};

struct Connection : Handle {
    Connection() : Handle(WinInetKind::Connection) {}
    std::string host, user, password;
    INTERNET_PORT port = 0;
};

struct Request : Handle {
    Request() : Handle(WinInetKind::Request) {}
    ~Request() override {
        if (!curl)
            return; // nothing of libcurl's was made
        if (multi && easy)
            curl->multi_remove_handle(multi, easy);
        if (easy)
            curl->easy_cleanup(easy);
        if (multi)
            curl->multi_cleanup(multi);
        if (headerList)
            curl->slist_free_all(headerList);
    }

    std::string url, verb = "GET", user, password;
    bool plainAllowed = false; // a loopback peer may be spoken to without TLS
    std::vector<std::string> headers;
    std::string body;
    bool writing = false; // between HttpSendRequestEx and HttpEndRequest
    uint64_t declaredLength = 0;

    const CurlApi* curl = nullptr; // set when the transfer is made
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headerList = nullptr;
    bool started = false, done = false, paused = false, headersDone = false;
    CURLcode result = CURLE_OK;
    Clock::time_point lastActivity;

    // The answer: bytes not yet read start at readPos.
    std::string buffer;
    size_t readPos = 0;
    long status = 0;
    bool redirect = false;
    bool haveLength = false;
    std::string contentLength;
};

constexpr size_t kAnswerBuffer = 256 * 1024;
constexpr uint64_t kMaxUnsizedBody = 64ull * 1024 * 1024;

std::mutex g_win_inet_lock;
std::set<Handle*> g_handles;
DWORD g_connectMs = 15000, g_stallMs = 30000;

template <class T> HINTERNET Register(T* h) {
    std::lock_guard<std::mutex> lk(g_win_inet_lock);
    g_handles.insert(h);
    return (HINTERNET)h;
}

template <class T> T* As(HINTERNET handle, WinInetKind kind) {
    std::lock_guard<std::mutex> lk(g_win_inet_lock);
    auto* h = (Handle*)handle;
    if (!handle || !g_handles.count(h) || h->kind != kind)
        return nullptr;
    return static_cast<T*>(h);
}

BOOL WinInetFail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

DWORD ErrorOf(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return ERROR_SUCCESS;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_URL_MALFORMAT:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE:
        return ERROR_INTERNET_SEC_CERT_ERRORS;
    case CURLE_WEIRD_SERVER_REPLY:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    default:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    }
}

bool IsLoopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

std::string WinInetLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return s;
}

size_t Unread(const Request* r) {
    return r->buffer.size() - r->readPos;
}

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    const size_t n = size * count;
    if (Unread(r) > 0 && Unread(r) + n > kAnswerBuffer) {
        r->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (r->readPos > 0 && r->readPos >= r->buffer.size() / 2) {
        r->buffer.erase(0, r->readPos);
        r->readPos = 0;
    }
    r->buffer.append(data, n);
    r->headersDone = true;
    r->lastActivity = Clock::now();
    return n;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    r->lastActivity = Clock::now();
    if (line.rfind("HTTP/", 0) == 0) {
        // A new answer begins (after an interim answer or a redirect): its headers replace the last ones.
        size_t space = line.find(' ');
        r->status = space == std::string::npos ? 0 : std::strtol(line.c_str() + space + 1, nullptr, 10);
        r->redirect = false;
        r->haveLength = false;
        r->contentLength.clear();
        return n;
    }
    if (line == "\r\n" || line == "\n") {
        // The headers of a final answer are complete; an interim answer or a redirect that is followed is
        // not.
        if (r->status >= 200 && !r->redirect)
            r->headersDone = true;
        return n;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return n;
    const std::string name = WinInetLower(line.substr(0, colon));
    std::string value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.erase(0, 1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
        value.pop_back();
    if (name == "content-length") {
        r->haveLength = true;
        r->contentLength = value;
    } else if (name == "location" && r->status >= 300 && r->status < 400) {
        r->redirect = true;
    }
    return n;
}

// Makes the transfer of a prepared request and starts it.
bool Start(Request* r) {
    const CurlApi* curl = r->curl = LoadedCurl();
    if (!curl) {
        SetLastError(ERROR_INTERNET_CANNOT_CONNECT);
        return false;
    }
    r->easy = curl->easy_init();
    r->multi = curl->multi_init();
    if (!r->easy || !r->multi) {
        SetLastError(ERROR_INTERNET_INTERNAL_ERROR);
        return false;
    }
    CURL* e = r->easy;
    curl->easy_setopt(e, CURLOPT_URL, r->url.c_str());
    curl->easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);
    curl->easy_setopt(e, CURLOPT_PROTOCOLS_STR, r->plainAllowed ? "http,https" : "https");
    curl->easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, r->plainAllowed ? "http,https" : "https");
    curl->easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl->easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl->easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl->easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl->easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, (long)g_connectMs);
    curl->easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl->easy_setopt(e, CURLOPT_WRITEFUNCTION, OnWrite);
    curl->easy_setopt(e, CURLOPT_WRITEDATA, r);
    curl->easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
    curl->easy_setopt(e, CURLOPT_HEADERDATA, r);
    if (!r->user.empty()) {
        curl->easy_setopt(e, CURLOPT_USERNAME, r->user.c_str());
        curl->easy_setopt(e, CURLOPT_PASSWORD, r->password.c_str());
    }
    // The body goes at once: no wait for a "100 Continue" the server may never send.
    r->headerList = curl->slist_append(r->headerList, "Expect:");
    for (const std::string& h : r->headers)
        r->headerList = curl->slist_append(r->headerList, h.c_str());
    curl->easy_setopt(e, CURLOPT_HTTPHEADER, r->headerList);
    if (r->verb == "POST") {
        curl->easy_setopt(e, CURLOPT_POST, 1L);
        curl->easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)r->body.size());
        curl->easy_setopt(e, CURLOPT_POSTFIELDS, r->body.data());
    } else if (r->verb != "GET") {
        curl->easy_setopt(e, CURLOPT_CUSTOMREQUEST, r->verb.c_str());
    }
    curl->multi_add_handle(r->multi, e);
    r->started = true;
    return true;
}

template <class Until> void Drive(Request* r, Until until) {
    const CurlApi* curl = r->curl;
    r->lastActivity = Clock::now();
    while (!until() && !r->done) {
        int running = 0;
        curl->multi_perform(r->multi, &running);
        int queued = 0;
        while (CURLMsg* m = curl->multi_info_read(r->multi, &queued))
            if (m->msg == CURLMSG_DONE) {
                r->done = true;
                r->result = m->data.result;
            }
        if (until() || r->done)
            break;
        // Bytes that do not move for too long (a server that stalls) end the request; a transfer held back
        // because the reader has not yet emptied the buffer is not stalled.
        if (!r->paused && Clock::now() - r->lastActivity > std::chrono::milliseconds(g_stallMs)) {
            r->done = true;
            r->result = CURLE_OPERATION_TIMEDOUT;
            curl->multi_remove_handle(r->multi, r->easy);
            break;
        }
        curl->multi_poll(r->multi, nullptr, 0, 50, nullptr);
    }
}

// Waits for the answer's headers; false (with the last error) when the request failed.
bool AwaitHeaders(Request* r) {
    Drive(r, [r] { return r->headersDone; });
    if (r->done && r->result != CURLE_OK && Unread(r) == 0) {
        SetLastError(ErrorOf(r->result));
        return false;
    }
    return true;
}

void Resume(Request* r) {
    if (r->paused && Unread(r) < kAnswerBuffer / 2) {
        r->paused = false;
        r->curl->easy_pause(r->easy, CURLPAUSE_CONT);
    }
}

// The header lines of a block "Name: value\r\n...", without their line ends.
std::vector<std::string> HeaderLines(LPCSTR headers, DWORD length) {
    std::vector<std::string> out;
    if (!headers)
        return out;
    std::string all = length == (DWORD)-1 ? std::string(headers) : std::string(headers, length);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\0'))
            line.pop_back();
        if (!line.empty())
            out.push_back(line);
        at = end + 1;
    }
    return out;
}

void AddHeaders(Request* r, LPCSTR headers, DWORD length, bool replace) {
    for (const std::string& line : HeaderLines(headers, length)) {
        const std::string name = WinInetLower(line.substr(0, line.find(':')));
        if (replace)
            r->headers.erase(std::remove_if(r->headers.begin(), r->headers.end(),
                                            [&](const std::string& h) {
                                                return WinInetLower(h.substr(0, h.find(':'))) == name;
                                            }),
                             r->headers.end());
        r->headers.push_back(line);
    }
}

bool CopyPart(const CurlApi* curl, CURLU* u, CURLUPart part, LPSTR out, DWORD* length, bool required = false) {
    if (!out || !length || *length == 0)
        return true;
    char* value = nullptr;
    std::string text;
    if (curl->url_get(u, part, &value, 0) == CURLUE_OK && value)
        text = value;
    else if (required)
        return false;
    curl->free(value);
    if (text.size() + 1 > *length) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return false;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    *length = (DWORD)text.size();
    return true;
}

} // namespace

DWORD InternetAttemptConnect(DWORD) {
    return ERROR_SUCCESS;
}

HINTERNET InternetOpenA(LPCSTR, DWORD, LPCSTR, LPCSTR, DWORD) {
    if (!LoadedCurl()) {
        SetLastError(ERROR_INTERNET_CANNOT_CONNECT);
        return nullptr;
    }
    return Register(new Session);
}

INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET session, INTERNET_STATUS_CALLBACK callback) {
    Session* s = As<Session>(session, WinInetKind::Session);
    if (!s) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return INTERNET_INVALID_STATUS_CALLBACK;
    }
    INTERNET_STATUS_CALLBACK old = s->callback;
    s->callback = callback;
    return old;
}

BOOL InternetCrackUrlA(LPCSTR url, DWORD urlLength, DWORD, URL_COMPONENTSA* c) {
    if (!url || !c)
        return WinInetFail(ERROR_INVALID_PARAMETER);
    const CurlApi* curl = LoadedCurl();
    if (!curl)
        return WinInetFail(ERROR_INTERNET_CANNOT_CONNECT);
    const std::string text = urlLength ? std::string(url, urlLength) : std::string(url);
    CURLU* u = curl->url();
    if (!u)
        return WinInetFail(ERROR_NOT_ENOUGH_MEMORY);
    bool ok = curl->url_set(u, CURLUPART_URL, text.c_str(), CURLU_PATH_AS_IS | CURLU_NON_SUPPORT_SCHEME) ==
              CURLUE_OK;
    std::string scheme;
    if (ok) {
        char* value = nullptr;
        if (curl->url_get(u, CURLUPART_SCHEME, &value, 0) == CURLUE_OK && value)
            scheme = WinInetLower(value);
        curl->free(value);
    }
    if (!ok || (scheme != "http" && scheme != "https")) {
        curl->url_cleanup(u);
        return WinInetFail(ok ? ERROR_INTERNET_UNRECOGNIZED_SCHEME : ERROR_INTERNET_INVALID_URL);
    }
    c->nScheme = scheme == "https" ? INTERNET_SCHEME_HTTPS : INTERNET_SCHEME_HTTP;
    char* port = nullptr;
    c->nPort = (INTERNET_PORT)(curl->url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && port
                                   ? std::atoi(port)
                                   : (scheme == "https" ? 443 : 80));
    curl->free(port);
    ok = CopyPart(curl, u, CURLUPART_SCHEME, c->lpszScheme, &c->dwSchemeLength) &&
         CopyPart(curl, u, CURLUPART_HOST, c->lpszHostName, &c->dwHostNameLength, true) &&
         CopyPart(curl, u, CURLUPART_USER, c->lpszUserName, &c->dwUserNameLength) &&
         CopyPart(curl, u, CURLUPART_PASSWORD, c->lpszPassword, &c->dwPasswordLength) &&
         CopyPart(curl, u, CURLUPART_PATH, c->lpszUrlPath, &c->dwUrlPathLength);
    if (ok && c->lpszExtraInfo && c->dwExtraInfoLength) {
        // The query with its "?" and the fragment with its "#".
        std::string extra;
        char* value = nullptr;
        if (curl->url_get(u, CURLUPART_QUERY, &value, 0) == CURLUE_OK && value)
            extra += std::string("?") + value;
        curl->free(value);
        value = nullptr;
        if (curl->url_get(u, CURLUPART_FRAGMENT, &value, 0) == CURLUE_OK && value)
            extra += std::string("#") + value;
        curl->free(value);
        if (extra.size() + 1 > c->dwExtraInfoLength) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            ok = false;
        } else {
            std::memcpy(c->lpszExtraInfo, extra.c_str(), extra.size() + 1);
            c->dwExtraInfoLength = (DWORD)extra.size();
        }
    }
    curl->url_cleanup(u);
    return ok ? TRUE : FALSE;
}

HINTERNET InternetConnectA(HINTERNET session, LPCSTR host, INTERNET_PORT port, LPCSTR user, LPCSTR password,
                           DWORD, DWORD, DWORD_PTR) {
    if (!As<Session>(session, WinInetKind::Session)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!host || !*host) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    auto* c = new Connection;
    c->host = host;
    c->port = port;
    c->user = user ? user : "";
    c->password = password ? password : "";
    return Register(c);
}

HINTERNET InternetOpenUrlA(HINTERNET session, LPCSTR url, LPCSTR headers, DWORD headersLength, DWORD,
                           DWORD_PTR) {
    if (!As<Session>(session, WinInetKind::Session)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!url) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    const CurlApi* curl = LoadedCurl();
    if (!curl) {
        SetLastError(ERROR_INTERNET_CANNOT_CONNECT);
        return nullptr;
    }
    CURLU* u = curl->url();
    bool ok =
        u && curl->url_set(u, CURLUPART_URL, url, CURLU_PATH_AS_IS | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    std::string scheme, host;
    char* value = nullptr;
    if (ok && curl->url_get(u, CURLUPART_SCHEME, &value, 0) == CURLUE_OK && value)
        scheme = WinInetLower(value);
    curl->free(value);
    value = nullptr;
    if (ok && curl->url_get(u, CURLUPART_HOST, &value, 0) == CURLUE_OK && value)
        host = value;
    curl->free(value);
    if (!ok || (scheme != "http" && scheme != "https")) {
        curl->url_cleanup(u);
        SetLastError(ok ? ERROR_INTERNET_UNRECOGNIZED_SCHEME : ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    auto* r = new Request;
    r->plainAllowed = IsLoopback(host);
    // Plain HTTP only to the loopback host: any other address is asked over TLS.
    if (scheme == "http" && !r->plainAllowed)
        curl->url_set(u, CURLUPART_SCHEME, "https", 0);
    value = nullptr;
    curl->url_get(u, CURLUPART_URL, &value, 0);
    r->url = value ? value : url;
    curl->free(value);
    curl->url_cleanup(u);
    AddHeaders(r, headers, headersLength, false);
    if (!Start(r) || !AwaitHeaders(r)) {
        DWORD error = GetLastError();
        delete r;
        SetLastError(error);
        return nullptr;
    }
    return Register(r);
}

HINTERNET HttpOpenRequestA(HINTERNET connection, LPCSTR verb, LPCSTR objectName, LPCSTR, LPCSTR, LPCSTR*,
                           DWORD flags, DWORD_PTR) {
    Connection* c = As<Connection>(connection, WinInetKind::Connection);
    if (!c) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto* r = new Request;
    r->verb = verb && *verb ? verb : "GET";
    r->plainAllowed = IsLoopback(c->host) && !(flags & INTERNET_FLAG_SECURE);
    const bool secure = !r->plainAllowed;
    std::string host =
        c->host.find(':') != std::string::npos && c->host.front() != '[' ? "[" + c->host + "]" : c->host;
    std::string object = objectName && *objectName ? objectName : "/";
    if (object.front() != '/')
        object.insert(object.begin(), '/');
    INTERNET_PORT port = c->port ? c->port : (INTERNET_PORT)(secure ? 443 : 80);
    r->url = std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(port) + object;
    r->user = c->user;
    r->password = c->password;
    return Register(r);
}

BOOL HttpAddRequestHeadersA(HINTERNET request, LPCSTR headers, DWORD headersLength, DWORD modifiers) {
    Request* r = As<Request>(request, WinInetKind::Request);
    if (!r || r->started)
        return WinInetFail(ERROR_INVALID_HANDLE);
    AddHeaders(r, headers, headersLength, (modifiers & HTTP_ADDREQ_FLAG_REPLACE) != 0);
    return TRUE;
}

BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID body, DWORD bodyLength) {
    Request* r = As<Request>(request, WinInetKind::Request);
    if (!r || r->started)
        return WinInetFail(ERROR_INVALID_HANDLE);
    AddHeaders(r, headers, headersLength, true);
    if (body && bodyLength)
        r->body.assign(static_cast<const char*>(body), bodyLength);
    return Start(r) && AwaitHeaders(r) ? TRUE : FALSE;
}

BOOL HttpSendRequestExA(HINTERNET request, INTERNET_BUFFERSA* buffersIn, INTERNET_BUFFERSA*, DWORD,
                        DWORD_PTR) {
    Request* r = As<Request>(request, WinInetKind::Request);
    if (!r || r->started || r->writing)
        return WinInetFail(ERROR_INVALID_HANDLE);
    if (buffersIn && buffersIn->lpcszHeader)
        AddHeaders(r, buffersIn->lpcszHeader, buffersIn->dwHeadersLength, true);
    r->declaredLength = kMaxUnsizedBody;
    for (const std::string& h : r->headers)
        if (WinInetLower(h.substr(0, h.find(':'))) == "content-length")
            r->declaredLength = std::strtoull(h.c_str() + h.find(':') + 1, nullptr, 10);
    // libcurl states the length of the body it sends itself.
    r->headers.erase(std::remove_if(r->headers.begin(), r->headers.end(),
                                    [](const std::string& h) {
                                        return WinInetLower(h.substr(0, h.find(':'))) == "content-length";
                                    }),
                     r->headers.end());
    r->writing = true;
    return TRUE;
}

BOOL InternetWriteFile(HINTERNET request, LPCVOID buffer, DWORD size, LPDWORD written) {
    Request* r = As<Request>(request, WinInetKind::Request);
    if (written)
        *written = 0;
    if (!r || !r->writing || (!buffer && size))
        return WinInetFail(ERROR_INVALID_HANDLE);
    if (r->body.size() + size > r->declaredLength)
        return WinInetFail(ERROR_INVALID_PARAMETER);
    r->body.append(static_cast<const char*>(buffer), size);
    if (written)
        *written = size;
    return TRUE;
}

BOOL HttpEndRequestA(HINTERNET request, INTERNET_BUFFERSA*, DWORD, DWORD_PTR) {
    Request* r = As<Request>(request, WinInetKind::Request);
    if (!r || !r->writing)
        return WinInetFail(ERROR_INVALID_HANDLE);
    r->writing = false;
    if (r->declaredLength != kMaxUnsizedBody && r->body.size() != r->declaredLength)
        return WinInetFail(ERROR_INVALID_PARAMETER); // the body is not what its length header said
    return Start(r) && AwaitHeaders(r) ? TRUE : FALSE;
}

BOOL InternetQueryDataAvailable(HINTERNET request, LPDWORD available, DWORD, DWORD_PTR) {
    Request* r = As<Request>(request, WinInetKind::Request);
    if (!r || !r->started)
        return WinInetFail(ERROR_INVALID_HANDLE);
    Drive(r, [r] { return Unread(r) > 0; });
    if (Unread(r) == 0 && r->result != CURLE_OK)
        return WinInetFail(ErrorOf(r->result));
    if (available)
        *available = (DWORD)std::min<size_t>(Unread(r), 0xFFFFFFFFu);
    return TRUE;
}

BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD size, LPDWORD read) {
    Request* r = As<Request>(request, WinInetKind::Request);
    if (read)
        *read = 0;
    if (!r || !r->started || (!buffer && size))
        return WinInetFail(ERROR_INVALID_HANDLE);
    if (size == 0)
        return TRUE;
    Drive(r, [r] { return Unread(r) > 0; });
    const size_t n = std::min<size_t>(Unread(r), size);
    if (n == 0)
        return r->result == CURLE_OK ? TRUE : WinInetFail(ErrorOf(r->result));
    std::memcpy(buffer, r->buffer.data() + r->readPos, n);
    r->readPos += n;
    if (read)
        *read = (DWORD)n;
    Resume(r);
    return TRUE;
}

BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD) {
    Request* r = As<Request>(request, WinInetKind::Request);
    if (!r || !r->started || !bufferLength)
        return WinInetFail(ERROR_INVALID_HANDLE);
    if (!AwaitHeaders(r))
        return FALSE;
    const DWORD level = infoLevel & 0xFFFF;
    std::string text;
    if (level == HTTP_QUERY_CONTENT_LENGTH) {
        if (!r->haveLength)
            return WinInetFail(ERROR_HTTP_HEADER_NOT_FOUND);
        text = r->contentLength;
    } else if (level == HTTP_QUERY_STATUS_CODE) {
        text = std::to_string(r->status);
    } else {
        return WinInetFail(ERROR_HTTP_HEADER_NOT_FOUND);
    }
    if (infoLevel & HTTP_QUERY_FLAG_NUMBER) {
        if (*bufferLength < sizeof(DWORD)) {
            *bufferLength = sizeof(DWORD);
            return WinInetFail(ERROR_INSUFFICIENT_BUFFER);
        }
        DWORD number = (DWORD)std::strtoul(text.c_str(), nullptr, 10);
        std::memcpy(buffer, &number, sizeof number);
        *bufferLength = sizeof number;
        return TRUE;
    }
    if (!buffer || *bufferLength < text.size() + 1) {
        *bufferLength = (DWORD)text.size() + 1;
        return WinInetFail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    *bufferLength = (DWORD)text.size();
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
    Handle* h = nullptr;
    {
        std::lock_guard<std::mutex> lk(g_win_inet_lock);
        auto it = g_handles.find((Handle*)handle);
        if (it == g_handles.end())
            return WinInetFail(ERROR_INVALID_HANDLE);
        h = *it;
        g_handles.erase(it);
    }
    delete h;
    return TRUE;
}

void SetInternetTimeoutsForTesting(DWORD connectMs, DWORD stallMs) {
    g_connectMs = connectMs ? connectMs : 15000;
    g_stallMs = stallMs ? stallMs : 30000;
}
