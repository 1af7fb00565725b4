#include "battle/interface/actor/auras.h"

#include "battle/interface/actor/marks.h"
#include "battle/interface/actor/singly.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/step.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectRequest.h"
#include "effects/EffectView.h"
#include "effects/catalog/EffectCatalog.h"
#include "qlib/log.h"
#include "scene/core.h"
#include "scene/pull_toward_camera.h"

#include <algorithm>
#include <cmath>

namespace quillon::Interface {

namespace {

core::core_t* auras_core_of(const std::shared_ptr<actor_t>& owner) {
    return owner && owner->implement ? owner->implement->core : nullptr;
}

// The interface flag an aura's effects are made under, restored however the creation ends.
class interface_flag_scope_t {
  public:
    explicit interface_flag_scope_t(bool in_field) : saved_(effectInterfaceFlag) {
        effectInterfaceFlag = in_field ? 0 : 1;
    }
    ~interface_flag_scope_t() { effectInterfaceFlag = saved_; }
    interface_flag_scope_t(const interface_flag_scope_t&) = delete;
    interface_flag_scope_t& operator=(const interface_flag_scope_t&) = delete;

  private:
    uint8_t saved_;
};

void register_in_field(const std::shared_ptr<aura_i>& aura) {
    std::vector<std::weak_ptr<aura_i>>& list = aura_registry();
    std::erase_if(list, [](const std::weak_ptr<aura_i>& w) { return w.expired(); });
    list.push_back(aura);
}

template <class T> void push_advancer(core::core_t* core, const std::shared_ptr<T>& node) {
    if (core && core->advancers)
        core->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(node));
}

int32_t alpha_byte(double alpha) {
    const double a = alpha * 255.0;
    if (!(a > 0.0))
        return 0;
    return a >= 255.0 ? 255 : int32_t(a);
}

// The elements of the element rings of kinds 14 to 21.
constexpr int32_t kElementOfKind[8] = {0, 1, 2, 3, 4, 5, 6, 12};

} // namespace

std::vector<std::weak_ptr<aura_i>>& aura_registry() {
    static std::vector<std::weak_ptr<aura_i>> list;
    return list;
}

std::pair<float, float> aura_offsets(const std::shared_ptr<actor_t>& owner,
                                     const std::optional<singlyinf_t>& row) {
    const float width = owner ? owner->body_width() : 5.0f;
    if (!row)
        return {width, 0.0f};
    if (std::isnan(row->size_factor()))
        return {row->fixed_size(), row->camera_offset()};
    return {width * row->size_factor(), row->camera_offset()};
}

// ---- the shared state ----

aura_t::aura_t(const std::shared_ptr<actor_t>& owner, const std::optional<singlyinf_t>& row, D3DXVECTOR2 pair)
    : actor(owner), in_field(owner && owner->in_field), param(pair) {
    std::tie(size_factor, camera_offset) = aura_offsets(owner, row);
}

int32_t aura_t::sample_actor(D3DXVECTOR3& position, float& size, double& alpha) const {
    std::shared_ptr<actor_t> a = actor.lock();
    if (!a)
        return 0;
    const puppet::implement_t* body = a->puppet ? a->puppet->impl : nullptr;
    alpha = body ? double(body->fade) : 1.0;
    if (!(alpha > 0.25))
        return -1;
    position = body ? body->position : a->display_position();
    size = (body ? body->horizontal_scale : 1.0f) * size_factor / 1.75f;
    graphic::pull_toward_camera(position, size, (body ? body->forward_offset : 0.0f) + camera_offset);
    return 1;
}

// ---- pulses ----

pulse_aura_t::pulse_aura_t(const std::shared_ptr<actor_t>& owner, int32_t row, D3DXVECTOR2 pair,
                           double period)
    : aura_t(owner, singly_row(row), pair), period(period) {}

void pulse_aura_t::update(double dt) {
    countdown -= dt;
    if (countdown > 0.0)
        return;
    D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
    float size = 0.0f;
    double alpha = 0.0;
    const int32_t r = sample_actor(position, size, alpha);
    if (r == 0) {
        countdown = std::numeric_limits<double>::infinity();
        return;
    }
    countdown = period;
    if (r == 1)
        emit(position, param, size);
}

void pulse_aura_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    if (in_field)
        if (std::shared_ptr<actor_t> a = actor.lock(); a && a->is_passive_stopped())
            return;
    update(step_time(step));
}

void pulse_aura_t::spawn(int32_t op, const D3DXVECTOR3& position, std::optional<int32_t> index, float radius,
                         float size) const {
    const interface_flag_scope_t flag(in_field);
    SEffectRequest request;
    request.position = position;
    CatalogArg args[4];
    size_t n = 0;
    args[n++] = CatalogArg::Position();
    if (index)
        args[n++] = CatalogArg::Int(*index);
    args[n++] = CatalogArg::Float(radius);
    args[n++] = CatalogArg::Float(size);
    try {
        EffectCatalog().Call(CatalogOp(op), request, std::span<const CatalogArg>(args, n));
    } catch (const std::exception& e) {
        log_print("An aura's spawner failed: %s", e.what());
    }
}

