#include "battle/control/btEventHooks.h"

#include "battle/control/btMain.h"
#include "battle/interface/hud/hud_commands.h"
#include "battle/state/btGlobals.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "data/StatusRecords.h"
#include "script/LuaScript.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace quillon::battle {

namespace {

// Takes the first entry out of the list with every entry equal to it (the rest keep their order); the
// number taken.
template <class List> size_t take_first(List& list, typename List::value_type& first) {
    first = list.front();
    const auto kept = std::stable_partition(list.begin(), list.end(),
                                            [&first](const auto& entry) { return !(entry == first); });
    const size_t taken = size_t(std::distance(kept, list.end()));
    list.erase(kept, list.end());
    return taken;
}

// The batch's frame: each request's first callback holds the token, the controller waits on it.
struct batch_t {
    system_t& battle;
    std::shared_ptr<int32_t> token = std::make_shared<int32_t>(0);
    driver::node_ptr last;

    explicit batch_t(system_t& battle) : battle(battle) {
        const Interface::interface_t& p = *battle.presentation;
        last = p.driver2()->push(p.wait_time(0.0));
    }
    void request(const char* name, std::function<void()> first, bool spaced) {
        const Interface::interface_t& p = *battle.presentation;
        if (spaced)
            last = last->push(p.wait_time(0.0));
        last = last->push(p.request_adv_command(name, std::move(first), nullptr));
    }
    void finish() {
        if (auto controller = std::dynamic_pointer_cast<main_t>(battle.player_controller.lock()))
            controller->awaited.push_back(token);
    }
};

// The log line a quarter second on, the pop-up at once beside it.
void log_and_pop(system_t& battle, const std::u16string& text, const driver::node_ptr& pop) {
    const Interface::interface_t& p = *battle.presentation;
    driver::node_ptr wait = p.driver2()->push(p.wait_time(0.25));
    wait->push(Interface::make_log_callback(p, logic::action_serial(),
                                            basic_string_t<char16_t>(text.c_str(), int32_t(text.size()))));
    p.driver2()->push(pop);
}

} // namespace

void show_youkon_event(system_t& battle, int32_t cell, uint32_t count) {
    btText::message_t text = btText::expand(count == 1 ? 207 : 208);
    if (count != 1)
        text.put_num(int32_t(count));
    log_and_pop(battle, text.text,
                Interface::make_pop_image_callback2(*battle.presentation, event_cell(cell)));
    Script::SetWord("BtlArg1", int32_t(count));
}

void show_kotodama_event(system_t& battle, int32_t id, int32_t cell) {
    btText::message_t text = btText::expand(206);
    btText::coloured_text_id_name(text, id);
    log_and_pop(battle, text.text,
                Interface::make_pop_image_callback(*battle.presentation, uint32_t(id), event_cell(cell)));
    Script::SetWord("BtlArg0", id & 0xFFFF);
    Script::SetWord("BtlArg1", (id >> 20) & 0xF);
}

void show_capture_event(system_t& battle, int32_t id, int32_t cell) {
    const Interface::interface_t& p = *battle.presentation;
    p.driver2()->push(p.pop_actor_image(id, event_cell(cell)));
    Script::SetWord("BtlArg0", id);
}

stratum::grid_point event_cell(int32_t index) {
    if (index < 0 || uint32_t(index) >= stratum::grid_cell_count || stratum::grid_width == 0)
        return stratum::unset_point;
    return {int32_t(uint32_t(index) % stratum::grid_width), int32_t(uint32_t(index) / stratum::grid_width)};
}

bool request_youkon_events(system_t& battle) {
    std::deque<int32_t>& queue = data::dung2().queue;
    if (queue.empty())
        return false;
    batch_t batch(battle);
    while (!queue.empty()) {
        int32_t cell = 0;
        const uint32_t count = uint32_t(take_first(queue, cell));
        ++logic::action_serial();
        system_t* b = &battle;
        batch.request(
            "youkon", [b, cell, count, token = batch.token] { show_youkon_event(*b, cell, count); }, false);
    }
    batch.finish();
    return true;
}

bool request_kotodama_events(system_t& battle) {
    std::vector<std::pair<int32_t, uint32_t>>& list = data::dung2().pairs;
    if (list.empty())
        return false;
    batch_t batch(battle);
    while (!list.empty()) {
        std::pair<int32_t, uint32_t> entry;
        take_first(list, entry);
        ++logic::action_serial();
        system_t* b = &battle;
        const int32_t id = entry.first;
        const int32_t cell = int32_t(entry.second);
        batch.request(
            "kotodama", [b, id, cell, token = batch.token] { show_kotodama_event(*b, id, cell); }, false);
    }
    batch.finish();
    return true;
}

bool request_capture_events(system_t& battle) {
    std::vector<std::pair<int32_t, int32_t>>& list = data::dung2().captures;
    if (list.empty())
        return false;
    batch_t batch(battle);
    while (!list.empty()) {
        std::pair<int32_t, int32_t> entry;
        take_first(list, entry);
        ++logic::action_serial();
        system_t* b = &battle;
        const int32_t id = entry.first, cell = entry.second;
        batch.request(
            "capture", [b, id, cell, token = batch.token] { show_capture_event(*b, id, cell); }, true);
    }
    batch.finish();
    return true;
}

} // namespace quillon::battle
