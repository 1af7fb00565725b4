// The field's scene pass: every model of the program drawn kind by kind in a fixed order with fixed render
// states (transparent kinds back to front), the stencil of clip marks and pockets, the two shadow sweeps and
// the scene's own drawing at fixed hook points; and the table of the highest order per kind.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>

class CFieldMap;

// Recomputes the highest order per kind over every model (nothing while suspended).
void UpdateKindOrderMaxima();
// While the 3D layer rebuilds its models the table is not recomputed.
void SetKindOrderSuspended(bool suspended);
bool KindOrderSuspended();
// The table entry of the kind (-1 for none or a kind outside 0..31).
int32_t GetKindMaxOrder(int kind);
// Draws the subsets of the kind (INT_MAX: every order, order 0 of all models first) of every model drawn by
// the field renderer.
int DrawModelsOfKind(int kind, int order, uint32_t mask, void* context);
// The same subsets drawn far to near.
int DrawModelsSorted(int kind, int order, uint32_t mask, void* context);
// Minification, magnification and maximum anisotropy of samplers 0 and 1.
void SetSamplerFilters(DWORD minFilter, DWORD magFilter, DWORD maxAnisotropy);
// The scene for the current pass bits of the field render state.
void DrawFieldScenePass(CFieldMap* map);

// Hook points of the stage hook.
enum : int32_t {
    kFieldHookStart = 32,
    kFieldHookEnd = 15,
};
