// Whether the session is ending, for long work on the window thread that must give way to the orderly end.
#pragma once

namespace platform {
// True once a signal that ends the session has been caught (see the end of the session in winuser.h): long
// work on the window thread (a script that runs on) gives up when it sees this, so that the orderly end
// comes within the signal's grace period.
bool SessionEndCaught();
} // namespace platform
