#include "platform/live2d/CubismFramework.h"

#include <cstdarg>
#include <cstdio>

namespace Live2D::Cubism::Framework {

namespace {
struct FrameworkState {
    ICubismAllocator* allocator = nullptr;
    CubismFramework::Option option;
    std::unique_ptr<CubismIdManager> ids;
};
FrameworkState& CubismFrameworkState() {
    static FrameworkState state;
    return state;
}
} // namespace

CubismIdHandle CubismIdManager::GetId(const char* name) {
    if (!name) {
        return nullptr;
    }
    auto found = ids_.find(name);
    if (found != ids_.end()) {
        return found->second.get();
    }
    auto made = std::make_unique<CubismId>(name);
    CubismIdHandle handle = made.get();
    ids_.emplace(name, std::move(made));
    return handle;
}

bool CubismIdManager::IsExist(const char* name) const {
    return name && ids_.count(name) != 0;
}

bool CubismFramework::StartUp(ICubismAllocator* allocator, const Option* option) {
    FrameworkState& s = CubismFrameworkState();
    if (s.allocator || !allocator) {
        return false;
    }
    s.allocator = allocator;
    s.option = option ? *option : Option{};
    return true;
}

bool CubismFramework::IsStarted() {
    return CubismFrameworkState().allocator != nullptr;
}

void CubismFramework::Initialize() {
    FrameworkState& s = CubismFrameworkState();
    if (!s.allocator || s.ids) {
        return;
    }
    s.ids = std::make_unique<CubismIdManager>();
}

bool CubismFramework::IsInitialized() {
    return CubismFrameworkState().ids != nullptr;
}

void CubismFramework::Dispose() {
    FrameworkState& s = CubismFrameworkState();
    s.ids.reset();
    s.allocator = nullptr;
    s.option = Option{};
}

CubismIdManager* CubismFramework::GetIdManager() {
    return CubismFrameworkState().ids.get();
}

void CubismFramework::CoreLogFunction(const char* message) {
    if (CubismFrameworkState().option.LogFunction && message) {
        CubismFrameworkState().option.LogFunction(message);
    }
}

CubismFramework::LogLevel CubismFramework::GetLoggingLevel() {
    return CubismFrameworkState().option.LoggingLevel;
}

ICubismAllocator* CubismFramework::GetAllocator() {
    return CubismFrameworkState().allocator;
}

void CubismLog(CubismFramework::LogLevel level, const char* format, ...) {
    if (level < CubismFramework::GetLoggingLevel() || !CubismFrameworkState().option.LogFunction) {
        return;
    }
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    CubismFramework::CoreLogFunction(buffer);
}

CubismIdHandle CubismIdOf(const char* name) {
    CubismIdManager* ids = CubismFramework::GetIdManager();
    return ids ? ids->GetId(name) : nullptr;
}

} // namespace Live2D::Cubism::Framework
