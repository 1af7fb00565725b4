// The handles of standalone unit figures: a figure puppet owns one shape, fades it and, when the unit's row
// asks for it, bobs it gently up and down. The model form keeps the battle radar out of its corner while it
// lives.
#pragma once

#include "battle/interface/actor/shape_t.h"
#include "data/PresentationRows.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/nodes.h"
#include "scene/pre_shared.h"

#include <memory>

namespace quillon {
namespace core {
class core_t;
class has_3d_t;
} // namespace core
} // namespace quillon

namespace quillon::Interface {

class interface_t;
class implement_t;

// A figure the caller owns (not the battle's own puppets).
class puppet_t {
  public:
    virtual ~puppet_t() = default;
    virtual void set_alpha(double a) = 0;
};

class puppet_ex : public advancer::node_t,
                  public puppet_t,
                  public pre_shared::enable_pre_shared_from_this<puppet_ex> {
  public:
    // Places the shape at the point with the scale and opacity; a row with the bob flag advances.
    puppet_ex(const std::shared_ptr<puppet_ex>& self, core::core_t* core, const actorinf_t& row,
              const D3DXVECTOR2& point, float scale, std::shared_ptr<shape_t> shape, double opacity);
    ~puppet_ex() override;

    void set_alpha(double a) override;
    // The bob: 5 layout pixels above and below the rest point, with a period of pi seconds.
    void advance(const inputter::state_t& step) override;

    std::shared_ptr<shape_t> shape;
    float x, y;
    double phase = 0.0;
};

// A model figure's puppet: made while the radar shows mode 2, it switches it to mode 1 and back when it goes.
// The presentation is held weakly, so a figure that outlives the battle touches nothing.
class model_puppet_t : public puppet_ex {
  public:
    model_puppet_t(const std::shared_ptr<model_puppet_t>& self, core::core_t* core, core::has_3d_t* layer,
                   const interface_t* iface, const actorinf_t& row, const D3DXVECTOR2& point, float scale,
                   double opacity);
    ~model_puppet_t() override;

    std::weak_ptr<implement_t> presentation;
    int32_t saved_radar_mode = 0;
    bool radar_mode_changed = false;
};

std::shared_ptr<puppet_ex> make_puppet_ex(core::core_t* core, const actorinf_t& row, const D3DXVECTOR2& point,
                                          float scale, std::shared_ptr<shape_t> shape, double opacity);
std::shared_ptr<model_puppet_t> make_model_puppet(core::core_t* core, core::has_3d_t* layer,
                                                  const interface_t* iface, const actorinf_t& row,
                                                  const D3DXVECTOR2& point, float scale, double opacity);

} // namespace quillon::Interface
