#include "app/DialogSupport.h"

#include "app/MainLoop.h"
#include "platform/win32/codepage.h"
#include "qlib/HResult.h"
#include "qlib/VersionBlock.h"
#include "qlib/SystemTimer.h"
#include "qlib/log.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

int32_t g_dialogNesting = 0;

namespace {

DialogBoxHooks g_dialog_support_hooks;
void (*g_recycle)() = nullptr;

void Log(const char* line) {
    if (g_dialog_support_hooks.log)
        g_dialog_support_hooks.log(line);
    else
        quillon::log_print("%s", line);
}

void LogBracket(bool enable, const char* level, const char* name) {
    char line[128];
    std::snprintf(line, sizeof line, "EnableDialogBox(%s): %s: %s", enable ? "true" : "false", level, name);
    Log(line);
}

std::recursive_mutex g_timerLock;
std::map<HWND, UINT_PTR> g_timers;
double g_nextRecycle = 0;

std::vector<std::pair<std::string, std::string>> g_answers;
size_t g_answerPos = 0;

} // namespace

void SetDialogBoxHooks(const DialogBoxHooks& hooks) {
    g_dialog_support_hooks = hooks;
}

HRESULT EnableDialogBox(bool enable) {
    // Brackets nest (a message box over the disguise, a dialog over a dialog): an inner one only counts and
    // says nothing. Only a close without an open bracket is a fault worth a line.
    if (enable) {
        if (++g_dialogNesting != 1)
            return S_FALSE;
        g_pause.paused = 1;
    } else {
        // An unbalanced close never takes the counter below zero.
        if (g_dialogNesting <= 0) {
            g_dialogNesting = 0;
            LogBracket(false, "warning", HResultName(S_FALSE));
            return S_FALSE;
        }
        if (--g_dialogNesting != 0)
            return S_FALSE;
        if (!(g_dialog_support_hooks.disguiseActive && g_dialog_support_hooks.disguiseActive()))
            g_pause.paused = 0;
    }
    g_pause.dialogBoxMode = enable ? 1 : 0;
    HRESULT hr =
        g_dialog_support_hooks.setDialogBoxMode ? g_dialog_support_hooks.setDialogBoxMode(enable) : S_OK;
    if (g_dialog_support_hooks.applyCursorType)
        g_dialog_support_hooks.applyCursorType(4);
    if (FAILED(hr)) {
        LogBracket(enable, "error", HResultName(hr));
        return hr;
    }
    if (hr == S_FALSE) {
        LogBracket(enable, "warning", HResultName(S_FALSE));
        return S_FALSE;
    }
    return hr;
}

void SetScratchRecycler(void (*recycle)()) {
    g_recycle = recycle;
}

UINT_PTR RegisterDialogRefreshTimer(HWND dialog, TIMERPROC proc) {
    std::lock_guard<std::recursive_mutex> lk(g_timerLock);
    auto it = g_timers.find(dialog);
    if (it != g_timers.end())
        return it->second;
    UINT_PTR id = SetTimer(dialog, 0, 100, proc);
    if (id)
        g_timers[dialog] = id;
    return id;
}

void CALLBACK DialogRefreshTimerProc(HWND, UINT, UINT_PTR, DWORD) {
    std::lock_guard<std::recursive_mutex> lk(g_timerLock);
    double now = SystemTimer::now();
    if (now > g_nextRecycle) {
        g_nextRecycle = now + 0.1;
        if (g_recycle)
            g_recycle();
    }
}

void UnregisterDialogRefreshTimer(HWND dialog) {
    std::lock_guard<std::recursive_mutex> lk(g_timerLock);
    auto it = g_timers.find(dialog);
    if (it == g_timers.end())
        return;
    KillTimer(dialog, it->second);
    g_timers.erase(it);
    if (g_timers.empty() && g_recycle)
        g_recycle();
}

void SetConnectionAnswers(const char* const* pairs, int pairCount) {
    g_answers.clear();
    g_answerPos = 0;
    for (int i = 0; i < pairCount; ++i)
        g_answers.emplace_back(pairs[2 * i] ? pairs[2 * i] : "", pairs[2 * i + 1] ? pairs[2 * i + 1] : "");
}

const char* FindAnswerValue(const char* key) {
    static std::string lastKey;
    size_t start = 0;
    if (key) {
        lastKey = key;
    } else {
        start = g_answerPos;
    }
    for (size_t i = start; i < g_answers.size(); ++i) {
        if (lstrcmpiA(g_answers[i].first.c_str(), lastKey.c_str()) == 0) {
            g_answerPos = i + 1;
            return g_answers[i].second.c_str();
        }
    }
    g_answerPos = g_answers.size();
    return nullptr;
}

const WCHAR* GetAppTitleText() {
    return GetAppTitle().c_str();
}

bool CanDisableComposition() {
    return false;
}
