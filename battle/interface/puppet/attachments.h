// What hangs on a puppet besides its accessories: the blob shadow and the set of its trails.
#pragma once

#include "battle/interface/puppet/implement_t.h"

namespace quillon::puppet {

// The dark round blob under a puppet (none is made yet).
class implement_t::shadow_t {
  public:
    virtual ~shadow_t() = default;
};

// The trails a puppet's motions started (none are started yet).
class implement_t::locus_set_t {};

} // namespace quillon::puppet
