// The bodies the generated script bindings call (the Lua names are given in the .pkg files). Numbers arrive
// as Lua numbers and are truncated toward zero where an integer is meant.
#pragma once

// Variables.
double api_GetVar(const char* name);
double api_GetVarF(const char* name);
double api_GetVarB1st(const char* name);
double api_GetVarB2nd(const char* name);
void api_SetVar(const char* name, double value);
void api_SetVarF(const char* name, double value);
void api_SetVarB(const char* name, double a, double b);
bool api_HasVar(const char* name);
void api_EraseVar(const char* name);
void api_InitGlobalVar();
double api_GetGlobalVar(const char* name);
void api_SetGlobalVar(const char* name, double value);
bool api_HasGlobalVar(const char* name);
void api_AddMemoryVerName(const char* name);

// System flags and debug output.
bool api_SetSystemFlag(double id, double value);
bool api_ResetSystemFlag(double id);
bool api_GetSystemFlag(double id);
void api_DispDebugMsg(const char* text);

// Message windows and pages.
void api_text(const char* text);
void api_name(const char* name);
void api_frame(const char* frame, const char* back, bool force);
void api_page(double page, bool markRead, double wait);
double api_GetMsgLength(const char* text, bool graphemes);
void api_SetTextDrawTime(double seconds);
void api_SetTextColumn(double columns);
void api_SetTextDrawPoint(double x, double y);
void api_SetEnterCursor(bool shown, bool followsText, bool plain);
void api_InitVar(bool newGame);
void api_snapshot_for_save(bool force);

// Ambient scene particles.
void api_SceneSetInfo(double kind, double speed, double size, double rate, const char* texture);
void api_SceneSetArea(double w, double top, double bottom);
void api_SceneSetCamera(double blendTime, double yaw, double pitch, double roll);
void api_SceneSetFov(double degrees);
void api_SceneExec(bool prewarm);
void api_SceneSetActive(bool on);
void api_SceneSetVisible(bool on);
bool api_SceneIsActive();
bool api_SceneIsVisible();
void api_SceneRelease();

// Pictures, sprites, tracks and page animations of the scenario screen.
void api_layer(const char* picture, const char* name, double a, double r, double g, double b, double priority,
               double width, double height);
void api_sprite(const char* file, const char* name, const char* animation, double x, double y, double flags);
void api_effect(double type, double x, double y, double c1, double c2, double c3, double c4, double extra,
                double duration, const char* name);
void api_patch(const char* picture, const char* name, double x, double y);
double api_preload_animepage(const char* picture, const char* name, double x, double y);
void api_apply_animepage(const char* name, double page);
void api_setanime(const char* name, const char* animation, const char* definition);
void api_playanime(const char* name, const char* animation);
void api_trans(const char* name, const char* mask, double value);
void api_setbgcolor(double colour);
void api_curtain(bool closing, double seconds);
void api_clear(const char* name);
void api_block_thumbnail(const char* name, bool flag);

// Live2D characters of the scenario screen.
void api_l2d_layer(const char* model, const char* name, double priority);
double api_l2d_motion(const char* group, const char* name, double mode);
void api_l2d_express(const char* expression, const char* name);
void api_l2d_touch(const char* hitArea, const char* motion, const char* voices, const char* name);
void api_stand_free(const char* name, const char* text, double value);
double api_wait(const char* name, bool clearText, double seconds);
void api_l2d_speed(const char* name, double speed);
void api_l2d_lipsync(const char* name, bool on);
const char* api_l2d_motion_memo(const char* group, const char* name);
void api_face(const char* name);
void api_stand(const char* picture, double slot, double fade, const char* character);
void api_l2d_stand(const char* model, double slot, double fade, const char* character);
void api_stand_touch(const char* layer, const char* function, double x, double y, double w, double h);

// Save points, movies, the end of a replay, labels started from a script, the restart, the battle's flag.
bool api_save(const char* label, const char* title, double kind);
bool api_playmovie(const char* name);
void api_InterruptSkip();
void api_abort_save_point();
double api_CallVisual(const char* script, const char* label);
double api_MeCall(const char* label);
bool api_FromStartScript();
void api_BTL_SetVisible(bool visible);
