// The registry of battle objects (the party): weak pointers ordered by registry key, with the depth of the
// walks under way over it (unit/registry.h has the walks).
#pragma once

#include "battle/state/unit_key_t.h"

#include <cstdint>
#include <map>
#include <memory>

namespace quillon::battle::unit {

class object_t;

struct object_registry_t {
    std::map<unit_key_t, std::weak_ptr<object_t>> entries;
    int32_t depth = 0;
};

} // namespace quillon::battle::unit
