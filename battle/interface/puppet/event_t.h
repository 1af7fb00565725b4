// Puppet events: what a motion does at given times besides playing animations (sounds, calls to the
// puppet's owner, dust and smoke at a point of the body, accessories shown and hidden, trails started).
#pragma once

#include "battle/interface/puppet/puppet_data.h"
#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>
#include <memory>

namespace quillon::puppet {

class puppet_t;
class implement_t;

// One timed event of a motion; immutable once read, it fires again each time its motion plays.
class event_t {
  public:
    virtual ~event_t() = default;
    // `owner` is the handle that owns the puppet, null once it is gone.
    virtual void fire(puppet_t* owner, implement_t& puppet) const = 0;
};

// Plays a sound effect ("*name": a voice) at a volume factor.
class sound_t : public event_t {
  public:
    void fire(puppet_t* owner, implement_t& puppet) const override;
    wide_t name;
    float volume = 1.0f;
};

// Calls the puppet's event callback with the owner, the id and the value.
class callback_t : public event_t {
  public:
    void fire(puppet_t* owner, implement_t& puppet) const override;
    uint32_t id = 0;
    double value = 0.0;
};

// Dust puffs (variant false) or a smoke cloud (variant true) at one of the puppet's locaters.
class smoke_t : public event_t {
  public:
    void fire(puppet_t* owner, implement_t& puppet) const override;
    uint32_t locater = 0xFFFFFFFF; // index into the locater names
    float size = 0.0f;
    bool variant = false;
};

class sh_accessory_t : public event_t {
  public:
    uint32_t slot = 0xFFFFFFFF;
};

// Shows the accessory of a slot for the rest of the running motion, moved, turned and scaled.
class show_accessory_t : public sh_accessory_t {
  public:
    void fire(puppet_t* owner, implement_t& puppet) const override;
    D3DXVECTOR3 translation{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 rotation{0.0f, 0.0f, 0.0f}; // yaw, pitch, roll
    D3DXVECTOR3 scale{1.0f, 1.0f, 1.0f};
};

// Drops the running motion's show token of a slot.
class hide_accessory_t : public sh_accessory_t {
  public:
    void fire(puppet_t* owner, implement_t& puppet) const override;
};

// Starts a trail on the puppet (slot 0xFFFFFFFF) or on the accessory of a slot.
class begin_locus_t : public event_t {
  public:
    void fire(puppet_t* owner, implement_t& puppet) const override;
    uint32_t slot = 0xFFFFFFFF;
    std::shared_ptr<const locus_param_t> param;
};

// How sound events play their sounds: the sound layer by default; tests listen in.
using sound_player_t = void (*)(const char16_t* name, float volume);
void set_sound_player_for_testing(sound_player_t player); // null restores the sound layer

} // namespace quillon::puppet
