// The battle's game-state view over the bag: which entries can be used now and their use as the player's
// action, run at once or queued as the player's command.
#include "battle/btIo.h"

#include "battle/btMain.h"
#include "battle/btSystem.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/skill_usability.h"
#include "battle/unit/player_unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "scene/input_info.h"

namespace quillon::battle {

namespace {

data::item_list_t& bag() {
    return data::item_section(data::item_list_id_t::items).get();
}

const data::item_t* bag_entry(int32_t index) {
    const data::item_list_t& list = bag();
    return index >= 0 && size_t(index) < list.size() ? &list.items[size_t(index)] : nullptr;
}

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
    const data::item_t* entry = bag_entry(index);
    if (!entry || !item_skill_row(*entry))
        return 0;
    // The first entry of that id is the one a use takes.
    for (const data::item_t& first : bag().items)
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

int32_t io_t::consume_item_at(int32_t index, int32_t a, int32_t b, int32_t c) {
    (void)a, (void)b, (void)c;
    const data::item_t* entry = bag_entry(index);
    const std::optional<info::skillinf_t> row = entry ? info::skill_row(entry->id) : std::nullopt;
    if (!row || !system->player() || !controller)
        return not_started;
    logic::exec_request_t request = logic::exec_request_t::for_listed_item(index, row->data(), 0);
    // The screens that use an item hand no input of the controller's: the use closes a fresh one.
    inputter::state_t input;
    controller->run_request(input, request);
    return queued;
}

int32_t io_t::use_item_skill(int32_t index, int32_t target, const camp::action_context_t& context) {
    const data::item_t* entry = bag_entry(index);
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
