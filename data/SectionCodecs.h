// The encoders and decoders of the save sections, attached to their holders when the holders are made.
#pragma once

#include "data/SectionHolder.h"
#include "data/StatusRecords.h"

#include <functional>

namespace quillon::data {

struct game_sections_t;

void attach_section_codecs(game_sections_t& sections);
void attach_valet_state_codec(section_t<valet_state_value_t>& holder);
void attach_identified_codec(section_t<identified_map_t>& holder);
void attach_status_codec(section_t<status_t>& holder);
void attach_dungeon_codec(section_t<dungeon_t>& holder);

// The clock whose tenths of a second nudge two dungeon seeds on every decode (null: SystemTimer::now).
void set_dungeon_clock_for_testing(std::function<double()> clock);

// The elements of "inf" (the dungeon style state) and of "dung2", written inline into the game-data blob.
void write_inf(tagged_writer_t& array);
// Reads "inf" and applies it with set_dungeon_style.
void read_inf(const tagged_value_t& array);
void write_dung2(tagged_writer_t& array, const dung2_t& record);
// Reads "dung2" into a record that holds its defaults.
void read_dung2(const tagged_value_t& array, dung2_t& record);

} // namespace quillon::data
