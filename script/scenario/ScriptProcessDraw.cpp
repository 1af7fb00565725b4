// The scenario player's draw: the scene, the backlog, the message backs and frames of both windows, faces,
// frame buttons, the text planes and the enter cursor.
#include "app/D3DApplication.h"
#include "app/D3DPlane.h"
#include "app/D3DTexture.h"
#include "app/Settings.h"
#include "effects/Effect.h"
#include "qlib/FileName.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/FrameInput.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageLayout.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioServices.h"
#include "script/scenario/ScenarioSprite.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/ScriptProcess.h"
#include "script/scenario/TextPacing.h"

#include <algorithm>
#include <cmath>

using namespace scenario;

namespace {

// The visible fraction of a window.
double Visible(const MessageWindow& w) {
    const double f = messageFadeTimer / 0.2;
    return w.state == 2 ? 1 - f : f;
}

int Alpha(double v) {
    return std::clamp((int)std::trunc(255 * v), 0, 255);
}

// A window's frame counts as ready once the frame build has laid the window out (with or without a sprite).
bool FrameReady(const MessageWindow& w) {
    return w.frameSprite || w.layoutPoints[2].y != 0;
}

void DrawBackAndFrame(int index, bool& drawn) {
    MessageWindow& w = messageWindows[index];
    const double v = Visible(w);
    std::u16string name = w.backName.empty() ? u"MsgBack.png" : w.backName;
    if (name[0] == u'*') {
        if (w.backPlane) {
            w.backPlane->Release();
            w.backPlane = nullptr;
        }
        return;
    }
    if (!w.backPlane) {
        w.backPlane = new D3DPlane();
        if (FrameReady(w)) {
            std::u16string path = CreateFileName(5, name.c_str());
            if (!path.empty() &&
                SUCCEEDED(w.backPlane->LoadTexture(path.c_str(), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED)) &&
                w.backPlane->texture()) {
                const double s = InterfaceScale();
                const RECT rect = InterfaceRect();
                D3DPlane* p = w.backPlane;
                p->color = BackPlaneColour(1 - v);
                p->scaleX = p->scaleY = (float)s;
                p->callback = &MessagePlaneCallback;
                p->callbackUser = reinterpret_cast<void*>((intptr_t)5);
                if (s != 1.0)
                    p->filter = D3DTEXF_LINEAR;
                if (w.positionX >= 0 || w.positionY >= 0) {
                    p->x = (float)w.positionX;
                    p->y = (float)w.positionY;
                } else {
                    int base = rect.bottom;
                    if (index == 1) {
                        const int f = MessageFontSize();
                        const int a = (int)std::trunc(-1.1 * f);
                        const int b = (int)std::trunc(1.45 * a);
                        base = rect.top + (a / 2 - 3 * a) - (4 * b + b / 2);
                    }
                    p->x = (float)rect.left;
                    p->y = (float)(base - (int)std::trunc(p->texture()->pictureHeight() * s));
                }
                p->flags |= D3DPlane::kPlacementChanged | D3DPlane::kColorChanged;
            }
        }
    }
    if ((w.lineCount > 0 || dualWindows) && w.textTexture) {
        if (w.backPlane && w.backPlane->texture())
            w.backPlane->Draw(true);
        if (FrameReady(w)) {
            if (w.frameSprite) {
                const int alpha = Alpha(v);
                w.frameSprite->SetColour((w.frameSprite->Colour() & 0x00FFFFFF) | ((DWORD)alpha << 24));
                if (alpha != 0 || dualWindows)
                    w.frameSprite->Draw(false);
            }
            drawn = true;
        }
    }
}

// Whether a window's text and face are drawn this frame.
bool ShowsText(const MessageWindow& w, bool drawn) {
    return (dualWindows ? drawn : w.lineCount > 0) && w.textTexture;
}

} // namespace

