// What the player has seen of the gallery's pictures and motions during this run.
#pragma once

#include <string>

namespace Title {

// Marks a picture or motion (narrow name, compared ignoring ASCII case) as seen; flag 0 forgets it.
void SetMeFlag(const char* name, int flag);
bool IsMeFlagSet(const char* name);
void ClearMeFlags();

} // namespace Title
