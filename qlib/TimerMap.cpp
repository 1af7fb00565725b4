// The program-wide map from thread-timer ids to callbacks.
#include "qlib/TimerMap.h"

#include "qlib/Lock.h"

#include <map>

namespace {

struct Entry {
    TimerMapCallback callback;
    DWORD_PTR data;
};

struct TimerMap {
    CriticalSection lock;
    std::map<UINT_PTR, Entry> entries;
};

TimerMap& timer_map() {
    // Never destroyed: destructors of static objects may still remove their timers at exit.
    static TimerMap* map = new TimerMap();
    return *map;
}

} // namespace

UINT_PTR TimerMapAdd(UINT periodMs, TimerMapCallback callback, DWORD_PTR data) {
    TimerMap& map = timer_map();
    CriticalSectionLock lock(map.lock);
    const UINT_PTR id = SetTimer(nullptr, 0, periodMs, &TimerMapDispatch);
    if (id != 0)
        map.entries[id] = Entry{callback, data};
    return id;
}

void TimerMapRemove(UINT_PTR id) {
    TimerMap& map = timer_map();
    CriticalSectionLock lock(map.lock);
    map.entries.erase(id);
    KillTimer(nullptr, id);
}

void CALLBACK TimerMapDispatch(HWND, UINT, UINT_PTR id, DWORD) {
    TimerMap& map = timer_map();
    Entry entry{};
    {
        CriticalSectionLock lock(map.lock);
        auto it = map.entries.find(id);
        if (it == map.entries.end())
            return;
        entry = it->second;
    }
    if (entry.callback)
        entry.callback(id, entry.data);
}
