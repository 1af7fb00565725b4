#include "platform/wininet/curlreference.h"

#include "platform/wininet/curlapi.h"

namespace {

size_t Append(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

} // namespace

bool CurlReferenceGet(const char* url, std::string* body) {
    const CurlApi* curl = LoadedCurl();
    CURL* easy = curl ? curl->easy_init() : nullptr;
    if (!easy)
        return false;
    body->clear();
    curl->easy_setopt(easy, CURLOPT_URL, url);
    curl->easy_setopt(easy, CURLOPT_WRITEFUNCTION, Append);
    curl->easy_setopt(easy, CURLOPT_WRITEDATA, body);
    curl->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    const bool ok = curl->easy_perform(easy) == CURLE_OK;
    curl->easy_cleanup(easy);
    return ok;
}
