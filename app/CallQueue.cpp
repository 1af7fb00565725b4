#include "app/CallQueue.h"

#include "qlib/File.h"
#include "qlib/FileName.h"

#include <algorithm>

namespace {

IScriptHost g_defaultHost;
IScriptHost* g_host = &g_defaultHost;

bool SameCallback(const std::function<void()>& a, const std::function<void()>& b) {
    // Function objects compare by their target only when both hold the same plain function.
    if (!a && !b)
        return true;
    if (!a || !b)
        return false;
    auto* fa = a.target<void (*)()>();
    auto* fb = b.target<void (*)()>();
    return fa && fb && *fa == *fb;
}

bool IsTestScript(const std::u16string& name) {
    size_t dot = name.find_last_of(u'.');
    size_t slash = name.find_last_of(u"\\/");
    std::u16string base = name.substr(
        0, dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash) ? dot : name.size());
    std::u16string lower;
    for (char16_t c : base)
        lower.push_back(c >= u'A' && c <= u'Z' ? (char16_t)(c - u'A' + u'a') : c);
    return lower == u"battle_test" || lower == u"test";
}

// A script's file: the compiled one when it exists, else its source (a game may ship either).
std::u16string ScriptPath(const char16_t* name) {
    std::u16string compiled = CreateFileName(6, name);
    if (!compiled.empty() && FileExists(compiled.c_str()))
        return compiled;
    return CreateFileName(7, name);
}

} // namespace

void SetScriptHost(IScriptHost* host) {
    g_host = host ? host : &g_defaultHost;
}
IScriptHost& ScriptHost() {
    return *g_host;
}

bool RunNextQueuedCall(CallQueue& queue) {
    while (!queue.pending.empty()) {
        QueuedCall call = std::move(queue.pending.front());
        queue.pending.pop_front();
        if (!SameCallback(call.onFinish, queue.currentFinish))
            queue.currentFinish = call.onFinish;
        if (call.onStart)
            call.onStart();
        g_host->SetAutoMode(false);
        if (g_host->FastForwardOn())
            g_host->ToggleFastForward();
        std::u16string path;
        if (call.script)
            path = ScriptPath(call.script->c_str());
        else if (queue.defaultScript)
            path = *queue.defaultScript;
        if (g_host->CallLabel(path, call.label.value_or(""))) {
            queue.busy = 1;
            return true;
        }
    }
    return false;
}

void ReleaseCallQueue(CallQueue& queue) {
    g_host->CollectGarbage();
    queue.currentFinish = nullptr;
    queue.pending.clear();
    queue.defaultScript.reset();
}

std::optional<std::u16string> GetScenarioScriptPath() {
    std::vector<std::u16string> stack = g_host->ScriptStack();
    const std::u16string* chosen = nullptr;
    const std::u16string* topmost = nullptr;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (it->empty())
            continue;
        if (!topmost)
            topmost = &*it;
        if (!IsTestScript(*it)) {
            chosen = &*it;
            break;
        }
    }
    if (!chosen)
        chosen = topmost;
    if (!chosen)
        return std::nullopt;
    return ScriptPath(chosen->c_str());
}
