// Whether the program's windows reach a person: a display to show them on.
#pragma once

#include <string>

namespace platform {
// Starts video when it has not started and tells whether its windows are seen. With no display to connect
// to, SDL falls back to drivers that draw nowhere (offscreen, dummy); those serve only a run that names
// them in SDL_VIDEODRIVER. False, with the reason in `why`, when there is no display or video did not start.
bool DisplayReachable(std::string* why);
} // namespace platform
