// The script functions of the ambient scene particles.
#include "effects/SceneParticles.h"
#include "script/api/ApiBodies.h"

#include <algorithm>
#include <cmath>

namespace {

// A Lua number as an integer: truncated toward zero, limited to the int range, 0 when not a number.
int TruncatedInt(double value) {
    if (std::isnan(value))
        return 0;
    return (int)std::clamp(std::trunc(value), -2147483648.0, 2147483647.0);
}

} // namespace

void api_SceneSetInfo(double kind, double speed, double size, double rate, const char* texture) {
    SceneSetInfo(TruncatedInt(kind), texture, (float)speed, (float)size, rate);
}

void api_SceneSetArea(double w, double top, double bottom) {
    SceneSetArea((float)w, (float)top, (float)bottom);
}

void api_SceneSetCamera(double blendTime, double yaw, double pitch, double roll) {
    SceneSetCamera(blendTime, (float)yaw, (float)pitch, (float)roll);
}

void api_SceneSetFov(double degrees) {
    SceneSetFov((float)degrees);
}

void api_SceneExec(bool prewarm) {
    SceneExec(prewarm);
}

void api_SceneSetActive(bool on) {
    if (CSceneMgr* manager = CSceneMgr::Get())
        manager->active = on;
}

void api_SceneSetVisible(bool on) {
    if (CSceneMgr* manager = CSceneMgr::Get())
        manager->visible = on;
}

bool api_SceneIsActive() {
    const CSceneMgr* manager = CSceneMgr::Get();
    return manager && manager->active;
}

bool api_SceneIsVisible() {
    const CSceneMgr* manager = CSceneMgr::Get();
    return manager && manager->visible;
}

void api_SceneRelease() {
    SceneRelease();
}
