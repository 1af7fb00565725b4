#include "platform/wininet/curlapi.h"
#include "platform/wininet/wininet.h"
#include "platform/win32/debug.h"

#include <dlfcn.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>

namespace {

constexpr const char* kCurlLibrary = "libcurl.so.4";

struct CurlLoad {
    explicit CurlLoad(std::string name) : soname(std::move(name)) {}
    std::string soname;
    std::once_flag once;
    CurlApi api;
    bool loaded = false;
};

void CurlLoadNow(CurlLoad* load) {
    void* library = dlopen(load->soname.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        OutputDebugStringA(("Network: " + load->soname + " cannot be loaded, so nothing goes online: " +
                            (why ? why : "no reason given") + "\n")
                               .c_str());
        return;
    }
    const char* missing = nullptr;
#define VELMORRA_CURL_RESOLVE(name)                                                                           \
    if (!missing) {                                                                                           \
        load->api.name = reinterpret_cast<decltype(load->api.name)>(dlsym(library, "curl_" #name));          \
        if (!load->api.name)                                                                                  \
            missing = "curl_" #name;                                                                          \
    }
    VELMORRA_CURL_FUNCTIONS(VELMORRA_CURL_RESOLVE)
#undef VELMORRA_CURL_RESOLVE
    if (missing) {
        OutputDebugStringA(
            ("Network: " + load->soname + " has no " + missing + ", so nothing goes online\n").c_str());
        dlclose(library);
        return;
    }
    if (load->api.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        OutputDebugStringA(("Network: " + load->soname + " failed to start, so nothing goes online\n").c_str());
        return; // the library stays loaded: it may hold state that unloading would break
    }
    load->loaded = true;
}

CurlLoad g_curlDefaultLoad{kCurlLibrary};
// The loads of the libraries tests named. Each stays alive, so a table handed out before stays valid.
std::mutex g_curlTestLoadsLock;
std::deque<CurlLoad> g_curlTestLoads;
std::atomic<CurlLoad*> g_curlLoad{&g_curlDefaultLoad};

} // namespace

const CurlApi* LoadedCurl() {
    CurlLoad* load = g_curlLoad.load(std::memory_order_acquire);
    std::call_once(load->once, CurlLoadNow, load);
    return load->loaded ? &load->api : nullptr;
}

void UseCurlLibraryForTesting(const char* soname) {
    if (!soname) {
        g_curlLoad.store(&g_curlDefaultLoad, std::memory_order_release);
        return;
    }
    std::lock_guard<std::mutex> lk(g_curlTestLoadsLock);
    g_curlLoad.store(&g_curlTestLoads.emplace_back(soname), std::memory_order_release);
}
