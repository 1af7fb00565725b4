// Shader effects loaded from files (the field maps' and the scenario player's), kept in a registry that
// follows the device through resets, with the one effect that is between Begin and End.
#pragma once

#include "platform/d3dx9/d3dx9effect.h"
#include "platform/windows.h"

#include <vector>

class D3DEffect {
  public:
    // A new registered effect loaded from the file; on failure no effect (out null).
    static HRESULT Create(D3DEffect** out, LPCWSTR path);
    // The first registered effect whose path equals `path` (case-insensitive); no reference added.
    static D3DEffect* FindByPath(LPCWSTR path);
    static D3DEffect* Active() { return s_active; }
    static size_t Count();

    // (Re)loads the effect from the file.
    HRESULT Load(LPCWSTR path);
    // Makes this the active effect (ending another one first, with a log line naming it).
    HRESULT Begin();
    HRESULT End();
    LONG AddRef() { return ++refCount; }
    // Drops one reference; destroys the effect at 0.
    LONG Release();

    // Device reset and release (called by D3DApplication under the graphics lock).
    static void OnLostDevice();
    static HRESULT OnResetDevice();
    static void ReleaseAll();

    LONG refCount = 1;
    WCHAR* path = nullptr;
    WCHAR* name = nullptr;
    ID3DXEffect* effect = nullptr;

  private:
    D3DEffect() = default;
    ~D3DEffect();
    static D3DEffect* s_active;
};
