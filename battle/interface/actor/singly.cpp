#include "battle/interface/actor/singly.h"

#include "app/Volume.h"
#include "battle/interface/actor/actor_commands.h"
#include "battle/interface/core_keep.h"
#include "battle/interface/interface_t.h"
#include "battle/interface/step.h"
#include "data/MasterTables.h"
#include "effects/Effect.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectRequest.h"
#include "effects/EffectView.h"
#include "qlib/Xorshift.h"
#include "scene/core.h"
#include "ui/widget/solid_box.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quillon::Interface {

namespace {

using singly_table_t = fld_t<singlyinf_t, singlyinf_t::fld_less>;

constexpr float kSinglyPi = 3.14159265f;
constexpr float kScatterHalfAngle = 1.6580628f; // 95 degrees

// The spot generator: seeded once from a fresh id unless a test seeded it first.
struct spot_engine_t {
    Xorshift::xorshift_t<32> engine;
    bool seeded = false;
};

spot_engine_t& spot_engine() {
    static spot_engine_t e;
    if (!e.seeded) {
        e.engine.seed_random();
        e.seeded = true;
    }
    return e;
}

double uniform(Xorshift::xorshift_t<32>& e, double a, double b) {
    return a + (b - a) * Xorshift::canonical32(e);
}

template <class T> T read_strided(const void* first, size_t index, size_t stride) {
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(first) + index * stride, sizeof value);
    return value;
}

// The effect of one spot with the interface flag set around its creation.
void spawn_effect(int32_t effect, const singly_spot_t& spot, bool sized) {
    const uint8_t saved = effectInterfaceFlag;
    effectInterfaceFlag = 1;
    if (sized)
        PlayEffectAt(effect, &spot.position, spot.size, nullptr);
    else
        PlayEffect(effect, &spot.position);
    effectInterfaceFlag = saved;
}

constexpr double kFadeIn[3] = {0.1, 0.1, 0.0};
constexpr double kHold[3] = {0.3, 0.1, 0.0};

} // namespace

std::optional<singlyinf_t> singly_row(int32_t id) {
    // The registry's tables live as long as the program: looked up by name once.
    static info::any_table_t* const table = info::find_master_table(u"btSingly");
    if (!table)
        return std::nullopt;
    return static_cast<singly_table_t*>(table)->find(id);
}

sizing_t actor_volume(implement_t* implement) {
    return [implement](rs_volume_t& volume, int32_t unit) {
        if (!implement)
            return false;
        const unit_size_t size = implement->unit_size(unit);
        if (!size.valid)
            return false;
        volume.width = 0.29730177f * size.scale * size.width;
        volume.height = 0.84089642f * size.scale * size.height;
        return true;
    };
}

void seed_singly_random(uint32_t seed) {
    spot_engine_t& e = spot_engine();
    e.engine = Xorshift::xorshift_t<32>(seed);
}

std::vector<singly_spot_t> place_singly_spots(const singlyinf_t& row, const stratum::grid_rect& origin,
                                              size_t n, const int32_t* keys, size_t key_stride,
                                              const stratum::grid_rect* rects, size_t rect_stride,
                                              const sizing_t& sizing) {
    enum class mode_t { factor, fixed, free };
    const mode_t height_mode = !std::isnan(row.height_factor()) ? mode_t::factor
                               : !std::isnan(row.height())      ? mode_t::fixed
                                                                : mode_t::free;
    const mode_t size_mode = !std::isnan(row.size_factor())  ? mode_t::factor
                             : !std::isnan(row.fixed_size()) ? mode_t::fixed
                                                             : mode_t::free;
    std::vector<singly_spot_t> spots;
    if (!rects)
        return spots;
    spots.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const int32_t key = keys ? read_strided<int32_t>(keys, i, key_stride) : 0;
        const auto rect = read_strided<stratum::grid_rect>(rects, i, rect_stride);
        rs_volume_t volume;
        if (!sizing || !sizing(volume, key)) {
            volume = rs_volume_t();
        } else {
            if (std::isnan(volume.width))
                volume.width = 2.5f;
            if (std::isnan(volume.height))
                volume.height = 7.5f;
        }
        const D3DXVECTOR3 centre = stratum::rect_to_world(rect);
        singly_spot_t spot{centre, 1.0f};
        if (height_mode == mode_t::factor) {
            spot.position.y = centre.y + volume.height * row.height_factor();
        } else if (height_mode == mode_t::fixed) {
            spot.position.y = centre.y + row.height();
        } else {
            float a = kSinglyPi;
            if (!(rect == origin)) {
                const D3DXVECTOR3 o = stratum::rect_to_world(origin);
                const float dx = centre.x - o.x, dz = centre.z - o.z;
                if (dx != 0.0f || dz != 0.0f)
                    a = std::atan2(dx, dz) + kSinglyPi;
            }
            Xorshift::xorshift_t<32>& engine = spot_engine().engine;
            const float yaw = a + float(uniform(engine, -kScatterHalfAngle, kScatterHalfAngle));
            const float rise = float(uniform(engine, 0.1, 0.6));
            spot.position.x = centre.x + 1.75f * std::sin(yaw);
            spot.position.z = centre.z + 1.75f * std::cos(yaw);
            spot.position.y = centre.y + 10.0f * rise;
        }
        if (size_mode == mode_t::factor)
            spot.size = volume.width * row.size_factor();
        else if (size_mode == mode_t::fixed)
            spot.size = row.fixed_size();
        spots.push_back(spot);
    }
    return spots;
}

// ---- effect passes ----

