// Thread timers that call a function with a data word, for code that has no window to receive WM_TIMER.
#pragma once

#include "platform/user/winuser_timer.h"

// Called on the thread that services the timer queue, with the timer id and the data word given at the start.
using TimerMapCallback = void (*)(UINT_PTR id, DWORD_PTR data);

// Starts a repeating thread timer (SetTimer without a window, TimerMapDispatch as its procedure) and maps its
// id to the callback and data. Returns the id, or 0 when no timer could be made (nothing is stored then).
UINT_PTR TimerMapAdd(UINT periodMs, TimerMapCallback callback, DWORD_PTR data);
// Forgets the id and kills its timer; a firing already handed out for it is then ignored.
void TimerMapRemove(UINT_PTR id);
// The timer procedure of every mapped timer: calls the mapped callback outside the map's lock (so it may add
// or remove timers); unknown ids are ignored.
void CALLBACK TimerMapDispatch(HWND hwnd, UINT message, UINT_PTR id, DWORD time);
