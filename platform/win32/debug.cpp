// Debugger output to stderr or to an installed sink.
#include "platform/win32/debug.h"

#include "platform/win32/printf.h"
#include "platform/win32/wstring.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

std::mutex g_sinkLock;
DebugOutputSink g_debug_sink;

void Emit(const std::string& utf8) {
    std::lock_guard<std::mutex> lock(g_sinkLock);
    if (g_debug_sink) {
        g_debug_sink(utf8);
        return;
    }
    // One write per piece keeps text from different threads whole.
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

} // namespace

void OutputDebugStringA(LPCSTR text) {
    if (!text)
        return;
    Emit(Utf16ToUtf8(ConvertAnsiToWide(text, std::strlen(text))));
}

void OutputDebugStringW(LPCWSTR text) {
    if (!text)
        return;
    Emit(Utf16ToUtf8(text));
}

void SetDebugOutputSink(DebugOutputSink sink) {
    std::lock_guard<std::mutex> lock(g_sinkLock);
    g_debug_sink = std::move(sink);
}
