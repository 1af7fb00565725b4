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
FrameworkState& State() {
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
    FrameworkState& s = State();
    if (s.allocator || !allocator) {
        return false;
    }
    s.allocator = allocator;
    s.option = option ? *option : Option{};
    return true;
}

bool CubismFramework::IsStarted() {
    return State().allocator != nullptr;
}

void CubismFramework::Initialize() {
    FrameworkState& s = State();
    if (!s.allocator || s.ids) {
        return;
    }
    s.ids = std::make_unique<CubismIdManager>();
}

bool CubismFramework::IsInitialized() {
    return State().ids != nullptr;
}

void CubismFramework::Dispose() {
    FrameworkState& s = State();
    s.ids.reset();
    s.allocator = nullptr;
    s.option = Option{};
}

CubismIdManager* CubismFramework::GetIdManager() {
    return State().ids.get();
}

void CubismFramework::CoreLogFunction(const char* message) {
    if (State().option.LogFunction && message) {
        State().option.LogFunction(message);
    }
}

CubismFramework::LogLevel CubismFramework::GetLoggingLevel() {
    return State().option.LoggingLevel;
}

ICubismAllocator* CubismFramework::GetAllocator() {
    return State().allocator;
}

void CubismLog(CubismFramework::LogLevel level, const char* format, ...) {
    if (level < CubismFramework::GetLoggingLevel() || !State().option.LogFunction) {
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
