// Puppet attachments under test: the puppet world on a scene core with a 3D layer (its render list and shadow
// list), and locaters at points the test moves.
#pragma once

#include "battle/interface/puppet/attachments.h"
#include "scene/core.h"
#include "scene/has_3d.h"
#include "tests/battle/interface/puppet/PuppetFixture.h"

#include <memory>

namespace puppettest {

// A point the test places: its matrix is a translation to it.
class FixedLocater : public quillon::puppet::locater_t {
  public:
    explicit FixedLocater(std::shared_ptr<D3DXVECTOR3> at) : at_(std::move(at)) {}
    const D3DXMATRIX* matrix() override {
        D3DXMatrixTranslation(&matrix_, at_->x, at_->y, at_->z);
        return &matrix_;
    }
    const D3DXVECTOR3* position() override {
        position_ = *at_;
        return &position_;
    }
    const D3DXVECTOR3* direction() override { return &direction_; }
    const D3DXVECTOR3* scale() override { return &scale_; }
    const D3DXQUATERNION* rotation() override { return &rotation_; }
    const D3DXVECTOR3* translation() override { return position(); }
    bool decompose(D3DXVECTOR3* s, D3DXQUATERNION* r, D3DXVECTOR3* t) override {
        *s = scale_;
        *r = rotation_;
        *t = *at_;
        return true;
    }
    std::unique_ptr<quillon::puppet::locater_t> clone() override {
        return std::make_unique<FixedLocater>(at_);
    }

  private:
    std::shared_ptr<D3DXVECTOR3> at_;
    D3DXMATRIX matrix_;
    D3DXVECTOR3 position_{0, 0, 0}, direction_{0, 0, -1}, scale_{1, 1, 1};
    D3DXQUATERNION rotation_{0, 0, 0, 1};
};

struct StageCore : quillon::core::core_t {
    StageCore(const std::shared_ptr<StageCore>& self, quillon::core::has_3d_t* layer)
        : quillon::core::core_t(self, layer, nullptr) {}
};

class AttachmentWorld : public PuppetWorld {
  protected:
    void SetUp() override {
        PuppetWorld::SetUp();
        layer = std::make_unique<quillon::core::has_3d_t>();
        core = quillon::pre_shared::make_pre_shared<StageCore>(layer.get());
        layer->attach(*core);
    }
    void TearDown() override {
        core.reset();
        layer.reset();
        PuppetWorld::TearDown();
    }
    // A puppet of the scene (not registered: the test steps it).
    std::shared_ptr<quillon::puppet::implement_t> Make(int32_t kind, const char16_t* name,
                                                       float scale = 1.0f) {
        return quillon::pre_shared::make_pre_shared<quillon::puppet::implement_t>(
            static_cast<quillon::puppet::puppet_t*>(nullptr), core.get(), kind, quillon::puppet::wide_t(name),
            scale, false);
    }
    static void Step(quillon::puppet::implement_t& p, double t) {
        quillon::inputter::state_t step;
        step.running = true;
        step.dt = step.running_dt = t;
        p.advance(step);
    }
    static std::shared_ptr<D3DXVECTOR3> Point(float x, float y, float z) {
        return std::make_shared<D3DXVECTOR3>(x, y, z);
    }

    std::unique_ptr<quillon::core::has_3d_t> layer;
    std::shared_ptr<StageCore> core;
};

} // namespace puppettest
