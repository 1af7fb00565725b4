#include "script/scenario/MessageVisibility.h"

#include "app/D3DApplication.h"
#include "app/D3DPlane.h"
#include "app/D3DTexture.h"
#include "app/GraphicsDevice.h"
#include "app/Process.h"
#include "app/Settings.h"
#include "qlib/HResult.h"
#include "qlib/RegistrySettings.h"
#include "qlib/log.h"
#include "script/LuaScript.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PageCommands.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioServices.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>

namespace scenario {

BYTE sceneAnimating = 0, textCleared = 0, savesDue = 0;
BYTE textClearedMark = 0;
std::vector<int32_t> pendingSaves;
std::u16string snapshotText;
BYTE thumbnailMosaicState = 0;

namespace {

D3DTexture* g_thumbnail = nullptr;
D3DTexture* g_thumbnailCache = nullptr;
BYTE g_thumbnailCacheMosaic = 0;
SnapshotProbe g_probe;

void MessageVisibilityDrop(D3DTexture*& t) {
    if (t) {
        D3DTexture* o = t;
        t = nullptr;
        o->Release();
    }
}

// Every plane of both windows with a callback, in the order shadow, mask, word, back.
template <class F> void ForEachMessagePlane(F f) {
    for (MessageWindow& w : messageWindows)
        for (D3DPlane* p : {w.shadowPlane, w.maskPlane, w.wordPlane, w.backPlane})
            if (p)
                f(p);
}

} // namespace

double FadeAmount() {
    double x = messageFadeTimer / 0.2;
    if (CurrentWindow().state != 2)
        x = 1 - x;
    return x;
}

DWORD BackPlaneColour(double x) {
    const DWORD c = g_settings.wndColor;
    const DWORD a = ((c >> 24) * (DWORD)(255 - (int)std::trunc(255 * x))) / 255;
    return (a << 24) | (c & 0x00FFFFFF);
}

int MessagePlaneCallback(D3DPlane* plane, double, void* user) {
    const intptr_t code = reinterpret_cast<intptr_t>(user);
    const double x = FadeAmount();
    if (code >= 0 && code <= 2) {
        const float shift = (float)(4 * x);
        plane->pivotX = plane->pivotY = code == 0 ? -shift : shift;
        const DWORD grey = (DWORD)(255 - (int)std::trunc(255 * x));
        plane->color = 0xFF000000 | (grey << 16) | (grey << 8) | grey;
        plane->flags |= D3DPlane::kPlacementChanged | D3DPlane::kColorChanged;
    } else if (code == 5) {
        plane->color = BackPlaneColour(x);
        plane->flags |= D3DPlane::kColorChanged;
    }
    return 1;
}

void RefreshMessagePlanes() {
    ForEachMessagePlane([](D3DPlane* p) {
        if (p->callback && !p->callback(p, 0, p->callbackUser))
            quillon::log_print_w(u"%S: %S \"%s\"", "RefreshMessagePlanes", HResultName(E_FAIL),
                                 p->name() ? p->name() : u"no name");
    });
}

void FadeMessageBackPlanes() {
    const double x = FadeAmount();
    for (MessageWindow& w : messageWindows)
        if (w.backPlane) {
            w.backPlane->color = BackPlaneColour(x);
            w.backPlane->flags |= D3DPlane::kColorChanged;
        }
}

void HideMessageWindows(bool immediate) {
    MessageWindow& current = CurrentWindow();
    if (!dualWindows) {
        for (MessageWindow& w : messageWindows)
            w.state = 0;
    } else {
        const bool currentShown = current.state == 2;
        for (MessageWindow& w : messageWindows) {
            if (w.state == 2)
                w.state = 1;
            else if (currentShown)
                w.state = 0;
        }
    }
    if (immediate || !g_settings.advEffectEnable) {
        messageFadeTimer = 0;
        if (immediate)
            RefreshMessagePlanes();
    } else {
        messageFadeTimer = 0.2f;
    }
}

namespace {
void ShowStates() {
    for (MessageWindow& w : messageWindows)
        if (w.state == 1)
            w.state = dualWindows ? 2 : 0;
    CurrentWindow().state = 2;
}
} // namespace

void ShowMessageWindows() {
    ShowStates();
    messageFadeTimer = g_settings.advEffectEnable ? 0.2f : 0.0f;
}

void ShowMessageWindowsNow() {
    ShowStates();
    messageFadeTimer = 0;
    RefreshMessagePlanes();
}

void SetSnapshotProbe(SnapshotProbe probe) {
    g_probe = probe;
}

D3DTexture* Thumbnail() {
    return g_thumbnail;
}

void UpdateSnapshotState() {
    // While the system menus' process is up (a system menu, or a Yes/No box such as the one that asks
    // before a save overwrites its slot) the screen shows it: the picture a save takes is the one from before
    // it opened.
    const bool menuShown = systemMenuOpen || CProcess::Find("SystemMenu") != nullptr;
    const bool due = snapshotLocked == 0 && !menuShown;
    bool animating = g_probe.sceneAnimating && g_probe.sceneAnimating();
    if (!animating)
        animating = g_probe.battleBusy && g_probe.battleBusy();
    sceneAnimating = animating;
    const bool wasCleared = textClearedMark != 0;
    textCleared = wasCleared;
    textClearedMark = 0;
    if (wasCleared) {
        savesDue = 0;
    } else {
        savesDue = due && !animating;
        if (savesDue && (snapshotArmed || savePointDisabled == 0))
            snapshotRequest = 1;
    }
}

bool CaptureThumbnail() {
    MessageVisibilityDrop(g_thumbnail);
    const BYTE m = thumbnailMosaic == 1 ? 1 : 0;
    if (m != g_thumbnailCacheMosaic) {
        MessageVisibilityDrop(g_thumbnailCache);
        g_thumbnailCacheMosaic = m;
    }
    IDirect3DDevice9Ex* d = GraphicsDevice();
    if (!d)
        return false;
    if (!g_thumbnailCache) {
        const UINT w = m ? 32 : 256, h = m ? 18 : 144;
        D3DTexture* t = CreateRenderTargetTexture(w, h, D3DFMT_X1R5G5B5);
        if (t && !t->texture()) {
            t->Release();
            t = nullptr;
        }
        if (!t)
            return false;
        g_thumbnailCache = t;
    }
    IDirect3DSurface9* back = nullptr;
    if (FAILED(d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back)
        return false;
    D3DSURFACE_DESC bd{};
    back->GetDesc(&bd);
    RECT src = InterfaceRect();
    src.left = std::max<LONG>(src.left, 0);
    src.top = std::max<LONG>(src.top, 0);
    src.right = std::min<LONG>(src.right, (LONG)bd.Width);
    src.bottom = std::min<LONG>(src.bottom, (LONG)bd.Height);
    if (src.left >= src.right || src.top >= src.bottom) {
        // Nothing of the interface lies on the back buffer.
        back->Release();
        return false;
    }
    IDirect3DSurface9* surface = nullptr;
    auto* texture = static_cast<IDirect3DTexture9*>(g_thumbnailCache->texture());
    if (FAILED(texture->GetSurfaceLevel(0, &surface)) || !surface) {
        back->Release();
        return false;
    }
    const LONG w = (LONG)g_thumbnailCache->width(), h = (LONG)g_thumbnailCache->height();
    RECT dst{0, 0, w, std::min(h, w * 720 / 1280)};
    HRESULT hr = d->StretchRect(back, &src, surface, &dst, D3DTEXF_NONE);
    surface->Release();
    back->Release();
    if (FAILED(hr))
        return false;
    g_thumbnail = g_thumbnailCache;
    g_thumbnail->AddRef();
    thumbnailMosaicState = m;
    return true;
}

void ReleaseSnapshotTextures() {
    MessageVisibilityDrop(g_thumbnail);
    MessageVisibilityDrop(g_thumbnailCache);
}

bool WriteSaveThumbnail(int32_t save) {
    auto& f = GetScenarioServices().writeSavePicture;
    return f && f(g_thumbnail, save, thumbnailMosaicState != 0, snapshotText) == 0;
}

void SnapshotForSave() {
    snapshotRequest = 0;
    snapshotText = recentText;
    recentTextRestart = 1;
    CaptureThumbnail();
    if (savesDue) {
        savesDue = 0;
        ScenarioServices& s = GetScenarioServices();
        while (!pendingSaves.empty()) {
            int32_t save = pendingSaves.back();
            pendingSaves.pop_back();
            if (s.deleteSaveImage)
                s.deleteSaveImage(save);
            if (s.writeSavePicture)
                s.writeSavePicture(g_thumbnail, save, thumbnailMosaicState != 0, snapshotText);
        }
    }
}

RubySplit SplitRubyToken(char16_t closing, const std::u16string& token) {
    RubySplit r;
    if (closing != u'}')
        return r;
    if (token.empty() || token[0] == u'/') {
        r.kind = RubySplit::Mark;
        return r;
    }
    r.kind = RubySplit::Pair;
    size_t slash = token.find(u'/');
    if (slash == std::u16string::npos) {
        r.first = token;
        return r;
    }
    r.first = token.substr(0, slash);
    if (g_settings.msgUseRuby && slash + 1 < token.size()) {
        r.second = token.substr(slash + 1);
        r.hasSecond = true;
    }
    return r;
}

} // namespace scenario

void Script::SetupState(bool newGame, bool keepState) {
    Init();
    ScriptVariables.clear();
    if (auto& f = GetScenarioServices().loadGlobalSaveData)
        f();
    Script* core = Get();
    if (core && core->L)
        lua_gc(core->L, LUA_GCCOLLECT, 0);
    if (newGame && !keepState)
        if (auto& f = GetScenarioServices().resetGameState)
            f();
    ScriptValues args;
    args.AddBoolean(newGame);
    CallFunction("initialized", nullptr, 0, &args);
    if (core && core->L)
        lua_gc(core->L, LUA_GCCOLLECT, 0);
}
