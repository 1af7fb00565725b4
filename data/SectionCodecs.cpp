#include "data/SectionCodecs.h"

#include "data/GameState.h"

namespace quillon::data {

void attach_section_codecs(game_sections_t&) {}
void attach_valet_state_codec(section_t<valet_state_value_t>&) {}
void attach_identified_codec(section_t<identified_map_t>&) {}
void attach_status_codec(section_t<status_t>&) {}
void attach_dungeon_codec(section_t<dungeon_t>&) {}

} // namespace quillon::data
