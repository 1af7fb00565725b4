#include "app/Process.h"

#include <algorithm>
#include <cstring>

namespace {
std::vector<CProcess*>& Stack() {
    static std::vector<CProcess*> stack;
    return stack;
}
} // namespace

CProcess::CProcess(const char* name) : name_(name ? name : "") {
    Stack().push_back(this);
}

CProcess::~CProcess() {
    auto& s = Stack();
    auto it = std::find(s.begin(), s.end(), this);
    if (it != s.end())
        s.erase(it);
}

bool CProcess::Update(double) {
    return true;
}
bool CProcess::Draw() {
    return true;
}
int CProcess::WndProc(HWND, UINT, WPARAM, LPARAM) {
    return 1;
}
void CProcess::Hook() {}

int CProcess::Release() {
    int n = --refCount_;
    if (n == 0)
        delete this;
    return n;
}

CProcess* CProcess::Find(const char* name) {
    auto& s = Stack();
    for (auto it = s.rbegin(); it != s.rend(); ++it)
        if (*it && quillon::process_name_compare(*it, name))
            return *it;
    return nullptr;
}

const std::vector<CProcess*>& GetProcessStack() {
    return Stack();
}

CProcess* GetTopProcess() {
    auto& s = Stack();
    return s.empty() ? nullptr : s.back();
}

CProcess* MoveProcessToTop(CProcess* process) {
    if (!process)
        return nullptr;
    auto& s = Stack();
    auto it = std::find(s.rbegin(), s.rend(), process);
    if (it == s.rend())
        return nullptr;
    auto fwd = std::prev(it.base());
    std::rotate(fwd, fwd + 1, s.end());
    return process;
}

bool IsTopProcess(const char* name) {
    CProcess* top = GetTopProcess();
    return top && quillon::process_name_compare(top, name);
}

bool quillon::process_name_compare(const CProcess* process, const char* name) {
    return process && name && std::strcmp(process->GetName(), name) == 0;
}
