// Effect resources: textures and X-file meshes loaded by short names into shared, reference-counted slots,
// the texture quality setting applied to them, the program-wide list of resources kept until the scene
// ends, the texture format choice for the display, and field models whose vertices an effect fades.
#pragma once

#include "effects/EaseCurves.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class D3DTexture;
class D3DObject;
class CFieldMap;
class TextureRef;

// The texture quality level (0 full size): effect loads divide picture sizes by 2^level.
extern int32_t EffectTextureQuality;

// Hashes wide names and their views alike, so that a map keyed by names is searched without a copy.
struct EffectNameHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view name) const { return std::hash<std::u16string_view>()(name); }
};

// CreateFileName(kind, name) as a string, made on the first ask of the scene and kept until the scene ends
// (CEffectResources::ReleaseAll), when the folders and files are looked at again.
const std::u16string& EffectScenePath(int kind, const WCHAR* name);

// A short name (no leading backslash, no drive colon) is "bmp\effect\NAME" (".png"); other names are
// paths. A cached texture is shared (one more reference); else it is loaded at the quality's size and
// cached. False (slot empty) when it cannot be made.
bool LoadEffectTexture(TextureRef* slot, const WCHAR* name);
// The same into a raw slot that holds one reference afterwards (what it held before is not released).
bool LoadEffectTexture(D3DTexture** slot, const WCHAR* name);

// A mesh object: the one registered under `key` (one more reference, no disk access), else "mesh\obj\NAME"
// or "mesh\enemy\NAME" loaded at the quality's size and registered under the key.
bool LoadEffectObject(D3DObject** slot, const WCHAR* name, const WCHAR* key);
// One reference less of the slot's object (destroyed at 0); the slot is not cleared.
void ReleaseD3DObjectRef(D3DObject* object);

// Resources held until the end of the scene; each entry holds one reference.
class CEffectResources {
  public:
    static CEffectResources& Get();
    ~CEffectResources();
    // One reference less of every entry, then both lists emptied.
    void ReleaseAll();

    std::vector<D3DTexture*> textures;
    std::vector<D3DObject*> objects;
    // Raised by every ReleaseAll, so that a holder of pointers into the lists knows they were let go.
    uint32_t generation = 0;
};

// The picture's format (from its first 2048 bytes, else the whole file; 0 when unreadable) mapped for the
// device's display format.
D3DFORMAT GetEffectTextureFormat(const WCHAR* path);
// The mapping alone: 32-bit displays widen palettes and deep formats to A8R8G8B8, 16-bit displays narrow to
// R5G6B5, A4R4G4B4 or A1R5G5B5, other displays only widen palettes.
D3DFORMAT MapEffectTextureFormat(D3DFORMAT picture, D3DFORMAT display);

// A field model an effect fades along one axis.
struct SEffectField {
    SEffectField() = default;
    ~SEffectField();
    SEffectField(const SEffectField&) = delete;
    SEffectField& operator=(const SEffectField&) = delete;

    // Loads "NAME" of the folder kind (20 "mesh\", 26 "mesh\effect\"), sharing a loaded model of the same
    // file unless a private copy is asked for. True when a field map is held.
    bool Load(const WCHAR* name, int folderKind, bool privateCopy);
    // Uniform alpha (ease cleared) when it differs from A or B.
    void SetAlpha(float alpha);
    // A fade from B at the bottom to A at the top along y (linear ease) when it differs.
    void SetFade(float a, float b);
    // Writes the fade into the model's vertex colours.
    void ApplyFade();
    // Plays the model's animation set from `at` seconds; places its frames anew; shows or hides it. Nothing
    // without a model.
    void StartAnimation(int set, double at);
    void RebuildFrames();
    void SetVisible(bool shown);

    int32_t axisMode = 1; // 0 x, 1 y, 2 z
    CFieldMap* fieldMap = nullptr;
    D3DXVECTOR3 boxMin{}, boxMax{};
    float fadeA = 0, fadeB = 0;
    EaseFunc ease = nullptr; // null: uniform alpha
};

// The alpha factor of one vertex: u along the box (0 on a flat box), eased, between B and A, clamped.
float FieldFadeFactor(float coordinate, float boxMin, float boxMax, EaseFunc ease, float a, float b);
