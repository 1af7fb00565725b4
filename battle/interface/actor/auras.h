// Auras of battle actors: sparkle rings that pulse around a body, the twinkle effect kept on it, the angry
// emotion mark; the program-wide list of field-time auras and their one-second warm-up.
#pragma once

#include "battle/interface/actor/actor_t.h"
#include "effects/Effect.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/nodes.h"
#include "scene/pre_shared.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillon {
namespace core {
class core_t;
}
} // namespace quillon

namespace quillon::Interface {

class manpu_t;

// What the frame loop drives of an aura.
class aura_i {
  public:
    virtual ~aura_i() = default;
    virtual void update(double dt) = 0;
};

class base_aura_t {};

// The state every aura shares: its actor, its emission size and camera pull, and its parameter pair.
class aura_t : public base_aura_t {
  public:
    aura_t(const std::shared_ptr<actor_t>& owner, const std::optional<singlyinf_t>& row, D3DXVECTOR2 pair);
    virtual ~aura_t() = default;
    virtual void set_param(D3DXVECTOR2 pair) { param = pair; }
    // 0: the actor is gone; -1: its puppet has faded to a quarter or less (only alpha filled); 1: position,
    // size and alpha filled, the position pulled toward the camera.
    int32_t sample_actor(D3DXVECTOR3& position, float& size, double& alpha) const;

    std::weak_ptr<actor_t> actor;
    float size_factor;
    float camera_offset;
    bool in_field;
    D3DXVECTOR2 param; // scale, size
};

// An aura that fires a pulse every `period` seconds.
class pulse_aura_t : public aura_t, public aura_i, public advancer::node_t {
  public:
    pulse_aura_t(const std::shared_ptr<actor_t>& owner, int32_t row, D3DXVECTOR2 pair, double period);
    void update(double dt) override;
    void advance(const inputter::state_t& step) override;
    virtual void emit(const D3DXVECTOR3& position, D3DXVECTOR2 pair, float size) = 0;

    double period;
    double countdown = 0.0;

  protected:
    // Calls a ring spawner of the catalogue at `position` (radius, sparkle size; an index before them when
    // given) under the aura's interface flag.
    void spawn(int32_t op, const D3DXVECTOR3& position, std::optional<int32_t> index, float radius,
               float size) const;
};

class smoke_aura_t : public pulse_aura_t {
  public:
    smoke_aura_t(const std::shared_ptr<actor_t>& owner, D3DXVECTOR2 pair)
        : pulse_aura_t(owner, 33, pair, 0.1) {}
    void emit(const D3DXVECTOR3& position, D3DXVECTOR2 pair, float size) override;
};
class smoke2_aura_t : public pulse_aura_t {
  public:
    smoke2_aura_t(const std::shared_ptr<actor_t>& owner, D3DXVECTOR2 pair)
        : pulse_aura_t(owner, 37, pair, 0.1) {}
    void emit(const D3DXVECTOR3& position, D3DXVECTOR2 pair, float size) override;
};
class watery_aura_t : public pulse_aura_t {
  public:
    watery_aura_t(const std::shared_ptr<actor_t>& owner, D3DXVECTOR2 pair)
        : pulse_aura_t(owner, 36, pair, 0.1) {}
    void emit(const D3DXVECTOR3& position, D3DXVECTOR2 pair, float size) override;
};
class red_aura_t : public pulse_aura_t {
  public:
    red_aura_t(const std::shared_ptr<actor_t>& owner, D3DXVECTOR2 pair)
        : pulse_aura_t(owner, 90, pair, 0.075) {}
    void emit(const D3DXVECTOR3& position, D3DXVECTOR2 pair, float size) override;
};
class evasion_aura_t : public pulse_aura_t {
  public:
    evasion_aura_t(const std::shared_ptr<actor_t>& owner, D3DXVECTOR2 pair)
        : pulse_aura_t(owner, 97, pair, 0.15) {}
    void emit(const D3DXVECTOR3& position, D3DXVECTOR2 pair, float size) override;
};
class element_aura_t : public pulse_aura_t {
  public:
    element_aura_t(const std::shared_ptr<actor_t>& owner, D3DXVECTOR2 pair, int32_t element)
        : pulse_aura_t(owner, 98, pair, 0.1), element(element) {}
    void emit(const D3DXVECTOR3& position, D3DXVECTOR2 pair, float size) override;
    int32_t element;
};

template <int N, int M> class pulse2_aura_t;
// The pulse rings of one element ("btSingly" row by element).
template <> class pulse2_aura_t<0, 0> : public pulse_aura_t {
  public:
    pulse2_aura_t(const std::shared_ptr<actor_t>& owner, int32_t row, D3DXVECTOR2 pair, int32_t element)
        : pulse_aura_t(owner, row, pair, 0.3), element(element) {}
    void emit(const D3DXVECTOR3& position, D3DXVECTOR2 pair, float size) override;
    int32_t element;
};
template <int N, int M> class pulse2_aura_t : public pulse2_aura_t<0, 0> {
  public:
    pulse2_aura_t(const std::shared_ptr<actor_t>& owner, D3DXVECTOR2 pair)
        : pulse2_aura_t<0, 0>(owner, M, pair, N) {}
};

class pre_resident_aura_t {};

// Keeps the effect of "btSingly" row 38 on the actor, following it.
class resident_aura_t : public pre_resident_aura_t, public aura_t, public aura_i, public advancer::node_t {
  public:
    explicit resident_aura_t(const std::shared_ptr<actor_t>& owner, D3DXVECTOR2 pair);
    ~resident_aura_t() override;
    void update(double dt) override;
    void advance(const inputter::state_t& step) override;

    std::optional<singlyinf_t> row;
    EffectRef<> effect;
    bool effect_in_table = false;
    bool updating = false; // pushed into the advance list

  private:
    void release();
};
class twinkle_aura_t : public resident_aura_t {
  public:
    using resident_aura_t::resident_aura_t;
};

// An emotion mark in place of effects; it animates itself and is never updated by the frame loop.
class manpu_aura_t : public aura_t, public pre_shared::enable_pre_shared_from_this<manpu_aura_t> {
  public:
    manpu_aura_t(const std::shared_ptr<manpu_aura_t>& self, const std::shared_ptr<actor_t>& owner,
                 std::vector<int32_t> images, D3DXVECTOR2 pair);
    ~manpu_aura_t() override;
    void set_param(D3DXVECTOR2 pair) override;

    D3DXVECTOR2 mark_pair;
    std::shared_ptr<manpu_t> mark;
};
class angry_aura_t : public manpu_aura_t {
  public:
    angry_aura_t(const std::shared_ptr<angry_aura_t>& self, const std::shared_ptr<actor_t>& owner,
                 D3DXVECTOR2 pair);
};

// The aura of a kind (1 to 21) for an actor with a parameter pair; none for other kinds.
std::shared_ptr<aura_t> make_aura(int32_t kind, const std::shared_ptr<actor_t>& owner, D3DXVECTOR2 pair);

// The emission size factor and camera pull of an aura: from the row, else the actor's body width and 0.
std::pair<float, float> aura_offsets(const std::shared_ptr<actor_t>& owner,
                                     const std::optional<singlyinf_t>& row);

// Every live field-time aura (weak entries).
std::vector<std::weak_ptr<aura_i>>& aura_registry();

// One step of dt seconds of every live field-time aura (expired entries leave the registry).
void advance_auras(double dt);

// Thirty passes of 1/30 s over the field-time auras and the field-time effects (the interface group stands).
void warm_up_auras();

} // namespace quillon::Interface
