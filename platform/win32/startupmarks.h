// Marks along the program's start for the start-up benchmark, which reads from them where the time of a
// start goes. When VELMORRA_STARTUP_MARKS_FD names a descriptor (the benchmark's pipe), each mark writes the
// line "NAME MILLISECONDS" to it, the monotonic clock's reading (the benchmark's own clock); otherwise a mark
// does nothing.
#pragma once

namespace platform {

void StartupMark(const char* name);

} // namespace platform
