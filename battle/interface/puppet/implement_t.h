// The puppet: the displayable body of one battle unit. It owns its holder, the motion player and the passive
// motion queue, the face controller, accessories, shadow and trails, and the weakly held sources through
// which other components tint, dim, fade, pull forward and colour-invert it.
#pragma once

#include "battle/interface/puppet/holder_t.h"
#include "battle/interface/puppet/locater_t.h"
#include "battle/interface/puppet/puppet_data.h"

#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

class CModel;

namespace quillon {
namespace core {
class core_t;
class has_3d_t;
} // namespace core
namespace graphic {
class auto_invert_texture01_t;
}
} // namespace quillon

namespace quillon::puppet {

class puppet_t;

class implement_t : public std::enable_shared_from_this<implement_t> {
  public:
    class accessory_t;
    class player_t;

    // What a running motion keeps while it plays: the tokens of the accessories it shows (one per slot) and
    // its active trail.
    struct motion_scope_t {
        std::vector<std::shared_ptr<void>> accessory_tokens;
        std::weak_ptr<void> locus;
    };

    using event_callback_t = std::function<void(puppet_t* owner, uint32_t id, double value)>;

    implement_t(puppet_t* owner, core::core_t* core, int32_t kind, const wide_t& name, float scale,
                bool fast_turn);
    ~implement_t();
    implement_t(const implement_t&) = delete;
    implement_t& operator=(const implement_t&) = delete;

    // The locater of a name (null for the empty name), or of the locater name at an index.
    std::unique_ptr<locater_t> find_locater(const narrow_t& name);
    std::unique_ptr<locater_t> find_locater_at(uint32_t index);
    // The running motion's scope, made on demand; null while no motion runs.
    motion_scope_t* motion_scope();
    // Starts a trail on the puppet (slot 0xFFFFFFFF) or on an accessory; false when it cannot.
    bool begin_locus(uint32_t slot, const std::shared_ptr<const locus_param_t>& param);

    // Colour inversion: the newest live source decides.
    void push_invert(const std::weak_ptr<const bool>& source);
    bool is_inverted();

    // The hook a model puppet's model runs before (phase 1) and after (phase 0) each of its draws.
    static int model_render_hook(CModel* model, int phase, int pass, int order, uint32_t mask, void* context,
                                 void* user);

    core::core_t* core;
    core::has_3d_t* layer;
    int32_t kind;
    puppet_t* owner;
    event_callback_t event_callback;
    render_callback_t render_callback;
    std::unique_ptr<graphic::auto_invert_texture01_t> invert_state;
    std::shared_ptr<shared_t> shared;
    puppet_data_t* record;
    std::unique_ptr<holder_t> holder;
    std::unique_ptr<std::vector<std::shared_ptr<accessory_t>>> accessories;
    std::unique_ptr<player_t> player;
    std::vector<std::weak_ptr<const bool>> invert_sources;
    float scale;
    float horizontal_factor = 1.0f;
    float vertical_factor = 1.0f;
};

// One accessory model hung on a locater of the puppet, shown while a show token lives.
class implement_t::accessory_t {
  public:
    accessory_t(uint32_t slot, const wide_t& name, std::unique_ptr<locater_t> locater);
    ~accessory_t();

    // Appends the token; a transform of translation, rotation (yaw, pitch, roll) and scale applies on the
    // locater's matrix unless all three are neutral.
    void show(const D3DXVECTOR3& translation, const D3DXVECTOR3& rotation, const D3DXVECTOR3& scale,
              const std::shared_ptr<void>& token);

    uint32_t slot;
    wide_t name;
    std::unique_ptr<locater_t> locater;
    std::unique_ptr<D3DXMATRIXA16[]> transform; // translation, rotation, scaling
    CModel* model = nullptr;
    std::vector<std::weak_ptr<void>> show_tokens;
    bool shown = false;
    bool placed = false;
};

// One running motion.
class implement_t::player_t {
  public:
    std::unique_ptr<motion_scope_t> scope;
};

} // namespace quillon::puppet
