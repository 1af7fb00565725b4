// The encoders and decoders of the save sections, attached to their holders when the holders are made.
#pragma once

#include "data/SectionHolder.h"
#include "data/StatusRecords.h"

namespace quillon::data {

struct game_sections_t;

void attach_section_codecs(game_sections_t& sections);
void attach_valet_state_codec(section_t<valet_state_value_t>& holder);
void attach_identified_codec(section_t<identified_map_t>& holder);
void attach_status_codec(section_t<status_t>& holder);
void attach_dungeon_codec(section_t<dungeon_t>& holder);

} // namespace quillon::data
