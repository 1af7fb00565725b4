#include "scene/suicider.h"

#include "qlib/log.h"

namespace quillon::suicider {

std::shared_ptr<node_t> node_t::detach() {
    owner_list_t* list = owner;
    if (!list)
        return nullptr;
    owner = nullptr;
    for (auto it = list->end(); it != list->begin();) {
        --it;
        if (it->get() == this) {
            std::shared_ptr<node_t> taken = std::move(*it);
            list->erase(it);
            return taken;
        }
    }
    quillon::log_print("suicider::node_t::detach: the node is missing from its owner list.");
    return nullptr;
}

bool node_t::suicide() {
    if (!owner)
        return false;
    std::shared_ptr<node_t> taken = detach();
    if (taken) {
        if (auto* hook = dynamic_cast<has_on_suicide*>(this))
            hook->on_suicide(false);
    }
    taken.reset(); // may destroy this node
    return true;
}

owner_list_t::~owner_list_t() {
    release_all();
}

void owner_list_t::adopt_node(std::shared_ptr<node_t> node) {
    if (!node || node->owner == this)
        return;
    if (node->owner)
        node->detach();
    node->owner = this;
    push_back(std::move(node));
}

void owner_list_t::release_all() {
    while (!empty()) {
        std::shared_ptr<node_t> node = std::move(back());
        pop_back();
        if (!node)
            continue;
        node->owner = nullptr;
        if (auto* hook = dynamic_cast<has_on_suicide*>(node.get()))
            hook->on_suicide(true);
        node.reset();
    }
}

} // namespace quillon::suicider
