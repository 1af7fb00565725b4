#include "graphics/mesh/D3DObject.h"

#include "qlib/HResult.h"
#include "qlib/log.h"

#include <cmath>

HRESULT D3DObjectHandler::HandleCallback(UINT track, LPVOID callbackData) {
    return object_->OnAnimationEvent(track, callbackData);
}

void D3DObject::AdvanceTime(double dt) {
    if (!controller)
        return;
    elapsed += dt;
    const double step = 1.0 / 30.0;
    double rest = std::fmod(dt, step);
    long steps = long((dt - rest) / step);
    for (long i = 0; i < steps; ++i)
        controller->AdvanceTime(step, handler.get());
    controller->AdvanceTime(rest, handler.get());
}

HRESULT D3DObject::AssignEvent() {
    if (!controller) {
        quillon::log_print("%s: %s", "D3DObject::AssignEvent", HResultName(E_FAIL));
        return E_FAIL;
    }
    flags |= kAdvanceOnZero;
    elapsed = 0;
    controller->ResetTime();
    if (!handler)
        handler = std::make_unique<D3DObjectHandler>(this);
    return S_OK;
}

HRESULT D3DObject::OnAnimationEvent(UINT, LPVOID) {
    return S_OK;
}

HRESULT D3DObject::SetAnimation(double, int) {
    return controller ? E_NOTIMPL : E_FAIL;
}

int D3DObject::FindAnimation(const char*) {
    return -1;
}

double D3DObject::GetAnimationPeriod(int) {
    return -1.0;
}
