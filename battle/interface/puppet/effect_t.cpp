#include "battle/interface/puppet/effect_t.h"

#include <cstring>

namespace quillon::puppet {

namespace {

bool differs(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    return !(a.x == b.x && a.y == b.y && a.z == b.z); // a NaN component always differs
}

} // namespace

effect_t::effect_t(int32_t id, bool world_time, int32_t word, float a, float b)
    : created_id(id), world_time(world_time) {
    request.id = id;
    request.variant = word;
    request.SetValue(a);
    request.SetValue2(b);
}

effect_t::~effect_t() {
    detach();
}

void effect_t::detach() {
    if (CEffect* live = effect.get()) {
        if (live->flags & EFFECT_REGISTERED)
            live->Unregister();
        effect.destroy();
    }
    effect.reset();
}

void effect_t::update_transform(const render::param_t*, const D3DXVECTOR3& position, const D3DXVECTOR2& scale,
                                float, float, float, D3DCOLOR colour) {
    if ((colour >> 24) <= 16) {
        detach();
        request.id = created_id;
        return;
    }
    if (CEffect* live = effect.get()) {
        if (differs(position, request.position)) {
            request.position = position;
            live->SetPosition(&request.position);
        }
        if (!(scale.y == request.scale.x)) {
            request.scale.x = scale.y;
            live->SetScale(request.scale.x);
        }
        return;
    }
    if (request.id == 0)
        return;
    created_id = request.id;
    request.position = position;
    request.scale.x = scale.y;
    request.direction.x = target_facing;
    const uint8_t saved = effectInterfaceFlag;
    effectInterfaceFlag = world_time ? 0 : 1;
    CEffect* made = CreateEffect(request);
    effectInterfaceFlag = saved;
    request.id = 0;
    if (!made)
        return;
    if (!(made->flags & EFFECT_REGISTERED))
        made->Register(1);
    made->flags |= EFFECT_KEEP;
    effect = EffectRef<CEffect>(made);
    made->SetPosition(&request.position);
    made->SetScale(request.scale.x);
}

} // namespace quillon::puppet
