// CriticalSection and CriticalSectionLock: the program's recursive lock and its scope guard.
#pragma once

#include "platform/windows.h"

// Owns one critical section, initialised on construction and deleted on destruction.
class CriticalSection {
  public:
    CriticalSection() { InitializeCriticalSection(&section_); }
    ~CriticalSection() { Delete(); }
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    // Blocks until the section is free or already owned by the calling thread.
    void Enter() { EnterCriticalSection(&section_); }
    void Leave() { LeaveCriticalSection(&section_); }
    operator CRITICAL_SECTION*() { return &section_; }

  private:
    void Delete() { DeleteCriticalSection(&section_); }
    CRITICAL_SECTION section_;
};

// Enters a section on construction and leaves it when the scope ends, also when an exception passes.
class CriticalSectionLock {
  public:
    explicit CriticalSectionLock(CRITICAL_SECTION* section) : section_(section) {
        EnterCriticalSection(section_);
    }
    explicit CriticalSectionLock(CriticalSection& section)
        : CriticalSectionLock(static_cast<CRITICAL_SECTION*>(section)) {}
    ~CriticalSectionLock() { LeaveCriticalSection(section_); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

  private:
    CRITICAL_SECTION* section_;
};