void immediate_effect_pass() {
    CEffectView* view = CEffectView::Get();
    view->Update();
    ApplyEffectLights();
    core::advance_effects(0.0);
    view->valid = 0;
}

void spawn_with_pass(sound_pass_t pass, const std::function<void()>& spawn) {
    if (pass == sound_pass_t::plain) {
        spawn();
        return;
    }
    const int32_t saved = effectVolumeContext;
    effectVolumeContext = pass == sound_pass_t::silent ? 0 : level_for_percent(50);
    spawn();
    immediate_effect_pass();
    effectVolumeContext = saved;
}

void spawn_singly_spots(core::core_t* core, int32_t effect, const std::vector<singly_spot_t>& spots,
                        bool sized) {
    for (const singly_spot_t& spot : spots) {
        if (effect == 0x10000)
            playScreenFlash(core, ScreenFlashNormal, 0.3);
        else if (effect != 0x10001 && effect != 0x10002)
            spawn_effect(effect, spot, sized);
    }
}

// ---- the commands ----

driver::node_ptr implement_t::make_singly(int32_t row_id, const stratum::grid_rect& origin, size_t n,
                                          const int32_t* keys, size_t key_stride,
                                          const stratum::grid_rect* rects, size_t rect_stride,
                                          const sizing_t& sizing) {
    std::optional<singlyinf_t> row = n != 0 && rects ? singly_row(row_id) : std::nullopt;
    if (!row)
        return std::make_shared<callback_t>(this, std::function<void()>());
    const uint32_t flags = row->flags();
    const sound_pass_t pass = (flags & 1)   ? sound_pass_t::silent
                              : (flags & 2) ? sound_pass_t::half
                                            : sound_pass_t::plain;
    const bool sized = !std::isnan(row->size_factor()) || !std::isnan(row->fixed_size());
    std::vector<singly_spot_t> spots =
        place_singly_spots(*row, origin, n, keys, key_stride, rects, rect_stride, sizing);
    return std::make_shared<callback_t>(
        this, [spots = std::move(spots), effect = row->effect(), c = core, pass, sized] {
            spawn_with_pass(pass, [&] { spawn_singly_spots(c, effect, spots, sized); });
        });
}

driver::node_ptr interface_t::play_singly(int32_t row_id, const stratum::grid_rect& origin, int32_t unit,
                                          const stratum::grid_rect& unit_rect) const {
    return implement->make_singly(row_id, origin, 1, &unit, sizeof unit, &unit_rect, sizeof unit_rect,
                                  actor_volume(implement));
}

driver::node_ptr interface_t::play_singly_list(int32_t row_id, const stratum::grid_rect& origin,
                                               std::vector<singly_entry_t> entries) const {
    const singly_entry_t* first = entries.empty() ? nullptr : entries.data();
    return implement->make_singly(row_id, origin, entries.size(), first ? &first->unit : nullptr,
                                  sizeof(singly_entry_t), first ? &first->area : nullptr,
                                  sizeof(singly_entry_t), actor_volume(implement));
}

driver::node_ptr interface_t::actor_effect(int32_t row_id, int32_t unit) const {
    implement_t* i = implement;
    return std::make_shared<callback_t>(i, [i, row_id, unit] {
        const std::optional<singlyinf_t> row = singly_row(row_id);
        if (!row || !i->find_actor(unit))
            return; // a unit whose actor has gone shows nothing, as every command on an actor
        singly_spot_t spot{i->actor_position(unit), row->fixed_size()};
        spot.position.y += row->height();
        spawn_singly_spots(i->core, row->effect(), {spot}, true);
    });
}

// ---- the flash ----

white_t::white_t(core::core_t* core, ScreenFlashSpeed speed, double fade_out)
    : advancer::node_t(0), speed(speed), fade_out(std::isnan(fade_out) ? 0.0 : fade_out),
      box(std::make_shared<widget::solid_box_t>(widget::frect_t{0.0f, 0.0f, 1280.0f, 720.0f}, 0xFFFFFFFF,
                                                0.0)) {
    box->set_priority(draw::priority_id(0x7FFFFFFC), 1.0f);
    if (core && core->drawers)
        core->drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(box));
}

white_t::~white_t() = default;

void white_t::advance(const inputter::state_t& step) {
    if (!live(step))
        return;
    const size_t s = size_t(std::clamp<int32_t>(speed, 0, 2));
    elapsed += step_time(step);
    switch (state) {
    case 0:
        state = 1;
        step_duration = kFadeIn[s];
        elapsed = 0.0;
        [[fallthrough]];
    case 1:
        box->set_alpha(std::clamp(step_duration == 0.0 ? 1.0 : elapsed / step_duration, 0.0, 1.0));
        if (step_duration > elapsed)
            return;
        state = 2;
        step_duration = kHold[s];
        elapsed = 0.0;
        [[fallthrough]];
    case 2:
        if (elapsed < step_duration)
            return;
        state = 3;
        step_duration = fade_out;
        elapsed = 0.0;
        [[fallthrough]];
    case 3:
        box->set_alpha(std::clamp(step_duration == 0.0 ? 0.0 : 1.0 - elapsed / step_duration, 0.0, 1.0));
        if (step_duration > elapsed)
            return;
        state = 4;
        elapsed = 0.0;
        [[fallthrough]];
    default:
        suicide(); // `this` may be gone from here on
    }
}

void playScreenFlash(core::core_t* core, ScreenFlashSpeed speed, double fade_out) {
    keep_in_core(core, std::make_shared<white_t>(core, speed, fade_out));
}

} // namespace quillon::Interface
