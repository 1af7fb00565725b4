// The bodies the generated battle bindings call (the Lua names are given in battle.pkg). Without a battle
// nothing happens and the testers answer false or 0.
#pragma once

bool api_BTL_Initialize(bool first);
bool api_BTL_Run();
void api_BTL_SetActive(bool active, bool keep_running);
bool api_BTL_IsActive();
void battle_api_SetVisible(bool visible);
bool battle_api_IsVisible();
void api_BTL_Release();

bool api_BTL_ReserveMutant();
bool api_BTL_ReserveZako();
bool api_BTL_ZakoKotodamaCanceller();
bool api_BTL_ZakoYoukonCanceller();
bool api_BTL_ZakoYourikiCanceller();
bool api_BTL_BossGrabCanceller();
bool api_BTL_FinishAsSoonAsPossible();
bool api_BTL_DisableSave();
bool api_BTL_IsFinishAsSoonAsPossible();
bool api_BTL_ReserveWinEvent();

bool api_BTL_IsRainFloor();
bool api_BTL_IsSnowFloor();
bool api_BTL_IsAccelHungry();
double api_BTL_GetRoomSizeX();
double api_BTL_GetRoomSizeZ();
bool api_BTL_IsStopTheWorld();
double api_BTL_GetDeadTime();
bool api_BTL_IsBossAlive();
bool api_BTL_IsStayEnemy();
double api_BTL_GetEnemyCount();
