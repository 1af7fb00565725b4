#include "battle/interface/puppet/locater_t.h"

#include "graphics/mesh/D3DObject.h"
#include "scene/graphic_records.h"

namespace quillon::puppet {

namespace {

// The one shared identity matrix.
const D3DXMATRIX& identity() {
    static const graphic::matrix_ptr m = graphic::identity_matrix();
    return *m;
}

} // namespace

model_locater_t::model_locater_t(const std::weak_ptr<implement_t>& owner, D3DFrame* frame)
    : owner_(owner), frame_(frame) {}

const D3DXMATRIX* model_locater_t::matrix() {
    return alive() && frame_ ? &frame_->combined : &identity();
}

const D3DXVECTOR3* model_locater_t::position() {
    const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
    D3DXVec3TransformCoord(&position_, &origin, matrix());
    return &position_;
}

const D3DXVECTOR3* model_locater_t::direction() {
    const D3DXVECTOR3 ahead(0.0f, 0.0f, -1.0f);
    D3DXVec3TransformNormal(&direction_, &ahead, matrix());
    return &direction_;
}

bool model_locater_t::decompose(D3DXVECTOR3* scale, D3DXQUATERNION* rotation, D3DXVECTOR3* translation) {
    if (alive() && frame_ && SUCCEEDED(D3DXMatrixDecompose(scale, rotation, translation, &frame_->combined)))
        return true;
    *scale = D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    *rotation = D3DXQUATERNION(0.0f, 0.0f, 0.0f, 1.0f);
    *translation = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return false;
}

const D3DXVECTOR3* model_locater_t::scale() {
    D3DXQUATERNION r;
    D3DXVECTOR3 t;
    decompose(&scale_, &r, &t);
    return &scale_;
}

const D3DXQUATERNION* model_locater_t::rotation() {
    D3DXVECTOR3 s, t;
    decompose(&s, &rotation_, &t);
    return &rotation_;
}

const D3DXVECTOR3* model_locater_t::translation() {
    D3DXVECTOR3 s;
    D3DXQUATERNION r;
    decompose(&s, &r, &translation_);
    return &translation_;
}

std::unique_ptr<locater_t> model_locater_t::clone() {
    auto copy = std::make_unique<model_locater_t>(owner_, frame_);
    copy->position_ = position_;
    copy->direction_ = direction_;
    copy->scale_ = scale_;
    copy->rotation_ = rotation_;
    copy->translation_ = translation_;
    return copy;
}

} // namespace quillon::puppet
