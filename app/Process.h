// Processes: what runs the screen at one time (title, scenario player, camp, battle, system menu ...), kept
// on one program-wide stack whose top is updated and drawn each frame.
#pragma once

#include "platform/windows.h"

#include <string>
#include <vector>

class CVirtual {};

class CNonCopyable {
  protected:
    CNonCopyable() = default;
    ~CNonCopyable() = default;

  public:
    CNonCopyable(const CNonCopyable&) = delete;
    CNonCopyable& operator=(const CNonCopyable&) = delete;
};

// A process pushes itself on top of the stack when constructed and removes itself when destroyed.
class CProcess : public CVirtual, public CNonCopyable {
  public:
    explicit CProcess(const char* name);
    virtual ~CProcess();

    // Step in seconds. True from the "SystemMenu" process asks the frame to update the process below it too.
    virtual bool Update(double dt);
    virtual bool Draw();
    // 0 when the message was consumed; non-zero lets the window procedure go on.
    virtual int WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void Hook();

    // The topmost process with this name (case-sensitive), or null.
    static CProcess* Find(const char* name);

    const char* GetName() const { return name_.c_str(); }

    // Owners that share a process count references; the last Release destroys it.
    int AddRef() { return ++refCount_; }
    int Release();

    int refCount_ = 1;
    BYTE updateEnabled_ = 1;
    BYTE drawEnabled_ = 1;

  private:
    std::string name_;
};

// The stack, bottom first. It owns nothing.
const std::vector<CProcess*>& GetProcessStack();
// The top process, or null when the stack is empty.
CProcess* GetTopProcess();
// Moves a process on the stack to the top, keeping the order of the others; null when it is not on the stack.
CProcess* MoveProcessToTop(CProcess* process);
// True when the top process exists and has this name.
bool IsTopProcess(const char* name);

namespace quillon {
// True when the process's name equals the name (byte by byte, case-sensitive).
bool process_name_compare(const CProcess* process, const char* name);
} // namespace quillon
