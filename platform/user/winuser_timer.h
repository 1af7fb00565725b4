// Window and thread timers in the Windows API shape: SetTimer, KillTimer, TIMERPROC and WM_TIMER.
//
// Every timer of the program lives in the one timer queue (platform/user/TimerQueue.h), keyed by its owner
// window (or none, for a thread timer) and its id. Timers fire only when a loop services the queue: the main
// loop and every modal loop call ServiceTimers(). A due timer either calls its TIMERPROC directly or, once
// the message layer has installed its hook, becomes a WM_TIMER message (wParam = id, lParam = the TIMERPROC)
// that DispatchTimerMessage() later delivers.
#pragma once

#include "platform/win32/windef.h"

#define WM_TIMER 0x0113

// Periods are clamped into this range, in milliseconds.
#define USER_TIMER_MINIMUM 0x0000000Au
#define USER_TIMER_MAXIMUM 0x7FFFFFFFu

// Called with the owner window (or null), WM_TIMER, the timer id and the millisecond tick count of the call.
typedef void(CALLBACK* TIMERPROC)(HWND hwnd, UINT uMsg, UINT_PTR idEvent, DWORD dwTime);

// Starts or restarts a timer. With a window, (hWnd, nIDEvent) names the timer: an existing one is replaced
// (new period, new procedure, due one period from now) and the id is returned (1 for id 0). Without a window,
// an id that names an existing thread timer replaces that timer; any other id (0 included) makes a new thread
// timer and returns its newly allocated id.
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);

// Removes the timer; a WM_TIMER already handed out for it is no longer delivered. FALSE when there was none.
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);

// Fires every timer that is due now, in the order of their due times (ties: the one started first). Each
// fires at most once per call and is then due one period after now. Returns the number fired.
int ServiceTimers();

// Delivers a WM_TIMER message that the message layer took from its queue: calls the TIMERPROC given in lParam
// when the timer (hWnd, wParam) still exists. Returns TRUE when a procedure was called.
BOOL DispatchTimerMessage(HWND hWnd, WPARAM wParam, LPARAM lParam);
