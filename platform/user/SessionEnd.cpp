// The signals that end a session on this system, delivered as the end of the Windows session.
#include "platform/user/UserInternal.h"
#include "platform/user/sessionend.h"

#include <atomic>
#include <csignal>
#include <signal.h>
#include <unistd.h>

namespace platform::user {

namespace {

// The first caught signal, 0 while none came. Lock-free, so the handler may touch it.
std::atomic<int> g_caught{0};
static_assert(std::atomic<int>::is_always_lock_free);
bool g_delivered = false;

void OnSignal(int signo) {
    int none = 0;
    if (!g_caught.compare_exchange_strong(none, signo)) {
        // Asked again while the orderly end has not finished: end now, as the signal asks.
        std::signal(signo, SIG_DFL);
        std::raise(signo);
        return;
    }
    // The orderly end needs the window thread; should it never come round to it, the alarm ends the program.
    alarm(kSessionEndGraceSeconds);
}

void OnGraceOver(int) {
    static const char kNote[] =
        "The program did not end within its grace period after the signal; it ends now.\n";
    ssize_t written = write(STDERR_FILENO, kNote, sizeof kNote - 1);
    (void)written;
    int signo = g_caught.load();
    if (signo == 0)
        signo = SIGTERM;
    std::signal(signo, SIG_DFL);
    std::raise(signo);
}

} // namespace

void InstallSessionEndSignals() {
    static bool installed = [] {
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        // System calls elsewhere carry on; the message loop looks at the flag in every round of its wait.
        action.sa_flags = SA_RESTART;
        for (int signo : {SIGTERM, SIGINT, SIGHUP})
            sigaction(signo, &action, nullptr);
        struct sigaction grace = {};
        grace.sa_handler = OnGraceOver;
        sigemptyset(&grace.sa_mask);
        sigaction(SIGALRM, &grace, nullptr);
        return true;
    }();
    (void)installed;
}

void DeliverSessionEnd() {
    const int signo = g_caught.load();
    if (signo == 0 || g_delivered)
        return;
    HWND main = MainWindow();
    if (!main)
        return;
    g_delivered = true;
    const LPARAM reason = signo == SIGHUP ? (LPARAM)ENDSESSION_LOGOFF : (LPARAM)ENDSESSION_CLOSEAPP;
    SendMessageA(main, WM_QUERYENDSESSION, 0, reason);
    PostMessageA(main, WM_ENDSESSION, TRUE, reason);
}

void ResetSessionEndForTesting() {
    alarm(0);
    g_caught.store(0);
    g_delivered = false;
}

} // namespace platform::user

bool platform::SessionEndCaught() {
    return platform::user::g_caught.load() != 0;
}
