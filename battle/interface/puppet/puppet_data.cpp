#include "battle/interface/puppet/puppet_data.h"

#include "battle/interface/puppet/event_t.h"

namespace quillon::puppet {

anime_inf_t::anime_inf_t() = default;
anime_inf_t::~anime_inf_t() = default;

} // namespace quillon::puppet
