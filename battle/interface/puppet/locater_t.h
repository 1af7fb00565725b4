// Locaters (named points of a puppet body that stay safe to read after the puppet is gone), the parameter a
// puppet's render callback receives, and the render parameter source holders consult while drawing.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>
#include <memory>

struct D3DFrame;

namespace quillon::puppet {

class implement_t;
class puppet_t;

// Where a named point of a body is. Vector results point into the locater and stay valid until the same
// operation is called again.
class locater_t {
  public:
    virtual ~locater_t() = default;
    virtual const D3DXMATRIX* matrix() = 0;
    virtual const D3DXVECTOR3* position() = 0;
    // (0, 0, -1) turned by the matrix; not normalised.
    virtual const D3DXVECTOR3* direction() = 0;
    virtual const D3DXVECTOR3* scale() = 0;
    virtual const D3DXQUATERNION* rotation() = 0;
    virtual const D3DXVECTOR3* translation() = 0;
    // False (with the neutral values written) when the point is gone or its matrix does not decompose.
    virtual bool decompose(D3DXVECTOR3* scale, D3DXQUATERNION* rotation, D3DXVECTOR3* translation) = 0;
    virtual std::unique_ptr<locater_t> clone() = 0;
};

// A frame of a model puppet. While the puppet lives the frame's combined matrix (world transform included)
// answers; once it is gone, the identity.
class model_locater_t : public locater_t {
  public:
    model_locater_t(const std::weak_ptr<implement_t>& owner, D3DFrame* frame);

    const D3DXMATRIX* matrix() override;
    const D3DXVECTOR3* position() override;
    const D3DXVECTOR3* direction() override;
    const D3DXVECTOR3* scale() override;
    const D3DXQUATERNION* rotation() override;
    const D3DXVECTOR3* translation() override;
    bool decompose(D3DXVECTOR3* scale, D3DXQUATERNION* rotation, D3DXVECTOR3* translation) override;
    std::unique_ptr<locater_t> clone() override;

  private:
    bool alive() const { return owner_.use_count() != 0; }

    std::weak_ptr<implement_t> owner_;
    D3DFrame* frame_;
    D3DXVECTOR3 position_{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 direction_{0.0f, 0.0f, -1.0f};
    D3DXVECTOR3 scale_{1.0f, 1.0f, 1.0f};
    D3DXQUATERNION rotation_{0.0f, 0.0f, 0.0f, 1.0f};
    D3DXVECTOR3 translation_{0.0f, 0.0f, 0.0f};
};

// What a puppet's render callback is handed; callbacks look at the concrete type.
class render_callback_param_t {
  public:
    virtual ~render_callback_param_t() = default;
};

// The call around one draw of a model puppet: before it (`begin` true; answering true skips that draw) and
// after it.
class model_render_callback_param_t : public render_callback_param_t {
  public:
    model_render_callback_param_t(puppet_t* owner, bool begin, int32_t pass, int32_t first, uint32_t second)
        : owner(owner), begin(begin), pass(pass), first(first), second(second) {}
    puppet_t* owner;
    bool begin;
    int32_t pass;
    int32_t first;   // the draw's order
    uint32_t second; // the draw's mask
};

class check_invert_t {
  public:
    // Whether the puppet is drawn with inverted colours now.
    virtual bool is_inverted() = 0;

  protected:
    ~check_invert_t() = default;
};

// A point a holder may draw at instead of its own place: position and the two scales.
struct render_param_value_t {
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    float scale_x = 1.0f;
    float scale_y = 1.0f;
};

class render_param_t : public virtual check_invert_t {
  public:
    virtual bool has_param() = 0;
    virtual void get_param(render_param_value_t& out) = 0;

  protected:
    ~render_param_t() = default;
};

} // namespace quillon::puppet
