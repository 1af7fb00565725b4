// The script functions of the effect test bench (their Lua names are given in efftest.pkg), its constants,
// and the opener of the package.
#pragma once

struct lua_State;

// The constants the package registers with the functions.
#define EFFTEST_H 1
#define TAG_Map (-1)
#define TAG_Player (-10)
#define TAG_Camera (-20)
#define EFFRSL_NONE 0
#define EFFRSL_MENU 1
#define EFFRSL_EVENT 2
#define EFFRSL_DEBUG 99

bool api_EFFTEST_Create(const char* field, const char* character);
bool api_EFFTEST_Begin();
void api_EFFTEST_SetEnable(bool enable);
void api_EFFTEST_Capture();
void api_EFFTEST_Release();
bool api_EFFTEST_AddObject(const char* name, double px, double py, double pz, double sx, double sy, double sz,
                           double rx, double ry, double rz);

namespace lumenta {
// Opens the package in a state (the script API's package openers call it).
void OpenEffTestPackage(lua_State* L);
} // namespace lumenta
