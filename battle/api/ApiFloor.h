// The bodies of the floor bindings (floor.pkg gives the Lua names): floor progression through the game
// variables, floor names and terrains, the direction to the player and the battle's floor layout. Without a
// battle the layouts answer false, the direction 4 and the reward 0.
#pragma once

double api_BTL_InitFloor(double id, double maze_flag, double value, bool flag);
bool api_BTL_NextFloor(bool first, bool second, bool third);
double api_BTL_FindEntryFloorSerial(double id);
// Nil when the floor has no name.
const char* api_BTL_GetFloorName(double serial);
const char* api_BTL_GetFloorNameEx(double serial);
double api_BTL_GetTerrain(double serial);
double api_Btl_GetOppositeDir(double x, double z, double race);
bool api_BTL_LoadStratum(bool flag);
bool api_BTL_LoadRawStratum(double number, const char* name, bool flag);
// Reward items around a script cell (0x80000000: the first room's middle).
double api_BTL_AddRewardItem(double x, double y, double direction, double special, double kotodama,
                             bool exclude);
// Pop-ups over the player's cell (nothing for group 0, an amount below 1 or without a player); 0.
double api_BTL_PopupKotodama(double number, double group, bool log);
double api_BTL_PopupYoukon(double amount, bool log);
