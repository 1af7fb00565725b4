// The field of the effect test bench: field maps lit and viewed through the shared field environment, whose
// update advances the models and the effect framework and whose draw renders the maps with the effect layers
// and the test objects inside the field renderer's passes.
#pragma once

#include "graphics/field/FieldPerspective.h"
#include "tools/efftest/TestObject.h"

#include <memory>
#include <string>
#include <vector>

class CFieldMap;
class D3DTexture;

namespace lumenta {

// The environment file of a field path: its folder and name with "_env.txt" (mesh\town.x and mesh\town both
// give mesh\town_env.txt).
std::u16string EnvironmentFileName(const WCHAR* fieldPath);

class CFieldObj : public CObject {
  public:
    CFieldObj();
    ~CFieldObj() override;

    void Release() override;
    // Loads the field map of the path (a short name goes into the mesh folder) with the field's load flags
    // and starts its first animation set.
    bool Load(const WCHAR* path) override;
    // Advances the models and every effect by dt x speed; the camera never shakes on the bench.
    void Update(double dt) override;
    // 1 renders the pass's work, 0 skips it.
    virtual int RenderPassHook(int32_t pass, uint32_t flags, void* extra);
    // Renders the field into the rectangle of the target (the whole back buffer without a rectangle).
    virtual void DrawField(const RECT* rect, D3DTexture* target);
    const char* ClassName() const override { return "lumenta::CFieldObj"; }

    // Resets the shared environment and loads it from the field path's environment file; false (defaults
    // kept) when that does not load.
    static bool LoadEnvironment(const WCHAR* path);
    // Adds a field map of the mesh placed by the matrix; empty when it does not load.
    std::weak_ptr<CFieldMap> AddMesh(const WCHAR* path, const D3DXMATRIX& placement);
    // The pass work of the field renderer's hook; always 1.
    int OnRenderPass(int32_t pass, uint32_t flags, void* extra);

    std::vector<std::shared_ptr<CFieldMap>> maps;
    _FLDPERS ownEnvironment;
};

// The field object the bench makes.
class CEffFieldObj : public CFieldObj {
  public:
    CEffFieldObj();
    ~CEffFieldObj() override;
    int RenderPassHook(int32_t pass, uint32_t flags, void* extra) override;
    const char* ClassName() const override { return "lumenta::CEffFieldObj"; }
};

} // namespace lumenta