void smoke_aura_t::emit(const D3DXVECTOR3& position, D3DXVECTOR2 pair, float size) {
    spawn(int32_t(CatalogOp::SpawnSparkleRing), position, std::nullopt, size * pair.x, pair.y * 0.7f);
}

void smoke2_aura_t::emit(const D3DXVECTOR3& position, D3DXVECTOR2 pair, float size) {
    spawn(int32_t(CatalogOp::SpawnSparkleRing), position + D3DXVECTOR3(0.0f, 0.0f, -1.0f), std::nullopt,
          size * pair.x, pair.y * 0.7f);
}

void watery_aura_t::emit(const D3DXVECTOR3& position, D3DXVECTOR2 pair, float size) {
    spawn(int32_t(CatalogOp::SpawnWateryAuraSparks), position, std::nullopt, size * pair.x, pair.y * 1.2f);
}

void red_aura_t::emit(const D3DXVECTOR3& position, D3DXVECTOR2 pair, float size) {
    spawn(int32_t(CatalogOp::SpawnRedAuraSparks), position, std::nullopt, size * pair.x, pair.y * 1.2f);
}

void evasion_aura_t::emit(const D3DXVECTOR3& position, D3DXVECTOR2 pair, float size) {
    spawn(int32_t(CatalogOp::SpawnSparkleCircle), position, std::nullopt, size * pair.x, pair.y * 1.2f);
}

void element_aura_t::emit(const D3DXVECTOR3& position, D3DXVECTOR2 pair, float size) {
    spawn(int32_t(CatalogOp::SpawnElementAuraSparks), position, element, size * pair.x, pair.y * 1.2f);
}

void pulse2_aura_t<0, 0>::emit(const D3DXVECTOR3& position, D3DXVECTOR2 pair, float size) {
    spawn(int32_t(CatalogOp::SpawnPulseAuraSparks), position, element, size * pair.x, pair.y * 1.2f);
}

// ---- the kept effect ----

resident_aura_t::resident_aura_t(const std::shared_ptr<actor_t>& owner, D3DXVECTOR2 pair)
    : aura_t(owner, singly_row(38), pair), row(singly_row(38)) {}

resident_aura_t::~resident_aura_t() {
    release();
}

void resident_aura_t::release() {
    // An effect the table has deleted reads as null here and is only forgotten.
    effect.destroy();
    effect_in_table = false;
}

void resident_aura_t::update(double dt) {
    CEffect* e = effect.get();
    if (!e) {
        effect.reset();
        return;
    }
    if (effect_in_table && !(e->flags & EFFECT_REGISTERED)) {
        release();
        return;
    }
    D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
    float size = 0.0f;
    double alpha = 0.0;
    const int32_t r = sample_actor(position, size, alpha);
    if (r == 0) {
        release();
        return;
    }
    e->SetAlpha(alpha_byte(alpha));
    if (r == 1) {
        e->SetPosition(&position);
        e->SetScale(size * param.x);
    }
    if (effect_in_table)
        return; // the table advances it
    e->time += dt;
    if (!e->Update(dt))
        release();
}

void resident_aura_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    double dt = step_time(step);
    if (!effect_in_table && in_field)
        if (std::shared_ptr<actor_t> a = actor.lock(); a && a->is_passive_stopped())
            dt = 0.0;
    update(dt);
}

// ---- the emotion mark ----

manpu_aura_t::manpu_aura_t(const std::shared_ptr<manpu_aura_t>& self, const std::shared_ptr<actor_t>& owner,
                           std::vector<int32_t> images, D3DXVECTOR2 pair)
    : aura_t(owner, std::nullopt, D3DXVECTOR2(1.0f, 0.0f)), mark_pair(pair) {
    set_weak_this(self);
    mark = pre_shared::make_pre_shared<manpu_t>(auras_core_of(owner), owner, std::move(images), mark_pair.x);
}

manpu_aura_t::~manpu_aura_t() = default;

void manpu_aura_t::set_param(D3DXVECTOR2 pair) {
    if (pair == mark_pair)
        return;
    mark_pair = pair;
    if (mark)
        mark->set_mark_size(pair.x);
}

angry_aura_t::angry_aura_t(const std::shared_ptr<angry_aura_t>& self, const std::shared_ptr<actor_t>& owner,
                           D3DXVECTOR2 pair)
    : manpu_aura_t(std::shared_ptr<manpu_aura_t>(self), owner, {1019, 1020}, pair) {}

// ---- making them ----

