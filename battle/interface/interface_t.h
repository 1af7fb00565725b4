// The presentation handle of a battle and its implementation: the two command containers, the cockpit, the
// stage's camera regard and lights, and the operations through which battle logic and the act sequencer get
// their presentation commands and waits.
#pragma once

#include "battle/interface/commands.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/nodes.h"
#include "scene/pre_shared.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace quillon {
namespace core {
class core_t;
class has_3d_t;
class has_adv_t;
} // namespace core
namespace driver {
class container_t;
}
} // namespace quillon

namespace quillon::Interface {

class implement_t;
class cockpit_t;
class light_t;

// The battle scene's record the radar map lives in (four words, owned by the scene).
struct scene_record_t {
    std::array<uint32_t, 4> words{};
};

// The handle: a plain record, copied freely.
class interface_t {
  public:
    // Builds the implementation on the battle's 3D layer (attached to its core) and fills the handle.
    static void make(interface_t& handle, core::has_3d_t& stage, core::has_adv_t* adv,
                     scene_record_t* record);

    std::shared_ptr<driver::container_t> driver() const;
    std::shared_ptr<driver::container_t> driver2() const;

    // Calls `f` in the first step in which the main container drives no node; dropping the result before
    // then cancels it.
    std::shared_ptr<void> wait_drive(std::function<void()> f) const;

    // Waits: finish after `seconds` of live scene time, when the watched object is gone, when all of them
    // are, or when the scenario script has no request left (in a forward step).
    driver::node_ptr wait_time(double seconds) const;
    driver::node_ptr wait_watch(const std::weak_ptr<const void>& watched) const;
    driver::node_ptr wait_odd(const std::weak_ptr<const void>& watched) const;
    driver::node_ptr waits_watch(std::vector<std::weak_ptr<const void>> watched) const;
    driver::node_ptr watch(const driver::node_ptr& node) const;
    driver::node_ptr wait_adv() const;
    // A node in the second container that finishes in the step in which the chain has passed `node`.
    driver::node_ptr side_mark(const driver::node_ptr& node) const;

    // One-shot commands: a function, or letting go of a holder.
    driver::node_ptr callback(std::function<void()> action) const;
    driver::node_ptr callback(std::shared_ptr<void> holder) const;
    // A light of the stage while `owner` lives, faded in and out.
    driver::node_ptr light(const std::shared_ptr<void>& owner, const D3DLIGHT9& light, double fade_in,
                           double fade_out) const;

    std::shared_ptr<implement_t> owner;
    implement_t* implement = nullptr;
    core::core_t* core = nullptr;
    core::has_3d_t* stage = nullptr;
    scene_record_t* scene_record = nullptr;
    driver::container_t* main_driver = nullptr;
    driver::container_t* side_driver = nullptr;
};

class implement_t : public advancer::node_t, public pre_shared::enable_pre_shared_from_this<implement_t> {
  public:
    static constexpr int32_t priority_self = 0x7FFFFFFD;
    static constexpr int32_t priority_main = int32_t(0x80000002u);
    static constexpr int32_t priority_side = int32_t(0x80000003u);
    static constexpr int32_t priority_drive_watch = int32_t(0x80000004u);

    implement_t(const std::shared_ptr<implement_t>& self, core::has_3d_t& stage, core::has_adv_t* adv,
                scene_record_t* record, interface_t* handle);
    ~implement_t();

    // The camera regard follow (while a regard is set and no hold lives).
    void advance(const inputter::state_t& step) override;
    // A light of the stage while `owner` lives; null when every light slot is in use (it then has no
    // effect). The caller registers it in the core.
    std::shared_ptr<light_t> light(const std::shared_ptr<void>& owner, const D3DLIGHT9& light, double fade_in,
                                   double fade_out);

    core::core_t* core = nullptr;
    core::has_3d_t* stage = nullptr;
    core::has_adv_t* adv = nullptr;
    scene_record_t* scene_record = nullptr;
    std::shared_ptr<driver::container_t> driver;
    std::shared_ptr<driver::container_t> driver2;
    std::shared_ptr<cockpit_t> cockpit;
    interface_t* handle = nullptr;
    driver::container_t* main_raw = nullptr;
    driver::container_t* side_raw = nullptr;
    cockpit_t* cockpit_raw = nullptr;
    int32_t follow_state = 0;
    bool follow_moving = false;
    D3DXVECTOR3 follow_velocity{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 follow_last{0.0f, 0.0f, 0.0f};
    std::vector<std::weak_ptr<void>> regard_holds;
    std::weak_ptr<void> time_stop_holder;
    std::array<bool, 5> camera_overridden{};
};

} // namespace quillon::Interface
