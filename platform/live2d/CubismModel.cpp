#include "platform/live2d/CubismModel.h"

#include <algorithm>

namespace Live2D::Cubism::Framework {

std::unique_ptr<CubismMoc> CubismMoc::Create(const csmByte* buffer, csmSizeInt size, bool) {
    if (!buffer || size == 0) {
        return nullptr;
    }
    auto moc = std::unique_ptr<CubismMoc>(new CubismMoc());
    moc->size_ = size;
    return moc;
}

csmInt32 CubismModel::GetParameterIndex(CubismIdHandle id) {
    for (size_t i = 0; i < parameters_.size(); ++i) {
        if (parameters_[i].id == id) {
            return static_cast<csmInt32>(i);
        }
    }
    parameters_.push_back(Parameter{id});
    return static_cast<csmInt32>(parameters_.size() - 1);
}

CubismIdHandle CubismModel::GetParameterId(csmInt32 index) const {
    return index >= 0 && index < GetParameterCount() ? parameters_[static_cast<size_t>(index)].id : nullptr;
}

csmFloat32 CubismModel::GetParameterValue(CubismIdHandle id) {
    return GetParameterValue(GetParameterIndex(id));
}

csmFloat32 CubismModel::GetParameterValue(csmInt32 index) const {
    return index >= 0 && index < GetParameterCount() ? parameters_[static_cast<size_t>(index)].value : 0.0f;
}

csmFloat32 CubismModel::GetParameterDefaultValue(csmInt32) const {
    return 0.0f;
}

void CubismModel::SetParameterValue(CubismIdHandle id, csmFloat32 value, csmFloat32 weight) {
    SetParameterValue(GetParameterIndex(id), value, weight);
}

void CubismModel::SetParameterValue(csmInt32 index, csmFloat32 value, csmFloat32 weight) {
    if (index < 0 || index >= GetParameterCount()) {
        return;
    }
    csmFloat32& v = parameters_[static_cast<size_t>(index)].value;
    v = weight == 1.0f ? value : v * (1.0f - weight) + value * weight;
}

void CubismModel::AddParameterValue(CubismIdHandle id, csmFloat32 value, csmFloat32 weight) {
    AddParameterValue(GetParameterIndex(id), value, weight);
}

void CubismModel::AddParameterValue(csmInt32 index, csmFloat32 value, csmFloat32 weight) {
    if (index >= 0 && index < GetParameterCount()) {
        parameters_[static_cast<size_t>(index)].value += value * weight;
    }
}

void CubismModel::MultiplyParameterValue(CubismIdHandle id, csmFloat32 value, csmFloat32 weight) {
    MultiplyParameterValue(GetParameterIndex(id), value, weight);
}

void CubismModel::MultiplyParameterValue(csmInt32 index, csmFloat32 value, csmFloat32 weight) {
    if (index >= 0 && index < GetParameterCount()) {
        parameters_[static_cast<size_t>(index)].value *= 1.0f + (value - 1.0f) * weight;
    }
}

csmInt32 CubismModel::GetPartIndex(CubismIdHandle id) {
    for (size_t i = 0; i < parts_.size(); ++i) {
        if (parts_[i].id == id) {
            return static_cast<csmInt32>(i);
        }
    }
    parts_.push_back(Part{id});
    return static_cast<csmInt32>(parts_.size() - 1);
}

csmFloat32 CubismModel::GetPartOpacity(CubismIdHandle id) {
    return parts_[static_cast<size_t>(GetPartIndex(id))].opacity;
}

void CubismModel::SetPartOpacity(CubismIdHandle id, csmFloat32 opacity) {
    parts_[static_cast<size_t>(GetPartIndex(id))].opacity = opacity;
}

void CubismModel::SaveParameters() {
    for (Parameter& p : parameters_) {
        p.saved = p.value;
    }
}

void CubismModel::LoadParameters() {
    for (Parameter& p : parameters_) {
        p.value = p.saved;
    }
}

void CubismModel::SetCanvasSize(csmFloat32 widthPixels, csmFloat32 heightPixels) {
    canvasWidth_ = std::max(1.0f, widthPixels);
    canvasHeight_ = std::max(1.0f, heightPixels);
    pixelsPerUnit_ = canvasWidth_;
    const float hw = GetCanvasWidth() * 0.5f, hh = GetCanvasHeight() * 0.5f;
    const float corners[8] = {-hw, hh, hw, hh, -hw, -hh, hw, -hh};
    std::copy(corners, corners + 8, vertices_);
}

csmInt32 CubismModel::GetDrawableIndex(CubismIdHandle id) const {
    return id && !id->GetString().empty() ? 0 : -1;
}

const csmFloat32* CubismModel::GetDrawableVertices(csmInt32 index) const {
    return index == 0 ? vertices_ : nullptr;
}

} // namespace Live2D::Cubism::Framework