namespace {

template <class T> std::shared_ptr<aura_t> pulse(const std::shared_ptr<actor_t>& owner, D3DXVECTOR2 pair) {
    auto made = std::make_shared<T>(owner, pair);
    push_advancer(auras_core_of(owner), made);
    if (made->in_field)
        register_in_field(made);
    return made;
}

std::shared_ptr<aura_t> auras_element(const std::shared_ptr<actor_t>& owner, D3DXVECTOR2 pair,
                                      int32_t element) {
    auto made = std::make_shared<element_aura_t>(owner, pair, element);
    push_advancer(auras_core_of(owner), made);
    if (made->in_field)
        register_in_field(made);
    return made;
}

std::shared_ptr<aura_t> resident(const std::shared_ptr<actor_t>& owner, D3DXVECTOR2 pair) {
    auto made = std::make_shared<twinkle_aura_t>(owner, pair);
    if (made->row) {
        D3DXVECTOR3 position(0.0f, 0.0f, 0.0f);
        float size = 0.0f;
        double alpha = 0.0;
        if (made->sample_actor(position, size, alpha) != 0) {
            CEffect* e = nullptr;
            {
                const interface_flag_scope_t flag(made->in_field);
                e = PlayEffectAt(made->row->effect(), &position, size * pair.x, nullptr);
            }
            if (e) {
                e->flags |= EFFECT_KEEP; // the aura decides when it goes
                made->effect = EffectRef<>(e);
                made->effect_in_table = (e->flags & EFFECT_REGISTERED) != 0;
                e->SetAlpha(alpha_byte(alpha));
            }
            push_advancer(auras_core_of(owner), made);
            made->updating = true;
        }
    }
    if (made->in_field)
        register_in_field(made);
    return made;
}

} // namespace

std::shared_ptr<aura_t> make_aura(int32_t kind, const std::shared_ptr<actor_t>& owner, D3DXVECTOR2 pair) {
    switch (kind) {
    case 1:
        return pulse<smoke_aura_t>(owner, pair);
    case 2:
        return pulse<watery_aura_t>(owner, pair);
    case 3:
        return pulse<smoke2_aura_t>(owner, pair);
    case 4:
        return resident(owner, pair);
    case 5:
        return pulse<red_aura_t>(owner, pair);
    case 6:
        return pulse<pulse2_aura_t<4, 91>>(owner, pair);
    case 7:
        return pulse<pulse2_aura_t<1, 92>>(owner, pair);
    case 8:
        return pre_shared::make_pre_shared<angry_aura_t>(owner, pair);
    case 9:
        return pulse<pulse2_aura_t<3, 93>>(owner, pair);
    case 10:
        return pulse<pulse2_aura_t<2, 94>>(owner, pair);
    case 11:
        return pulse<pulse2_aura_t<6, 95>>(owner, pair);
    case 12:
        return pulse<pulse2_aura_t<7, 96>>(owner, pair);
    case 13:
        return pulse<evasion_aura_t>(owner, pair);
    default:
        if (kind >= 14 && kind <= 21)
            return auras_element(owner, pair, kElementOfKind[kind - 14]);
        return nullptr;
    }
}

void advance_auras(double dt) {
    std::vector<std::weak_ptr<aura_i>>& list = aura_registry();
    for (size_t i = 0; i < list.size();) {
        if (std::shared_ptr<aura_i> a = list[i].lock()) {
            a->update(dt);
            ++i;
        } else {
            list.erase(list.begin() + std::ptrdiff_t(i));
        }
    }
}

void warm_up_auras() {
    const int32_t saved = effectUpdateMask;
    constexpr double dt = 1.0 / 30.0;
    for (int pass = 0; pass < 30; ++pass) {
        advance_auras(dt);
        effectUpdateMask = -3;
        CEffectView* view = CEffectView::Get();
        view->Update();
        ApplyEffectLights();
        CEffect::UpdateAll(dt);
        view->valid = 0;
    }
    effectUpdateMask = saved;
}

// ---- the actor's side ----

void actor_t::set_aura(core::core_t*, const aura_spec_t& spec, bool on) {
    if (spec.kind < 0 || spec.kind > 21) {
        log_print("Aura kind %d of unit %d is not one of 0 to 21; ignored", spec.kind, unit);
        return;
    }
    if (on)
        aura_param = D3DXVECTOR2(spec.scale, spec.size);
    if (!on || spec.kind == 0) {
        auras[size_t(spec.kind)].reset();
        return;
    }
    // The old aura of the kind goes once the new one stands.
    auras[size_t(spec.kind)] = make_aura(spec.kind, shared_from_this(), aura_param);
}

void actor_t::set_conditions(const std::vector<int32_t>& marks, const std::vector<aura_spec_t>& specs) {
    set_condition_marks(marks);
    std::map<int32_t, D3DXVECTOR2> fresh;
    for (const aura_spec_t& s : specs) {
        auto [it, added] = fresh.try_emplace(s.kind, 0.0f, 0.0f);
        it->second.x = std::max(it->second.x, s.scale);
        it->second.y = std::max(it->second.y, s.size);
    }
    core::core_t* core = implement ? implement->core : nullptr;
    for (int32_t kind = 0; kind <= 21; ++kind) {
        if (auto it = fresh.find(kind); it != fresh.end())
            set_aura(core, {kind, it->second.x, it->second.y}, true);
        else if (condition_auras.count(kind))
            set_aura(core, {kind, 1.0f, 1.0f}, false);
    }
    condition_auras = std::move(fresh);
}

} // namespace quillon::Interface
