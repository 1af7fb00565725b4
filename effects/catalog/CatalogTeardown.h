// The teardown kit of catalog effects: one release step per kind of member a catalog effect owns. Each
// catalog destructor lists its steps in its own order; the CEffect teardown (leaving the table) runs after
// them as the base destructor. Null members are skipped; releasing never fails. Window thread only.
#pragma once

#include <string>
#include <vector>

class CBillboard;
class CEffectResources;
class CModel;
class D3DObject;

namespace catalog_teardown {

// An owned billboard primitive: deleted, the pointer nulled.
void ReleasePrimitive(CBillboard*& primitive);
// A list of owned primitives: each one deleted and nulled, then the storage freed.
void ReleasePrimitives(std::vector<CBillboard*>& primitives);
// A shared model: one reference less through the graphics interface (deleted at 0); the pointer nulled.
void ReleaseModel(CModel*& model);
// A shared mesh object: one reference less (destroyed at 0); the pointer nulled.
void ReleaseMesh(D3DObject*& mesh);
// Held textures and meshes: every reference given back, both lists' storage freed.
void ReleaseResources(CEffectResources& resources);
// The effect counted itself as a user of the effect camera work: one user less; the last one ends the move.
// `counted` is cleared so that a second call does nothing.
void ReleaseCameraWorkUse(bool& counted);
// Starts the field's fade back to level 1.0 over 1 s (an independent effect), whatever deleted the owner.
void FadeFieldBack();
// A wide text member: emptied and its storage freed.
void ReleaseText(std::u16string& text);

} // namespace catalog_teardown
