// The libcurl functions this layer calls, taken from the library the first time they are needed: a start that
// never goes online maps neither libcurl nor the libraries it brings along (TLS, Kerberos, LDAP, SSH, HTTP/2).
// The table's pointers carry the types of libcurl's own declarations, so every call is checked as a direct
// call would be; only the library itself is resolved at run time.
#pragma once

#include <curl/curl.h>

// Every function of the table, by its name without the "curl_" prefix.
#define VELMORRA_CURL_FUNCTIONS(X)                                                                            \
    X(global_init)                                                                                            \
    X(easy_init) X(easy_setopt) X(easy_perform) X(easy_pause) X(easy_cleanup)                                 \
    X(multi_init) X(multi_add_handle) X(multi_remove_handle) X(multi_perform) X(multi_info_read)              \
    X(multi_poll) X(multi_cleanup)                                                                            \
    X(slist_append) X(slist_free_all)                                                                         \
    X(url) X(url_set) X(url_get) X(url_cleanup) X(free)

struct CurlApi {
#define VELMORRA_CURL_POINTER(name) decltype(&curl_##name) name = nullptr;
    VELMORRA_CURL_FUNCTIONS(VELMORRA_CURL_POINTER)
#undef VELMORRA_CURL_POINTER
};

// libcurl's functions, loaded and globally initialised once (safe from any thread), or null when the library
// cannot be loaded or lacks one of them: that is logged in one line, once, and the callers fail as they do when
// the network cannot be reached.
const CurlApi* LoadedCurl();
