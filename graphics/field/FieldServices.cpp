#include "graphics/field/FieldServices.h"

#include "graphics/field/FieldPerspective.h"

namespace graphics {

std::unique_ptr<quillon::core::field_view_t> FieldServices::MakeFieldView() {
    return std::make_unique<_FLDPERS>();
}

FieldServices& GetFieldServices() {
    static FieldServices services;
    return services;
}

void InstallFieldServices() {
    quillon::core::SetFieldServices(&GetFieldServices());
}

} // namespace graphics