bool CScriptProcess::Draw() {
    D3DApplication* app = D3DApplication::Get();
    if (!app || !app->device)
        return true;
    IDirect3DDevice9Ex* d = app->device;
    ScenarioHooks& hooks = GetScenarioHooks();

    // 1. The scene.
    D3D_SetRenderTarget(nullptr);
    if (hooks.drawScene) {
        hooks.drawScene();
    } else {
        D3D_ColorFill(nullptr, backgroundColour);
        CEffect::DrawLayer(5, kEffectMaskScenario);
    }

    // 2. Backlog, button states and the mode indicator.
    if (hooks.drawBacklog)
        hooks.drawBacklog();
    RefreshFrameButtons();
    UpdateModeIndicator();

    // 3. The 2D state.
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);

    // 4. Backs and frames: the window that is not current first.
    const int saved = currentMessageWindow;
    const int current = saved == 1 ? 1 : 0;
    bool drawn[2] = {false, false};
    for (int index : {1 - current, current}) {
        currentMessageWindow = index;
        DrawBackAndFrame(index, drawn[index]);
    }
    currentMessageWindow = saved;

    // 5. Faces.
    for (int i = 0; i < 2; ++i) {
        MessageWindow& w = messageWindows[i];
        if (ShowsText(w, drawn[i]) && w.facePlane) {
            DWORD u = 0, v = 0;
            d->GetSamplerState(0, D3DSAMP_ADDRESSU, &u);
            d->GetSamplerState(0, D3DSAMP_ADDRESSV, &v);
            d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
            d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
            w.facePlane->Draw(true);
            d->SetSamplerState(0, D3DSAMP_ADDRESSU, u);
            d->SetSamplerState(0, D3DSAMP_ADDRESSV, v);
        }
    }

    // 6. Frame buttons, last to first.
    if (drawn[0] || drawn[1]) {
        const int alpha =
            std::clamp((int)std::trunc(255 * Visible(CurrentWindow()) * frameShowRatio), 0, 255);
        for (int i = 7; i >= 0; --i)
            if (frameButtons[i]) {
                frameButtons[i]->SetColour((frameButtons[i]->Colour() & 0x00FFFFFF) | ((DWORD)alpha << 24));
                frameButtons[i]->Draw(false);
            }
    }

    // 7. Text.
    for (int i = 0; i < 2; ++i) {
        MessageWindow& w = messageWindows[i];
        if (!ShowsText(w, drawn[i]))
            continue;
        const D3DTEXTUREFILTERTYPE filter = messageFadeTimer != 0 ? D3DTEXF_LINEAR : D3DTEXF_POINT;
        d->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
        d->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
        D3DPlane* planes[3] = {w.shadowPlane, w.maskPlane, w.wordPlane};
        const bool other = i != current;
        const DWORD wordColour = w.wordPlane ? w.wordPlane->color : 0;
        if (other && w.wordPlane) {
            const DWORD c = w.wordPlane->color;
            w.wordPlane->color = (c & 0xFF000000) | ((c >> 1) & 0x007F7F7F);
            w.wordPlane->flags |= D3DPlane::kColorChanged;
        }
        const bool shifted = textDrawPoint.x != 0x7FFFFFFF;
        float savedPos[3][3] = {};
        if (shifted) {
            const double s = InterfaceScale();
            const RECT rect = InterfaceRect();
            const int f = MessageFontSize();
            const int n = (4 * (int)std::trunc(1.1 * f)) / 9;
            const int p = (int)std::trunc(std::pow((double)n, 0.001) * 12483.65);
            const int X = (int)std::trunc(textDrawPoint.x * s + rect.left) + n - p + 12500;
            const int Y = (int)std::trunc(textDrawPoint.y * s + rect.top) - p + 12500;
            for (int k = 0; k < 3; ++k)
                if (planes[k]) {
                    savedPos[k][0] = planes[k]->x;
                    savedPos[k][1] = planes[k]->y;
                    savedPos[k][2] = planes[k]->z;
                    planes[k]->x = (float)(X + (k == 0 ? 2 : 0));
                    planes[k]->y = (float)(Y + (k == 0 ? 2 : 0));
                    planes[k]->z = 0;
                    planes[k]->flags |= D3DPlane::kPlacementChanged;
                }
        }
        for (D3DPlane* p : planes)
            if (p)
                p->Draw(true);
        if (shifted)
            for (int k = 0; k < 3; ++k)
                if (planes[k]) {
                    planes[k]->x = savedPos[k][0];
                    planes[k]->y = savedPos[k][1];
                    planes[k]->z = savedPos[k][2];
                    planes[k]->flags |= D3DPlane::kPlacementChanged;
                }
        if (other && w.wordPlane) {
            w.wordPlane->color = wordColour;
            w.wordPlane->flags |= D3DPlane::kColorChanged;
        }
        if (w.state == 2) {
            ScenarioState& state = GetScenarioState();
            if (!state.BacklogOpen() && !recordDisabled)
                state.Commit();
            state.current.Clear();
        }
    }

    // 8. The enter cursor.
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    UpdateEnterCursor();
    return true;
}
