// The cockpit's radar switch and its overlays: each made on first use and kept weakly (the core owns the
// overlays), the radar held for the cockpit's life.
#include "battle/interface/hud/cockpit_t.h"

#include "battle/interface/hud/radar_t.h"
#include "battle/interface/hud/screen_overlays.h"
#include "battle/interface/interface_t.h"
#include "scene/core.h"
#include "ui/widget/image_box.h"

namespace quillon::Interface {

namespace {

// Advanced by the core and owned by its self-removal list.
template <class T> void cockpit_overlays_keep_in_core(core::core_t* core, const std::shared_ptr<T>& node) {
    if (!core)
        return;
    if (core->advancers)
        core->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(node));
    if (core->owned)
        core->owned->adopt(node);
}

// A live overlay still in its owner list (one that removed itself counts as gone).
template <class T> std::shared_ptr<T> owned(const std::weak_ptr<T>& slot) {
    std::shared_ptr<T> live = slot.lock();
    return live && live->owner ? live : nullptr;
}

} // namespace

int32_t cockpit_t::radar_mode() const {
    return radar ? radar->mode : 1;
}

void cockpit_t::set_radar_mode(int32_t mode) {
    if (!radar) {
        radar = std::make_shared<radar_t>(implement);
        if (core && core->advancers)
            core->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(radar));
        if (core && core->drawers)
            core->drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(radar));
    }
    radar->set_mode(mode);
}

void cockpit_t::show_scope(int32_t size_kind, std::weak_ptr<const void> holder, bool at_once) {
    std::shared_ptr<scope_t> live = scope_overlay.lock();
    if (live && live->size_kind == size_kind) {
        live->holders.push_back(std::move(holder));
        return;
    }
    if (live)
        live->holders.clear();
    auto made = std::make_shared<scope_t>(implement, size_kind, at_once);
    cockpit_overlays_keep_in_core(core, made);
    if (core && core->drawers)
        core->drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(made));
    scope_overlay = made;
    made->holders.push_back(std::move(holder));
}

void cockpit_t::show_loss(bool on, bool jump) {
    std::shared_ptr<loss_t> live = owned(loss_overlay);
    if (!live)
        loss_overlay.reset();
    if (!on) {
        if (live)
            live->set(true, jump);
        return;
    }
    if (!live) {
        live = std::make_shared<loss_t>(weak_from_this());
        cockpit_overlays_keep_in_core(core, live);
        loss_overlay = live;
    }
    live->set(false, jump);
}

double cockpit_t::loss_level() const {
    const std::shared_ptr<loss_t> live = owned(loss_overlay);
    return live ? live->level : 1.0;
}

void cockpit_t::set_darkness(int32_t key, float level) {
    if (level <= 0.0f) {
        if (darkness) {
            darkness->erase(key);
            if (darkness->empty())
                darkness.reset();
        }
    } else {
        if (!darkness) {
            darkness = std::make_unique<std::unordered_map<int32_t, float>>();
            darkness->max_load_factor(1.0f);
        }
        (*darkness)[key] = level;
    }
    float highest = 0.0f;
    bool any = false;
    if (darkness)
        for (const auto& [k, v] : *darkness)
            if (!any || v > highest) {
                highest = v;
                any = true;
            }
    if (std::shared_ptr<dark_t> live = owned(dark_overlay))
        live->active = false;
    if (!any || highest <= 0.0f)
        return;
    auto made = std::make_shared<dark_t>(implement, highest);
    cockpit_overlays_keep_in_core(core, made);
    dark_overlay = made;
}

cockpit_t::darkness_light_t cockpit_t::darkness_light() const {
    const std::shared_ptr<dark_t> live = dark_overlay.lock();
    if (!live || !live->light_ready || live->light_slot < 0)
        return {};
    const D3DCOLOR* base = base_ambient(implement);
    return {true, live->light_slot, base ? uint32_t(*base) : 0u};
}

void cockpit_t::show_miasma(int32_t level, bool jump) {
    std::shared_ptr<miasma_t> live = miasma_overlay.lock();
    if (!live) {
        live = std::make_shared<miasma_t>();
        if (core && core->drawers)
            core->drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(live->image));
        cockpit_overlays_keep_in_core(core, live);
        miasma_overlay = live;
    }
    live->set_level(level, jump);
}

} // namespace quillon::Interface
