// Self-removing nodes that a scene core keeps: pushed into its advance list and adopted by its owner list,
// from which they remove themselves when their work is done.
#pragma once

#include "scene/core.h"

#include <memory>

namespace quillon::Interface {

// Registers a node that is both an advancer and a suicider with the core (nothing without a core).
template <class T> void keep_in_core(core::core_t* core, const std::shared_ptr<T>& node) {
    if (!core || !core->advancers || !core->owned)
        return;
    core->advancers->weak_list_push_pruned(std::shared_ptr<advancer::node_t>(node));
    core->owned->adopt(std::shared_ptr<suicider::node_t>(node));
}

} // namespace quillon::Interface
