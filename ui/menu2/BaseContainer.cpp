#include "ui/menu2/BaseContainer.h"

namespace menu2 {

CAdvancable::~CAdvancable() {
    CAdvancables::Instance().Remove(this);
}

CAdvancables& CAdvancables::Instance() {
    static CAdvancables* registry = new CAdvancables;
    return *registry;
}

void CAdvancables::AdvanceAll(double dt) {
    Walk([dt](CAdvancable* a) { a->Advance(dt); });
}

} // namespace menu2
