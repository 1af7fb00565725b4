// The battle actors' look by race: the "btActor" row lookup, the puppet a row makes (with its model file
// name and its faces), the motion table that names the actors' motions and faces, and the face fallbacks.
#pragma once

#include "battle/interface/puppet/face_t.h"
#include "data/PresentationRows.h"
#include "qlib/basic_string.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace quillon {
namespace core {
class core_t;
}
namespace puppet {
class puppet_t;
}
} // namespace quillon

namespace quillon::Interface {

// Behaviour bits of a row's `flags`.
enum : uint8_t {
    actor_aura1 = 0x01,
    actor_timed_run = 0x02,
    actor_bob = 0x04,
    actor_fixed_facing = 0x08,
    actor_marker3 = 0x10,
    actor_aura3 = 0x20,
    actor_aura4 = 0x40,
    actor_no_field_time = 0x80,
};
// `flags2` bit 0: a model figure gets faces.
constexpr uint8_t actor_faces = 0x01;

// The row of a race, or none.
std::optional<actorinf_t> actor_row(int32_t race);

// A motion id's motion name, face (-1: no change) and face flag.
struct motion_entry_t {
    basic_string_t<char> name;
    int32_t face = -1;
    bool face_flag = false;
};
const motion_entry_t& motion_table_entry(int32_t id);

// The one table of alternative faces every face controller of the actors gets: {2: [0], 4: [3]}.
std::shared_ptr<const puppet::face_fallback_map_t> face_fallbacks();

// The model file name of a model figure: "ENEMY\<name>" (or "OBJ\<name>" for a negative folder sign),
// a name beginning with ".." canonicalised, upper-cased.
basic_string_t<char16_t> actor_model_path(const actorinf_t& row);

// The puppet of a row on a scene core (empty when none was made), and the fade factor holding `alpha` when
// it is not 1.0.
std::pair<std::shared_ptr<puppet::puppet_t>, std::shared_ptr<double>>
make_actor_puppet(core::core_t* core, const actorinf_t& row, bool in_field, float unit_scale, float alpha,
                  bool puppet_option, bool register_puppet);

} // namespace quillon::Interface
