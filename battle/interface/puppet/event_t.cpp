#include "battle/interface/puppet/event_t.h"

#include "app/SoundCache.h"
#include "battle/interface/puppet/implement_t.h"
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/EffectCatalog.h"
#include "qlib/HookRegistry.h"

namespace quillon::puppet {

namespace {

void play_sound(const char16_t* name, float volume) {
    sound::play(name, volume, 0.0f, nullptr);
}

sound_player_t g_player = &play_sound;

} // namespace

void set_sound_player_for_testing(sound_player_t player) {
    g_player = player ? player : &play_sound;
}
QUILLON_HOOK("battle", "set_sound_player_for_testing", g_player != &play_sound, g_player = &play_sound);

void sound_t::fire(puppet_t*, implement_t&) const {
    if (!name.empty())
        g_player(name.c_str(), volume);
}

void callback_t::fire(puppet_t* owner, implement_t& puppet) const {
    if (owner && puppet.event_callback)
        puppet.event_callback(owner, id, value);
}

void smoke_t::fire(puppet_t*, implement_t& puppet) const {
    std::unique_ptr<locater_t> at = puppet.find_locater_at(locater);
    if (!at)
        return;
    const float scaled = puppet.scale * puppet.horizontal_factor * size;
    const uint8_t saved = effectInterfaceFlag;
    effectInterfaceFlag = 1;
    SEffectRequest request;
    request.position = *at->position();
    request.scale = D3DXVECTOR3(scaled, scaled, scaled);
    const CatalogArg args[] = {CatalogArg::Position(), CatalogArg::Float(scaled)};
    EffectCatalog().Call(variant ? CatalogOp::BuildDustSmoke : CatalogOp::SpawnDustPuffs, request, args);
    effectInterfaceFlag = saved;
}

void show_accessory_t::fire(puppet_t*, implement_t& puppet) const {
    if (slot == 0xFFFFFFFF)
        return;
    implement_t::motion_scope_t* scope = puppet.motion_scope();
    if (!scope)
        return;
    std::vector<std::shared_ptr<void>>& tokens = scope->accessory_tokens;
    if (tokens.size() < size_t(slot) + 1)
        tokens.resize(size_t(slot) + 1);
    if (tokens[slot])
        return; // shown twice in one motion: the first transform stays
    tokens[slot] = std::make_shared<int32_t>(1);
    if (puppet.accessories && slot < puppet.accessories->size() && (*puppet.accessories)[slot])
        (*puppet.accessories)[slot]->show(translation, rotation, scale, tokens[slot]);
}

void hide_accessory_t::fire(puppet_t*, implement_t& puppet) const {
    if (slot == 0xFFFFFFFF || !puppet.player || !puppet.player->scope)
        return;
    std::vector<std::shared_ptr<void>>& tokens = puppet.player->scope->accessory_tokens;
    if (slot < tokens.size())
        tokens[slot].reset();
}

void begin_locus_t::fire(puppet_t*, implement_t& puppet) const {
    puppet.begin_locus(slot, param);
}

} // namespace quillon::puppet
