// Release steps of catalog effect destructors.
#include "effects/catalog/CatalogTeardown.h"

#include "effects/Billboard.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectResources.h"
#include "effects/EffectView.h"

namespace catalog_teardown {

void ReleasePrimitive(CBillboard*& primitive) {
    delete primitive;
    primitive = nullptr;
}

void ReleasePrimitives(std::vector<CBillboard*>& primitives) {
    for (CBillboard*& primitive : primitives)
        ReleasePrimitive(primitive);
    std::vector<CBillboard*>().swap(primitives);
}

void ReleaseModel(CModel*& model) {
    if (model)
        EffectGraphics().ReleaseModel(model);
    model = nullptr;
}

void ReleaseMesh(D3DObject*& mesh) {
    if (mesh)
        ReleaseD3DObjectRef(mesh);
    mesh = nullptr;
}

void ReleaseResources(CEffectResources& resources) {
    resources.ReleaseAll();
    std::vector<D3DTexture*>().swap(resources.textures);
    std::vector<D3DObject*>().swap(resources.objects);
}

void ReleaseCameraWorkUse(bool& counted) {
    if (counted)
        EffectCameraWork::Get().RemoveUser();
    counted = false;
}

void FadeFieldBack() {
    CreateFieldFade(1.0, 1.0f, 0.0);
}

void ReleaseText(std::u16string& text) {
    std::u16string().swap(text);
}

} // namespace catalog_teardown
