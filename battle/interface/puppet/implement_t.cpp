#include "battle/interface/puppet/implement_t.h"

#include "app/D3DApplication.h"
#include "battle/interface/puppet/model_t.h"
#include "battle/interface/puppet/puppet_loader.h"
#include "graphics/mesh/Model.h"
#include "scene/core.h"
#include "scene/graphic_scopes.h"

namespace quillon::puppet {

namespace {

// The device lights a model draw switched off, switched on again after it.
std::vector<DWORD>& lights_switched_off() {
    static std::vector<DWORD> lights;
    return lights;
}

void switch_lights(bool begin) {
    std::vector<DWORD>& off = lights_switched_off();
    D3DApplication* app = D3DApplication::Get();
    IDirect3DDevice9* device = app ? app->device : nullptr;
    if (!begin) {
        if (device)
            for (DWORD index : off)
                device->LightEnable(index, TRUE);
        off.clear();
        return;
    }
    off.clear();
    if (!device)
        return;
    for (DWORD index = 0; index < 64; ++index) {
        BOOL enabled = FALSE;
        if (FAILED(device->GetLightEnable(index, &enabled)))
            break;
        if (enabled) {
            off.push_back(index);
            device->LightEnable(index, FALSE);
        }
    }
}

} // namespace

implement_t::implement_t(puppet_t* owner, core::core_t* core, int32_t kind, const wide_t& name, float scale,
                         bool fast_turn)
    : core(core), layer(core ? core->has_3d : nullptr), kind(kind), owner(owner),
      shared(acquire_shared_data()), record(&find_record(*shared, kind, name)), scale(scale) {
    holder = make_holder(kind, name, fast_turn, record->is_model, record->is_sprite, this);
}

implement_t::~implement_t() {
    player.reset();
    accessories.reset();
    holder.reset();
    invert_state.reset();
}

std::unique_ptr<locater_t> implement_t::find_locater(const narrow_t& name) {
    if (name.empty() || !holder)
        return nullptr;
    return holder->find_locater(shared_from_this(), name.c_str());
}

std::unique_ptr<locater_t> implement_t::find_locater_at(uint32_t index) {
    if (index >= record->locater_names.size())
        return nullptr;
    return find_locater(record->locater_names[index]);
}

implement_t::motion_scope_t* implement_t::motion_scope() {
    if (!player)
        return nullptr;
    if (!player->scope)
        player->scope = std::make_unique<motion_scope_t>();
    return player->scope.get();
}

bool implement_t::begin_locus(uint32_t, const std::shared_ptr<const locus_param_t>&) {
    return false; // trails are not drawn yet
}

void implement_t::push_invert(const std::weak_ptr<const bool>& source) {
    while (!invert_sources.empty() && invert_sources.back().expired())
        invert_sources.pop_back();
    if (!source.expired())
        invert_sources.push_back(source);
}

bool implement_t::is_inverted() {
    while (!invert_sources.empty()) {
        if (std::shared_ptr<const bool> live = invert_sources.back().lock())
            return *live;
        invert_sources.pop_back();
    }
    return false;
}

int implement_t::model_render_hook(CModel* model, int phase, int pass, int order, uint32_t mask, void*,
                                   void* user) {
    const bool begin = phase != 0;
    switch_lights(begin);
    implement_t* self = static_cast<implement_t*>(user);
    if (!self)
        return 0;
    if (model && self->holder)
        self->holder->on_model_draw(model);
    // A closing call always ends an inversion begun for this draw, whoever owns the puppet.
    if (!begin || self->owner)
        self->invert_state.reset();
    if (self->owner && self->render_callback) {
        if (self->render_callback(model_render_callback_param_t(self->owner, begin, pass, order, mask)))
            return 1;
    }
    const bool inverting_pass = (pass >= 1 && pass <= 3) || (pass >= 8 && pass <= 11);
    if (begin && inverting_pass && self->is_inverted())
        self->invert_state = std::make_unique<graphic::auto_invert_texture01_t>();
    return 0;
}

implement_t::accessory_t::accessory_t(uint32_t slot, const wide_t& name, std::unique_ptr<locater_t> locater)
    : slot(slot), name(name), locater(std::move(locater)) {
    model = load_model(name, 0, 0);
}

implement_t::accessory_t::~accessory_t() {
    if (model)
        model->Release();
}

void implement_t::accessory_t::show(const D3DXVECTOR3& translation, const D3DXVECTOR3& rotation,
                                    const D3DXVECTOR3& scale, const std::shared_ptr<void>& token) {
    while (!show_tokens.empty() && show_tokens.back().expired())
        show_tokens.pop_back();
    show_tokens.push_back(token);
    const bool neutral = translation == D3DXVECTOR3(0.0f, 0.0f, 0.0f) &&
                         rotation == D3DXVECTOR3(0.0f, 0.0f, 0.0f) && scale == D3DXVECTOR3(1.0f, 1.0f, 1.0f);
    if (neutral) {
        transform.reset();
        return;
    }
    if (!transform)
        transform.reset(new D3DXMATRIXA16[3]);
    D3DXMatrixTranslation(&transform[0], translation.x, translation.y, translation.z);
    D3DXMatrixRotationYawPitchRoll(&transform[1], rotation.x, rotation.y, rotation.z);
    D3DXMatrixScaling(&transform[2], scale.x, scale.y, scale.z);
}

} // namespace quillon::puppet
