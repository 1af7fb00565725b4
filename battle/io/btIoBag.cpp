// The battle's game-state view over the bag: which entries can be used now and their use as the player's
// action, run at once or queued as the player's command.
#include "battle/io/btIo.h"

#include "battle/control/btCallbacks.h"
#include "battle/control/btMain.h"
#include "battle/logic/engine_helpers.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/skill_usability.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/ItemRolls.h"
#include "data/ItemText.h"
#include "data/MasterTables.h"
#include "qlib/btConfig.h"
#include "scene/input_info.h"

#include <cstring>
#include <map>

namespace quillon::battle {

namespace {

data::item_list_t& io_bag_bag() {
    return data::item_section(data::item_list_id_t::items).get();
}

const data::item_t* io_bag_bag_entry(int32_t index) {
    const data::item_list_t& list = io_bag_bag();
    return index >= 0 && size_t(index) < list.size() ? &list.items[size_t(index)] : nullptr;
}

// The item's name as the battle log shows items.
std::u16string log_name(const data::item_t& item) {
    return data::item_description(item, 0, 5, 10, 3, 8, false, true, false);
}

void io_bag_identify_id(int32_t id) {
    logic::mark_item_known(id);
    data::remember_identified(id);
}

// The chance that an identifying use makes the whole bag known.
constexpr uint32_t whole_bag_chance = 76;
// The use record's class word that the identifying form of a use carries.
constexpr int32_t identifying_class = 0x23000009;
constexpr size_t skill_row_size = 88;

} // namespace

const uint8_t* io_t::item_skill_row(const data::item_t& item) {
    if (item.info) {
        const int32_t kind = info::unitinf_t(item.info).type();
        if (kind < 6 || kind > 10)
            return nullptr;
    }
    const std::optional<info::skillinf_t> row = info::skill_row(item.id);
    if (!row || !system->player())
        return nullptr;
    return row->data();
}

int32_t io_t::is_consumable(int32_t index) {
    const data::item_t* entry = io_bag_bag_entry(index);
    if (!entry || !item_skill_row(*entry))
        return 0;
    // The first entry of that id is the one a use takes.
    for (const data::item_t& first : io_bag_bag().items)
        if (first.id == entry->id)
            return logic::can_afford_skill(*system->player(), item_skill_row(first)) ? 1 : -1;
    return 0;
}

bool io_t::is_consumable_at(int32_t index) {
    return is_consumable(index) > 0;
}

bool io_t::skill_usable(const camp::item_t& item) {
    const uint8_t* row = item_skill_row(item);
    return row && logic::can_afford_skill(*system->player(), row);
}

void io_t::run_item_request(const data::item_t& used, logic::exec_request_t& request,
                            const inputter::state_t& input, const data::item_t* item_a,
                            const data::item_t* item_b) {
    if (used.info && !used.is_unique()) {
        switch (info::unitinf_t(used.info).use_kind()) {
        case 1:
            if (item_b) {
                // By item id, equal ids in the order they came.
                std::multimap<int32_t, std::u16string> known;
                if (item_b->id != 0)
                    io_bag_identify_id(item_b->id);
                data::item_t shown = *item_b;
                if (shown.id != 0)
                    shown.set_identified(true);
                known.emplace(shown.id, log_name(shown));
                Xorshift::xorshift_t<32>& chance = logic::effect_stream(logic::chance_seed);
                const btConfig::entry_t* rate = btConfig::at(whole_bag_chance);
                if (Xorshift::bernoulli32(chance, rate ? rate->as_double(0.0) : 0.0)) {
                    data::item_list_t& list = data::item_section(data::item_list_id_t::items).edit();
                    for (data::item_t& entry : list.items)
                        if (entry.id == 0 || !entry.is_identified()) {
                            if (entry.id != 0)
                                io_bag_identify_id(entry.id);
                            known.emplace(entry.id, log_name(entry));
                        }
                    const uint8_t*& row = request.item_record ? request.item_record : request.record;
                    if (row) {
                        std::vector<uint8_t> copy(row, row + skill_row_size);
                        std::memcpy(copy.data() + 8, &identifying_class, sizeof identifying_class);
                        request.row_copies.push_back(std::move(copy));
                        row = request.row_copies.back().data();
                    }
                }
                request.presentation_hooks.push_back(log_each_name(std::move(known)));
            }
            break;
        case 3:
            if (item_a && item_b)
                request.presentation_hooks.push_back(log_two_names(log_name(*item_a), log_name(*item_b)));
            break;
        case 6:
            // The moved item stays with the request while it runs; it shows nothing of its own.
            if (item_b)
                request.presentation_hooks.push_back(
                    [kept = std::make_shared<data::item_t>(*item_b)](act::order_list_t&) { (void)kept; });
            break;
        default:
            break;
        }
    }
    controller->run_request(input, request);
}

int32_t io_t::consume_item_at(int32_t index, int32_t input, const camp::item_t* item_a,
                              const camp::item_t* item_b) {
    (void)input;
    const data::item_t* entry = io_bag_bag_entry(index);
    const std::optional<info::skillinf_t> row = entry ? info::skill_row(entry->id) : std::nullopt;
    if (!row || !system->player() || !controller)
        return not_started;
    logic::exec_request_t request = logic::exec_request_t::for_listed_item(index, row->data(), 0);
    // The screens that use an item hand no input of the controller's: the use closes a fresh one.
    inputter::state_t fresh;
    const data::item_t used = *entry;
    run_item_request(used, request, fresh, item_a, item_b);
    return queued;
}

int32_t io_t::use_item_skill(int32_t index, int32_t target, const camp::action_context_t& context) {
    const data::item_t* entry = io_bag_bag_entry(index);
    const std::optional<info::skillinf_t> row = entry ? info::skill_row(entry->id) : std::nullopt;
    const std::shared_ptr<unit::player_unit_t> player = system->player();
    if (!row || !player || !controller)
        return not_started;
    logic::exec_request_t request = logic::exec_request_t::for_listed_item(index, row->data(), target);
    inputter::state_t fresh;
    controller->run_act_step(*player, uint8_t(player->pc_flag_kept()), context.input ? *context.input : fresh,
                             request);
    return queued;
}

} // namespace quillon::battle
