#include "script/live2d/LAppPal.h"

#include "platform/win32/printf.h"
#include "qlib/log.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {
constexpr size_t kLineCapacity = 65535;
}

void PrintDebugLine(const char* format, ...) {
    if (!quillon::log_enabled.load() || !format) {
        return;
    }
    std::vector<char> line(kLineCapacity + 3);
    va_list args;
    va_start(args, format);
    int n = _vsnprintf(line.data(), kLineCapacity, format, args);
    va_end(args);
    if (n < 0 || static_cast<size_t>(n) > kLineCapacity) {
        n = static_cast<int>(kLineCapacity);
    }
    line[static_cast<size_t>(n)] = '\0';
    if (n == 0) {
        return;
    }
    line[static_cast<size_t>(n)] = '\r';
    line[static_cast<size_t>(n) + 1] = '\n';
    line[static_cast<size_t>(n) + 2] = '\0';
    WriteLogLineMB(CP_THREAD_ACP, line.data(), false);
}

void PrintDebugLineW(const WCHAR* format, ...) {
    if (!quillon::log_enabled.load() || !format) {
        return;
    }
    std::vector<WCHAR> line(kLineCapacity + 3);
    va_list args;
    va_start(args, format);
    int n = _vsnwprintf(line.data(), kLineCapacity, format, args);
    va_end(args);
    if (n < 0 || static_cast<size_t>(n) > kLineCapacity) {
        n = static_cast<int>(kLineCapacity);
    }
    if (n == 0) {
        return;
    }
    line[static_cast<size_t>(n)] = u'\r';
    line[static_cast<size_t>(n) + 1] = u'\n';
    line[static_cast<size_t>(n) + 2] = u'\0';
    WriteLogLine(line.data(), false);
}

void LAppLogFunction(const char* text) {
    PrintDebugLine("%s", text ? text : "");
}

void* LAppAllocator::Allocate(Live2D::Cubism::Framework::csmSizeInt size) {
    return std::malloc(size);
}

void LAppAllocator::Deallocate(void* memory) {
    std::free(memory);
}

void* LAppAllocator::AllocateAligned(Live2D::Cubism::Framework::csmSizeInt size,
                                     Live2D::Cubism::Framework::csmUint32 alignment) {
    if (alignment == 0) {
        alignment = 1;
    }
    const size_t slot = sizeof(void*);
    auto* raw = static_cast<uint8_t*>(Allocate(
        static_cast<Live2D::Cubism::Framework::csmSizeInt>(static_cast<size_t>(size) + alignment + slot)));
    if (!raw) {
        return nullptr;
    }
    uintptr_t p = reinterpret_cast<uintptr_t>(raw) + slot;
    if (p % alignment != 0) {
        p += alignment - p % alignment;
    }
    reinterpret_cast<void**>(p)[-1] = raw;
    return reinterpret_cast<void*>(p);
}

void LAppAllocator::DeallocateAligned(void* alignedMemory) {
    if (alignedMemory) {
        Deallocate(static_cast<void**>(alignedMemory)[-1]);
    }
}
