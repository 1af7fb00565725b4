#include "script/live2d/Faces.h"

#include "app/D3DPlane.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/log.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioState.h"

#include <algorithm>
#include <cmath>

namespace live2d {

namespace {

// The base line of a window's frame: the interface bottom for window 0, above the first window for window 1.
float FaceLine(int window) {
    const RECT rect = scenario::InterfaceRect();
    if (window != 1) {
        return static_cast<float>(rect.bottom);
    }
    const int f = scenario::MessageFontSize();
    const int a = static_cast<int>(std::trunc(-1.1 * f));
    const int b = static_cast<int>(std::trunc(1.45 * a));
    return static_cast<float>(rect.top + (a / 2 - 3 * a) - (4 * b + b / 2));
}

int WindowIndex(const MessageWindow* w) {
    return w == &scenario::messageWindows[1] ? 1 : 0;
}

} // namespace

void SetFace(const char16_t* name) {
    MessageWindow& w = scenario::CurrentWindow();
    if (w.facePlane) {
        w.facePlane->Release();
        w.facePlane = nullptr;
    }
    if (!name || !*name || name[0] == u'*') {
        return;
    }
    const std::u16string path = CreateFileName(17, (u"face\\" + std::u16string(name)).c_str());
    if (path.empty() || !FileExists(path.c_str())) {
        return; // most speakers have no face: no load, no failure line
    }
    const bool right = scenario::faceRight == 1;
    D3DPlane* plane = new D3DPlane();
    const HRESULT hr = plane->LoadTexture(path.c_str(), right ? static_cast<DWORD>(D3DPlane::kMirrored) : 0u,
                                          0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
    if (FAILED(hr) || !plane->texture()) {
        plane->Release();
        return;
    }
    const double s = scenario::InterfaceScale();
    plane->scaleX = plane->scaleY = static_cast<float>(s);
    plane->filter = s != 1.0 ? D3DTEXF_LINEAR : D3DTEXF_POINT;
    w.faceOnRight = right ? 1 : 0;
    const RECT rect = scenario::InterfaceRect();
    plane->pivotX = right ? static_cast<float>(plane->width) : 0.0f;
    plane->pivotY = static_cast<float>(plane->height);
    plane->x = static_cast<float>(right ? rect.right : rect.left);
    plane->y = FaceLine(WindowIndex(&w));
    plane->flags |= D3DPlane::kPlacementChanged;
    plane->callback = &FaceDrawCallback;
    plane->callbackUser = &w;
    w.facePlane = plane;
    GetScenarioState().SetLogFace(name);
}

int FaceDrawCallback(D3DPlane* plane, double, void* user) {
    auto* w = static_cast<MessageWindow*>(user);
    if (!plane || !w) {
        return 0;
    }
    double t = scenario::messageFadeTimer / 0.2;
    if (w->state != 2) {
        t = 1.0 - t;
    }
    t = std::clamp(t, 0.0, 1.0);
    const RECT rect = scenario::InterfaceRect();
    const float slide = static_cast<float>(plane->width * t * scenario::InterfaceScale());
    plane->color =
        (plane->color & 0x00FFFFFFu) | static_cast<DWORD>(255 - static_cast<int>(std::trunc(255 * t))) << 24;
    plane->x =
        w->faceOnRight ? static_cast<float>(rect.right) + slide : static_cast<float>(rect.left) - slide;
    plane->y = FaceLine(WindowIndex(w));
    plane->flags |= D3DPlane::kPlacementChanged | D3DPlane::kAlphaChanged;
    return 1;
}

} // namespace live2d
