// Stand-alone Direct3D surfaces (off-screen plain surfaces, render targets, depth-stencil surfaces) with the
// description needed to make them again after a device reset.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/windows.h"

class D3DSurface {
  public:
    // A registered empty record; the code that makes the surface fills the description and flags.
    D3DSurface();
    LONG AddRef() { return ++refCount; }
    // The new reference count; at 0 releases the surface and the name and leaves the registry.
    LONG Release();
    static size_t Count();

    // Device reset and release (called by D3DApplication under the graphics lock): default-pool surfaces are
    // released before a reset and made again from their description afterwards.
    static void OnLostDevice();
    static HRESULT OnResetDevice();
    static void ReleaseAll();

    LONG refCount = 1;
    WCHAR* name = nullptr;
    IDirect3DSurface9* surface = nullptr;
    D3DSURFACE_DESC desc{};
    INT lockable = -1; // -1: not a render target, else the lockable flag it was made with
    INT discard = -1;  // -1: not a depth-stencil surface, else the discard flag it was made with

  private:
    ~D3DSurface();
};
