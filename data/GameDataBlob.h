// The game-data blob of a save image: one tagged object mapping each save section's key to its document.
// Saving reuses each section's cached bytes; loading copies bytes into the holders and decodes nothing but
// the dungeon style values and "dung2".
#pragma once

#include "qlib/qdlDeserialize.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillon::data {

// The running battle as the blob sees it; the battle system installs the real one.
class battle_state_source_t {
  public:
    virtual ~battle_state_source_t() = default;
    // Whether a "Battle" process holds a battle system now.
    virtual bool battle_running() { return false; }
    // Writes the battle's state into a fresh object writer; true when it did.
    virtual bool save_state(tagged_writer_t& writer) {
        (void)writer;
        return false;
    }
};
battle_state_source_t& battle_state_source();
// Installs a source (not owned); null restores the one without a battle.
void set_battle_state_source(battle_state_source_t* source);

// Appends the blob to `out` (an empty vector receives it). Always true.
bool write_game_data(std::vector<uint8_t>& out);
// Resets the game state, then loads every section the blob holds; false when the blob's root is not an
// object.
bool read_game_data(const uint8_t* bytes, size_t size);
// Whether the bytes read as a blob (a tagged object at the root); nothing is changed.
bool game_data_readable(const uint8_t* bytes, size_t size);

} // namespace quillon::data
