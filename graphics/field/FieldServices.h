// The graphics assets behind the 3D layer's field services: the field perspective record as its view block
// (field maps, models and meshes join as they arrive).
#pragma once

#include "scene/field_services.h"

namespace graphics {

class FieldServices : public quillon::core::IFieldServices {
  public:
    std::unique_ptr<quillon::core::field_view_t> MakeFieldView() override;
};

// The program-wide instance.
FieldServices& GetFieldServices();
// Installs it with quillon::core::SetFieldServices.
void InstallFieldServices();

} // namespace graphics
