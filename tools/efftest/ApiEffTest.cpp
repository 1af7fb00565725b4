#include "tools/efftest/ApiEffTest.h"

#include "script/LuaCall.h"
#include "script/scenario/SceneObjects.h"
#include "tools/efftest/EffTest.h"

#include <string>

// Made by tolua++ from efftest.pkg.
int tolua_efftest_open(lua_State* L);

namespace {

using lumenta::EffTestHandle;

// A script's name as wide text; nil stays no name.
struct WideName {
    explicit WideName(const char* text) : present(text != nullptr) {
        if (text)
            value = ToWideChar(text);
    }
    const char16_t* get() const { return present ? value.c_str() : nullptr; }
    bool present;
    std::u16string value;
};

} // namespace

bool api_EFFTEST_Create(const char* field, const char* character) {
    api_EFFTEST_Release();
    const WideName fieldName(field), characterName(character);
    auto* process = new lumenta::EffTestProc();
    EffTestHandle = process;
    if (process->game)
        return process->game->Setup(fieldName.get(), characterName.get());
    process->Release();
    EffTestHandle = nullptr;
    return false;
}

bool api_EFFTEST_Begin() {
    lumenta::EffTestProc* process = EffTestHandle;
    if (!process || !process->game)
        return false;
    process->game->Begin();
    process->updateEnabled_ = 1;
    process->drawEnabled_ = 1;
    MoveProcessToTop(CProcess::Find(process->GetName()));
    return true;
}

void api_EFFTEST_SetEnable(bool enable) {
    if (lumenta::EffTestProc* process = EffTestHandle) {
        process->updateEnabled_ = enable ? 1 : 0;
        process->drawEnabled_ = enable ? 1 : 0;
    }
}

void api_EFFTEST_Capture() {
    lumenta::EffTestProc* process = EffTestHandle;
    if (!process)
        return;
    process->Update(0.0);
    process->Draw();
    ::CaptureToLayer(u"EffTest", nullptr, 1.0f, 0);
}

void api_EFFTEST_Release() {
    lumenta::EffTestProc* process = EffTestHandle;
    EffTestHandle = nullptr;
    if (process)
        process->Release();
}

bool api_EFFTEST_AddObject(const char* name, double px, double py, double pz, double sx, double sy, double sz,
                           double rx, double ry, double rz) {
    lumenta::EffTestProc* process = EffTestHandle;
    if (!process || !process->game)
        return false;
    const WideName mesh(name);
    return process->game->AddFieldObject(mesh.get(), float(px), float(py), float(pz), float(sx), float(sy),
                                         float(sz), float(rx), float(ry), float(rz));
}

namespace lumenta {

void OpenEffTestPackage(lua_State* L) {
    tolua_efftest_open(L);
}

} // namespace lumenta
