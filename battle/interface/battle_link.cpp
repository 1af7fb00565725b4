#include "battle/interface/battle_link.h"

namespace quillon::Interface {

namespace {

std::shared_ptr<battle_link_t>& installed() {
    static std::shared_ptr<battle_link_t> link;
    return link;
}

} // namespace

battle_link_t& battle_link() {
    static battle_link_t defaults;
    const std::shared_ptr<battle_link_t>& link = installed();
    return link ? *link : defaults;
}

void set_battle_link(std::shared_ptr<battle_link_t> link) {
    installed() = std::move(link);
}

} // namespace quillon::Interface
