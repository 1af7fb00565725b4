// The program's bounded JSON reader (ParseJson, JsonRestIsBlank, kJsonMaxDepth) lives in the platform layer,
// below every module; this header keeps the foundation's include path.
#pragma once

#include "platform/win32/json.h"
