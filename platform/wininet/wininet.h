// HTTP requests in the shape of WinINet, on libcurl: a session, connections, requests opened by URL or by
// verb, request headers, bodies sent whole or written in parts, and answers pulled by the reads.
//
// Transport: every request goes over HTTPS with the peer's certificate and host name checked; plain HTTP is
// used only towards the loopback host (a request for http:// elsewhere goes over HTTPS). Each request runs on
// its own libcurl handle that the calls below drive: the answer streams through a bounded buffer, so a large
// download never sits in memory and a small answer is complete as soon as the server ends it. Connection
// and stall time-outs bound every call. The layer never writes a URL to any log.
//
// libcurl is loaded the first time a session is opened or a URL is taken apart. When it cannot be loaded
// (logged once), those calls and every request fail with ERROR_INTERNET_CANNOT_CONNECT, as when the network
// cannot be reached.
#pragma once

#include "platform/win32/windef.h"

typedef void* HINTERNET;
typedef WORD INTERNET_PORT;
typedef void(CALLBACK* INTERNET_STATUS_CALLBACK)(HINTERNET handle, DWORD_PTR context, DWORD status,
                                                 LPVOID info, DWORD infoLength);

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_SERVICE_HTTP 3
#define INTERNET_DEFAULT_HTTP_PORT 80
#define INTERNET_DEFAULT_HTTPS_PORT 443
#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_SCHEME_HTTP 1
#define INTERNET_SCHEME_HTTPS 2
#define INTERNET_SCHEME_UNKNOWN (-1)
#define INTERNET_FLAG_RELOAD 0x80000000u
#define INTERNET_FLAG_SECURE 0x00800000u
#define INTERNET_FLAG_EXISTING_CONNECT 0x20000000u
#define INTERNET_FLAG_NO_CACHE_WRITE 0x04000000u
#define HTTP_ADDREQ_FLAG_ADD 0x20000000u
#define HTTP_ADDREQ_FLAG_REPLACE 0x80000000u
#define HTTP_QUERY_CONTENT_LENGTH 5
#define HTTP_QUERY_STATUS_CODE 19
#define HTTP_QUERY_FLAG_NUMBER 0x20000000u
#define INTERNET_INVALID_STATUS_CALLBACK ((INTERNET_STATUS_CALLBACK)(LONG_PTR)-1)

// Error codes (GetLastError) of failed calls.
#define ERROR_INTERNET_TIMEOUT 12002L
#define ERROR_INTERNET_INTERNAL_ERROR 12004L
#define ERROR_INTERNET_INVALID_URL 12005L
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006L
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007L
#define ERROR_INTERNET_CANNOT_CONNECT 12029L
#define ERROR_INTERNET_CONNECTION_ABORTED 12030L
#define ERROR_INTERNET_SEC_CERT_ERRORS 12055L
#define ERROR_INTERNET_INCORRECT_HANDLE_TYPE 12018L
#define ERROR_HTTP_HEADER_NOT_FOUND 12150L
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152L

struct URL_COMPONENTSA {
    DWORD dwStructSize;
    LPSTR lpszScheme;
    DWORD dwSchemeLength;
    int nScheme;
    LPSTR lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    LPSTR lpszUserName;
    DWORD dwUserNameLength;
    LPSTR lpszPassword;
    DWORD dwPasswordLength;
    LPSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
};

struct INTERNET_BUFFERSA {
    DWORD dwStructSize;
    INTERNET_BUFFERSA* Next;
    LPCSTR lpcszHeader;
    DWORD dwHeadersLength;
    DWORD dwHeadersTotal;
    LPVOID lpvBuffer;
    DWORD dwBufferLength;
    DWORD dwBufferTotal;
    DWORD dwOffsetLow;
    DWORD dwOffsetHigh;
};

// ERROR_SUCCESS: there is always a network to try.
DWORD InternetAttemptConnect(DWORD reserved);
HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags);
// The callback is kept for the session; this layer sends it no notifications.
INTERNET_STATUS_CALLBACK InternetSetStatusCallback(HINTERNET session, INTERNET_STATUS_CALLBACK callback);
// Splits a URL into the caller's buffers (each with its capacity in the length field, which receives the
// length written). Fails with ERROR_INTERNET_INVALID_URL, or ERROR_INSUFFICIENT_BUFFER when a part does not
// fit.
BOOL InternetCrackUrlA(LPCSTR url, DWORD urlLength, DWORD flags, URL_COMPONENTSA* components);
HINTERNET InternetConnectA(HINTERNET session, LPCSTR host, INTERNET_PORT port, LPCSTR user, LPCSTR password,
                           DWORD service, DWORD flags, DWORD_PTR context);
// Starts a GET of the URL and waits for the answer's status and headers; null when that fails.
HINTERNET InternetOpenUrlA(HINTERNET session, LPCSTR url, LPCSTR headers, DWORD headersLength, DWORD flags,
                           DWORD_PTR context);
HINTERNET HttpOpenRequestA(HINTERNET connection, LPCSTR verb, LPCSTR objectName, LPCSTR version,
                           LPCSTR referrer, LPCSTR* acceptTypes, DWORD flags, DWORD_PTR context);
// Header lines ("Name: value\r\n", several allowed); with HTTP_ADDREQ_FLAG_REPLACE a header of the same name
// is replaced.
BOOL HttpAddRequestHeadersA(HINTERNET request, LPCSTR headers, DWORD headersLength, DWORD modifiers);
// Sends the request with the whole body and waits for the answer's status and headers.
BOOL HttpSendRequestA(HINTERNET request, LPCSTR headers, DWORD headersLength, LPVOID body, DWORD bodyLength);
// Begins a request whose body follows through InternetWriteFile; HttpEndRequestA sends it and waits for the
// answer's status and headers. The body may not exceed its Content-Length header (or 64 MiB without one).
BOOL HttpSendRequestExA(HINTERNET request, INTERNET_BUFFERSA* buffersIn, INTERNET_BUFFERSA* buffersOut,
                        DWORD flags, DWORD_PTR context);
BOOL InternetWriteFile(HINTERNET request, LPCVOID buffer, DWORD size, LPDWORD written);
BOOL HttpEndRequestA(HINTERNET request, INTERNET_BUFFERSA* buffersOut, DWORD flags, DWORD_PTR context);
// Waits until answer bytes are buffered or the answer has ended; 0 available means the end.
BOOL InternetQueryDataAvailable(HINTERNET request, LPDWORD available, DWORD flags, DWORD_PTR context);
// Reads answer bytes, waiting for some; 0 read with TRUE means the end of the answer.
BOOL InternetReadFile(HINTERNET request, LPVOID buffer, DWORD size, LPDWORD read);
// HTTP_QUERY_CONTENT_LENGTH (text, or a DWORD with HTTP_QUERY_FLAG_NUMBER) and HTTP_QUERY_STATUS_CODE;
// ERROR_HTTP_HEADER_NOT_FOUND when the answer has no such header.
BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, LPVOID buffer, LPDWORD bufferLength, LPDWORD index);
BOOL InternetCloseHandle(HINTERNET handle);

// Tests: the time allowed to connect, and to go without any byte moving, in milliseconds (0 restores the
// defaults of 15 s and 30 s).
void SetInternetTimeoutsForTesting(DWORD connectMs, DWORD stallMs);
// Tests: the library loaded in place of libcurl.so.4 from the next call that needs it (null goes back to
// libcurl.so.4). Not while another thread is calling into this layer.
void UseCurlLibraryForTesting(const char* soname);
