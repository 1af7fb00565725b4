#include "data/GameState.h"
#include "data/KeyedStreams.h"
#include "data/ScriptCallbacks.h"
#include "data/Valets.h"

#include "app/SoundCache.h"
#include "data/DropTables.h"
#include "data/MasterTables.h"
#include "data/ParamSets.h"
#include "data/Passives.h"
#include "data/SectionCodecs.h"
#include "qlib/btConfig.h"
#include "qlib/qdlDiagnostics.h"
#include "qlib/HookRegistry.h"

#include <array>

namespace quillon::data {

namespace {

constexpr const char* game_state_source = "data/GameState";

uint32_t revision_counter = 0;
std::vector<uint8_t> battle_state_bytes;
item_selection_t selection;

storage_settings_t storage_cache;
bool storage_stale = true;
storage_settings_fetcher_t storage_fetcher = &fetch_storage_settings_from_scripts;
QUILLON_HOOK("data", "set_storage_settings_fetcher_for_testing",
             storage_fetcher != &fetch_storage_settings_from_scripts,
             storage_fetcher = &fetch_storage_settings_from_scripts);

std::array<std::function<void()>, size_t(reset_hook_t::count)> reset_hooks;
QUILLON_HOOK("data", "set_reset_hook(release_camp_process)",
             reset_hooks[size_t(reset_hook_t::release_camp_process)],
             reset_hooks[size_t(reset_hook_t::release_camp_process)] = nullptr);
QUILLON_HOOK("data", "set_reset_hook(release_battle_process)",
             reset_hooks[size_t(reset_hook_t::release_battle_process)],
             reset_hooks[size_t(reset_hook_t::release_battle_process)] = nullptr);
QUILLON_HOOK("data", "set_reset_hook(reset_manual_draw_timing)",
             reset_hooks[size_t(reset_hook_t::reset_manual_draw_timing)],
             reset_hooks[size_t(reset_hook_t::reset_manual_draw_timing)] = nullptr);
QUILLON_HOOK("data", "set_reset_hook(clear_manual_draw_entries)",
             reset_hooks[size_t(reset_hook_t::clear_manual_draw_entries)],
             reset_hooks[size_t(reset_hook_t::clear_manual_draw_entries)] = nullptr);
QUILLON_HOOK("data", "set_reset_hook(clear_field_pair_cache)",
             reset_hooks[size_t(reset_hook_t::clear_field_pair_cache)],
             reset_hooks[size_t(reset_hook_t::clear_field_pair_cache)] = nullptr);
QUILLON_HOOK("data", "set_reset_hook(clear_battle_count_cache)",
             reset_hooks[size_t(reset_hook_t::clear_battle_count_cache)],
             reset_hooks[size_t(reset_hook_t::clear_battle_count_cache)] = nullptr);
QUILLON_HOOK("data", "set_reset_hook(reset_battle_texts)",
             reset_hooks[size_t(reset_hook_t::reset_battle_texts)],
             reset_hooks[size_t(reset_hook_t::reset_battle_texts)] = nullptr);
QUILLON_HOOK("data", "set_reset_hook(clear_grid_cache_value)",
             reset_hooks[size_t(reset_hook_t::clear_grid_cache_value)],
             reset_hooks[size_t(reset_hook_t::clear_grid_cache_value)] = nullptr);
QUILLON_HOOK("data", "set_reset_hook(free_range_table)", reset_hooks[size_t(reset_hook_t::free_range_table)],
             reset_hooks[size_t(reset_hook_t::free_range_table)] = nullptr);
QUILLON_HOOK("data", "set_reset_hook(free_motion_table)",
             reset_hooks[size_t(reset_hook_t::free_motion_table)],
             reset_hooks[size_t(reset_hook_t::free_motion_table)] = nullptr);

void run_hook(reset_hook_t hook) {
    const auto& run = reset_hooks[size_t(hook)];
    if (run)
        run();
}

void reset_items(item_list_t& list) {
    list.items.clear();
    list.limit = uint32_t(btConfig::get_int_or(0, 15));
}
void reset_strage(item_list_t& list) {
    list.items.clear();
    list.limit = uint32_t(storage_settings().base);
}
void reset_delivery(item_list_t& list) {
    list.items.clear();
    list.limit = 0xFFFFFFFFu;
}
void reseed_streams(std::array<streak_rng_t, 2>& streams) {
    for (streak_rng_t& s : streams)
        s.reseed();
}

// A variable index the store accepts; a larger one (also a negative one taken unsigned) is logged.
bool index_accepted(const char* section, int32_t index) {
    if (uint32_t(index) < variable_index_bound)
        return true;
    std::string text = std::string("variable index out of range; nothing stored. ") + section + " " +
                       std::to_string(uint32_t(index));
    report_warning(game_state_source, __LINE__, std::u16string(text.begin(), text.end()));
    return false;
}

// Stores `value` at `index` of a vector whose trailing `zero` values are not kept.
template <class T> bool store_trimmed(std::vector<T>& v, uint32_t index, T value, const T& zero) {
    if (index < v.size()) {
        if (v[index] == value)
            return false;
        if (value == zero && index + 1 == v.size()) {
            v.pop_back();
            while (!v.empty() && v.back() == zero)
                v.pop_back();
        } else {
            v[index] = std::move(value);
        }
        return true;
    }
    if (value == zero)
        return false;
    if (index >= v.capacity())
        v.reserve(size_t(index) + 10);
    v.resize(index);
    v.push_back(std::move(value));
    return true;
}

} // namespace

// ---- revision ----

uint32_t revision() {
    return revision_counter;
}

void set_revision_for_testing(uint32_t value) {
    revision_counter = value;
}

void touch() {
    revision_counter = revision_counter == 0xFFFFFFFFu ? 1 : revision_counter + 1;
    drop_passive_caches();
    if (status_section_t* holder = status_if_present()) {
        status_t& s = holder->get();
        if (s.cache_a != 0 || s.cache_b != -1 || s.cache_c != 0) {
            holder->bytes_valid = 0;
            s.cache_a = 0;
            s.cache_b = -1;
            s.cache_c = 0;
        }
    }
}

// ---- holders ----

item_section_t::item_section_t(const char* key, reset_fn reset) : section_t<item_list_t>(key, reset) {
    value.attach_changed_flag(&bytes_valid);
}

game_sections_t::game_sections_t()
    : rdrp("rdrp", &reseed_streams), items("items", &reset_items), strage("strage", &reset_strage),
      delivery("delivery", &reset_delivery) {
    attach_section_codecs(*this);
}

game_sections_t& sections() {
    static game_sections_t holders;
    return holders;
}

std::vector<int32_t>& ivalues() {
    return sections().ivalue.get();
}
std::vector<double>& fvalues() {
    return sections().fvalue.get();
}
std::vector<basic_string_t<char16_t>>& svalues() {
    return sections().svalue.get();
}
level_t& pc() {
    return sections().pc.get();
}
int_set_t& exist() {
    return sections().exist.get();
}
std::map<int32_t, valet_t>& dvalet() {
    return sections().dvalet.get();
}
std::map<int32_t, valet_t>& dvalet_for_change() {
    return sections().dvalet.edit();
}
int_set_t& notimport() {
    return sections().notimport.get();
}
std::map<int32_t, valet_build_t>& build() {
    return sections().build.get();
}
shortcuts_t& shortcut() {
    return sections().shortcut.get();
}
std::array<streak_rng_t, 2>& rdrp() {
    return sections().rdrp.get();
}
last_result_t& last_result() {
    return sections().result.get();
}
std::vector<uint8_t>& battle_bytes() {
    return battle_state_bytes;
}

// ---- game variables ----

int32_t ivalue_at(uint32_t index) {
    const std::vector<int32_t>& v = ivalues();
    return index < v.size() ? v[index] : 0;
}

void set_ivalue(int32_t index, int32_t value) {
    if (!index_accepted("ivalue", index))
        return;
    uint32_t at = uint32_t(index);
    if (ivalue_at(at) == value)
        return;
    sections().ivalue.bytes_valid = 0;
    store_trimmed(ivalues(), at, value, 0);
    if (at == 0 || at == 15 || at == 16)
        touch();
}

int32_t player_unit_or_zero() {
    const std::vector<int32_t>& v = ivalues();
    return v.empty() ? 0 : v[0];
}

double fvalue_at(uint32_t index) {
    const std::vector<double>& v = fvalues();
    return index < v.size() ? v[index] : 0.0;
}

void set_fvalue(int32_t index, double value) {
    if (!index_accepted("fvalue", index))
        return;
    if (store_trimmed(fvalues(), uint32_t(index), value, 0.0))
        sections().fvalue.bytes_valid = 0;
}

const basic_string_t<char16_t>& svalue_at(uint32_t index) {
    static const basic_string_t<char16_t> empty;
    const auto& v = svalues();
    return index < v.size() ? v[index] : empty;
}

void set_svalue(int32_t index, basic_string_t<char16_t> value) {
    if (!index_accepted("svalue", index))
        return;
    store_trimmed(svalues(), uint32_t(index), std::move(value), basic_string_t<char16_t>());
}

void reset_last_result() {
    game_sections_t& s = sections();
    s.result.value = last_result_t{};
    s.result.decoded = 1;
    s.result.bytes_valid = 0;
    touch();
}

void set_shortcut_slot(int slot, std::pair<int32_t, int32_t> pair) {
    if (slot < 0 || slot >= 10)
        return;
    sections().shortcut.edit()[size_t(slot)] = pair;
}

// ---- item selection ----

item_section_t& item_section(item_list_id_t list) {
    game_sections_t& s = sections();
    switch (list) {
    case item_list_id_t::strage:
        return s.strage;
    case item_list_id_t::delivery:
        return s.delivery;
    case item_list_id_t::items:
    default:
        return s.items;
    }
}

void item_selection_t::select(item_list_id_t which, int32_t at) {
    copy.reset();
    if (at >= 0 && size_t(at) < item_section(which).get().size()) {
        list = which;
        index = at;
    } else {
        list.reset();
    }
}

item_t* item_selection_t::selected() {
    if (copy)
        return copy.get();
    if (!list)
        return nullptr;
    item_list_t& items = item_section(*list).get();
    if (index < 0 || size_t(index) >= items.size())
        return nullptr;
    return &items.items[size_t(index)];
}

int32_t item_selection_t::group() const {
    if (copy)
        return -1;
    if (!list)
        return 0;
    return *list == item_list_id_t::items ? 1 : *list == item_list_id_t::strage ? 2 : 3;
}

void item_selection_t::clear() {
    list.reset();
    index = 0;
    copy.reset();
}

item_selection_t& item_selection() {
    return selection;
}

item_selection_t& select_item(item_list_id_t list, int32_t index) {
    selection.select(list, index);
    return selection;
}

item_t* selected_item() {
    return selection.selected();
}

// ---- storage settings ----

void set_storage_settings_fetcher_for_testing(storage_settings_fetcher_t fetcher) {
    storage_fetcher = fetcher ? fetcher : &fetch_storage_settings_from_scripts;
}

const storage_settings_t& storage_settings() {
    if (storage_stale && storage_fetcher) {
        storage_settings_fetch_t fetched = storage_fetcher();
        if (fetched.script_exists) {
            storage_stale = false;
            if (fetched.result) {
                storage_cache.base = (*fetched.result)[0];
                storage_cache.maximum = (*fetched.result)[1];
                storage_cache.per_expansion = (*fetched.result)[2];
                storage_cache.valid = true;
            }
        }
    }
    return storage_cache;
}

void mark_storage_settings_stale() {
    storage_stale = true;
}

void clear_storage_settings() {
    storage_cache = storage_settings_t{};
    storage_stale = true;
}

bool storage_settings_stale() {
    return storage_stale;
}

// ---- resets ----

void run_reset_hook(reset_hook_t hook) {
    run_hook(hook);
}

void set_reset_hook(reset_hook_t hook, std::function<void()> run) {
    reset_hooks[size_t(hook)] = std::move(run);
}

void init_game_state() {
    game_sections_t& s = sections();
    s.ivalue.set_empty();
    s.fvalue.set_empty();
    s.svalue.set_empty();
    run_hook(reset_hook_t::clear_field_pair_cache);
    s.items.set_empty();
    s.strage.set_empty();
    s.delivery.set_empty();
    s.notimport.set_empty();
    s.build.set_empty();
    selection.clear();
    s.shortcut.set_empty();
    s.bexp.set_empty();
    s.kill.set_empty();
    s.dvalet.set_empty();
    s.avalet.set_empty();
    s.cvalet.set_empty();
    s.vyriki.set_empty();
    s.ryriki.set_empty();
    s.exist.set_empty();
    s.pc.set_empty();
    drop_passive_caches();
    s.rdrp.set_empty();
    set_ivalue(13, 1);
    set_ivalue(5, 2);
    set_ivalue(14, btConfig::get_int_or(2, 1));
}

void reset_game_state() {
    run_hook(reset_hook_t::release_camp_process);
    run_hook(reset_hook_t::release_battle_process);
    run_hook(reset_hook_t::reset_manual_draw_timing);
    battle_state_bytes.clear();
    run_hook(reset_hook_t::clear_manual_draw_entries);
    sections().result.set_empty();
    touch();
    install_dungeon(nullptr);
    install_dung2(nullptr);
    install_status(nullptr);
    set_ivalue(32, 0);
    init_game_state();
    for (const char16_t* name :
         {u"btUnit", u"btGrow", u"btLevel", u"btSkill", u"btMaster", u"btShop", u"btExchange",
          u"btFloorVelmorra", u"btPassive", u"btCondition", u"btDifficulty"})
        info::invalidate_master_table(name);
    info::reset_current_difficulty();
    for (const char16_t* name :
         {u"btMaze", u"btCapture", u"btDeviltry", u"btRemover", u"btDropped", u"btDroppedkaeraz1",
          u"btDroppedkaeraz2", u"btDroppedkodoku1", u"btDroppedveryeasy", u"btDroppedeasy",
          u"btDroppednormal", u"btDroppedhard", u"btDroppednightmare"})
        info::invalidate_master_table(name);
    run_hook(reset_hook_t::clear_battle_count_cache);
    info::invalidate_master_table(u"btExpansion");
    drop_btparam_store();
    mark_storage_settings_stale();
    info::reset_dungeon_style();
    // Empties the sound cache under its lock and unloads "btVoice".
    sound::reset_cache();
    run_hook(reset_hook_t::reset_battle_texts);
    for (const char16_t* name : {u"btImage", u"btChCode", u"btRoom"})
        info::invalidate_master_table(name);
    run_hook(reset_hook_t::clear_grid_cache_value);
    for (const char16_t* name : {u"btField", u"btSingly", u"btEffect", u"btActor"})
        info::invalidate_master_table(name);
    run_hook(reset_hook_t::free_range_table);
    keyed_streams().clear();
    run_hook(reset_hook_t::free_motion_table);
    btConfig::reset();
    clear_buildup_cost_table();
}

} // namespace quillon::data
