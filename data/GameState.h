// The game state store: one holder per save section, the revision counter that tells derived caches that game
// data changed, the game variables, the item selection, and the new-game and full resets.
#pragma once

#include "data/GameRecords.h"
#include "data/Items.h"
#include "data/SectionHolder.h"
#include "data/StatusRecords.h"
#include "qlib/basic_string.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quillon::data {

// ---- revision ----

// The revision counter: changes of held items, equipment, ivalue 0/15/16, the result and the resets bump it.
uint32_t revision();
// Bumps the revision (never to 0) and drops the derived caches.
void touch();
// Sets the counter (tests of the wrap-around).
void set_revision_for_testing(uint32_t value);

// ---- holders ----

using int_set_t = std::set<int32_t>;
using int_map_t = std::map<int32_t, int32_t>;
using section_map_t = section_t<int_map_t>;  // "cvalet", "vyriki", "ryriki", "bexp"
using section_map2_t = section_t<int_set_t>; // "avalet", "kill"

// An item-list section ("items", "strage", "delivery"): its list marks the section changed on every change.
class item_section_t : public section_t<item_list_t> {
  public:
    item_section_t(const char* key, reset_fn reset);
    // get(), and the section counts as changed even when nothing is.
    item_list_t& get_for_change() { return edit(); }
};

struct game_sections_t {
    game_sections_t();
    section_t<std::vector<int32_t>> ivalue{"ivalue"};
    section_t<std::vector<double>> fvalue{"fvalue"};
    section_t<std::vector<basic_string_t<char16_t>>> svalue{"svalue"};
    section_t<level_t> pc{"pc"};
    section_t<int_set_t> exist{"exist"};
    section_t<std::map<int32_t, valet_t>> dvalet{"dvalet"};
    section_map2_t avalet{"avalet"};
    section_map_t cvalet{"cvalet"};
    section_map_t vyriki{"vyriki"};
    section_map_t ryriki{"ryriki"};
    section_t<std::array<streak_rng_t, 2>> rdrp;
    item_section_t items;
    item_section_t strage;
    item_section_t delivery;
    section_t<int_set_t> notimport{"notimport"};
    section_t<std::map<int32_t, valet_build_t>> build{"build"};
    section_t<shortcuts_t> shortcut{"shortcut"};
    section_map2_t kill{"kill"};
    section_map_t bexp{"bexp"};
    section_t<last_result_t> result{"result"};
};
// The one set of holders.
game_sections_t& sections();

// Decoded values of the holders (decoding on first access). Changers clear the section's bytes_valid.
std::vector<int32_t>& ivalues();
std::vector<double>& fvalues();
std::vector<basic_string_t<char16_t>>& svalues();
level_t& pc();
int_set_t& exist();
std::map<int32_t, valet_t>& dvalet();
std::map<int32_t, valet_t>& dvalet_for_change();
int_set_t& notimport();
std::map<int32_t, valet_build_t>& build();
shortcuts_t& shortcut();
std::array<streak_rng_t, 2>& rdrp();
last_result_t& last_result();

// The battle state bytes kept verbatim for the battle system.
std::vector<uint8_t>& battle_bytes();

// ---- game variables ----

// Variable indices at or above this are refused (logged once per call, nothing stored).
constexpr uint32_t variable_index_bound = 1048576;

int32_t ivalue_at(uint32_t index);
// Stores a variable: trailing zeros are not kept; indices 0, 15 and 16 touch the revision.
void set_ivalue(int32_t index, int32_t value);
// The unit id of ivalue 0, or 0.
int32_t player_unit_or_zero();
double fvalue_at(uint32_t index);
// Stores a real variable (trailing zeros are not kept); the caller marks the section changed.
void set_fvalue(int32_t index, double value);
// The string at an index, or one shared empty string.
const basic_string_t<char16_t>& svalue_at(uint32_t index);
// Moves a string in (trailing empty strings are not kept); the caller marks the section changed.
void set_svalue(int32_t index, basic_string_t<char16_t> value);

// Sets the result back to none, marks it changed and touches the revision.
void reset_last_result();
void set_shortcut_slot(int slot, std::pair<int32_t, int32_t> pair);

// ---- item selection ----

enum class item_list_id_t { items, strage, delivery };
item_section_t& item_section(item_list_id_t list);

struct item_selection_t {
    std::optional<item_list_id_t> list;
    int32_t index = 0;
    std::unique_ptr<item_t> copy;

    // Selects an entry of a list; an index outside it selects nothing.
    void select(item_list_id_t list, int32_t index);
    // The owned copy, else the selected entry, else null (also for an index outside the list).
    item_t* selected();
    // -1 an owned copy, 1 "items", 2 "strage", 3 "delivery", 0 nothing selected.
    int32_t group() const;
    void clear();
};
item_selection_t& item_selection();
item_selection_t& select_item(item_list_id_t list, int32_t index);
item_t* selected_item();

// ---- storage settings ----

struct storage_settings_t {
    int32_t per_expansion = 1;
    int32_t maximum = 1;
    int32_t base = 0;
    bool valid = false;
};
// Asks the scripts for {base, maximum, per expansion}; none when there is no script state or the call failed.
// The default asks the script host's Lua state ("DAT_GetStorageSettings"); null restores it.
struct storage_settings_fetch_t {
    bool script_exists = false;
    std::optional<std::array<int32_t, 3>> result;
};
using storage_settings_fetcher_t = storage_settings_fetch_t (*)();
void set_storage_settings_fetcher_for_testing(storage_settings_fetcher_t fetcher);
// The cached settings, fetched from the scripts first when stale.
const storage_settings_t& storage_settings();
void mark_storage_settings_stale();
// Back to the start-of-process value {1, 1, 0, false}, stale (tests).
void clear_storage_settings();
bool storage_settings_stale();

// ---- resets ----

// Caches of other subsystems that the full reset clears, in their order; an empty hook does nothing.
enum class reset_hook_t {
    release_camp_process,
    release_battle_process,
    reset_manual_draw_timing,
    clear_manual_draw_entries,
    clear_field_pair_cache,
    clear_battle_count_cache,
    reset_battle_texts,
    clear_grid_cache_value,
    free_range_table,
    // The act orders keep their parts in the motion table: freeing it frees them.
    free_motion_table,
    count
};
void set_reset_hook(reset_hook_t hook, std::function<void()> run);
// Runs one hook (an empty one does nothing).
void run_reset_hook(reset_hook_t hook);

// New-game values of every holder.
void init_game_state();
// The full reset before a new game or a load.
void reset_game_state();

} // namespace quillon::data
