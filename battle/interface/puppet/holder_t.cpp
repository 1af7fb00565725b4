#include "battle/interface/puppet/holder_t.h"

#include "battle/interface/puppet/locater_t.h"
#include "battle/interface/puppet/model_t.h"
#include "battle/interface/puppet/sprite_t.h"
#include "scene/nodes.h"

namespace quillon::puppet {

attached_nodes_t::~attached_nodes_t() {
    if (!container)
        return;
    for (const std::weak_ptr<advancer::node_t>& node : nodes)
        if (std::shared_ptr<advancer::node_t> live = node.lock())
            container->weak_list_push_pruned(live);
}

holder_t::~holder_t() = default;

void holder_t::on_render_callback(implement_t&, const render_callback_t&) {}

std::unique_ptr<locater_t> holder_t::find_locater(const std::shared_ptr<implement_t>&, const char*) {
    return nullptr;
}

void holder_t::on_model_draw(CModel*) {}

std::unique_ptr<holder_t> make_holder(int32_t kind, const wide_t& name, bool fast_turn, int32_t is_model,
                                      int32_t is_sprite, implement_t* owner) {
    if (kind == 'M')
        return std::make_unique<model_t>(name, fast_turn, is_model, owner);
    return std::make_unique<sprite_t>(name, kind == 'S', is_sprite);
}

} // namespace quillon::puppet
