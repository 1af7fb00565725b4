#include "tests/support/battle/BattleSimulation.h"

#include "battle/act/order_t.h"
#include "battle/btEngineLink.h"
#include "battle/btFloor.h"
#include "battle/btGlobals.h"
#include "battle/btOpening.h"
#include "battle/btProcess.h"
#include "battle/btSystem.h"
#include "battle/logic/ai_t.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/npc_phase.h"
#include "data/Items.h"
#include "data/MasterRows.h"
#include "data/GameDataBlob.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/SectionCodecs.h"
#include "data/StatusRecords.h"
#include "platform/win32/time.h"
#include "qlib/Xorshift.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cxxabi.h>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

namespace battletest {

namespace {

namespace battle = quillon::battle;
namespace act = quillon::battle::act;

int64_t g_now_ns = 0;
int64_t recorded_clock() {
    return g_now_ns;
}

} // namespace

std::vector<recorded_input_t> parse_recorded_input(const std::string& text) {
    std::vector<recorded_input_t> out;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::istringstream words(line);
        recorded_input_t input;
        if (!(words >> input.time >> input.command) || !std::isfinite(input.time))
            throw std::invalid_argument("recorded input line " + std::to_string(number) +
                                        ": no time and command");
        size_t wanted = 0;
        if (input.command == "move" || input.command == "item")
            wanted = 1;
        else if (input.command == "skill")
            wanted = 2;
        else if (input.command != "wait" && input.command != "attack")
            throw std::invalid_argument("recorded input line " + std::to_string(number) +
                                        ": unknown command '" + input.command + "'");
        int64_t value = 0;
        while (words >> value)
            input.args.push_back(int32_t(value));
        // A skill may name what its use selects (the unit a call brings) after its direction.
        const bool selection = input.command == "skill" && input.args.size() == wanted + 1;
        if (!words.eof() || (input.args.size() != wanted && !selection))
            throw std::invalid_argument("recorded input line " + std::to_string(number) + ": " +
                                        std::to_string(wanted) + " number(s) expected after '" +
                                        input.command + "'");
        out.push_back(std::move(input));
    }
    return out;
}

std::string order_kind(const act::order_t& order) {
    const char* mangled = typeid(order).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                std::free);
    std::string text = status == 0 && name ? name.get() : mangled;
    for (const std::string prefix : {"quillon::battle::act::", "quillon::battle::"})
        if (text.rfind(prefix, 0) == 0)
            text.erase(0, prefix.size());
    return text;
}

void BattleSimulation::SetUp() {
    BattleBench::SetUp();
    g_now_ns = 0;
    platform::SetMonotonicClockSource(&recorded_clock);
    quillon::battle::logic::reset_npc_phase_hooks();
}

void BattleSimulation::TearDown() {
    platform::SetMonotonicClockSource(nullptr);
    player_unit.reset();
    describe_more = nullptr;
    if (process_battle_) {
        battle.reset();
        battle::release_battle_process();
        battle::set_field_set_loader(nullptr);
        quillon::data::set_dungeon_clock(nullptr);
        process_battle_ = false;
    }
    BattleBench::TearDown();
}

void BattleSimulation::ForEachSeed(std::initializer_list<seeded_run_t> runs,
                                   const std::function<void(const seed_t&, const std::string&)>& play) {
    for (const seeded_run_t& run : runs) {
        SCOPED_TRACE(run.golden);
        TearDown();
        SetUp();
        play(run.seed, run.golden);
    }
}

void BattleSimulation::TakeProcessBattle() {
    // An alias without ownership: the process holds the battle.
    battle = std::shared_ptr<battle::system_t>(std::shared_ptr<battle::system_t>(), battle::current_battle());
}

void BattleSimulation::Build(const battle_definition_t& definition) {
    // The battle's own seeds come from game variables 6 to 9.
    std::vector<int32_t> variables(40, 0);
    for (size_t k = 0; k < 4; ++k)
        variables[6 + k] = int32_t(definition.seed[k]);
    SetVariables(variables);
    if (definition.sized_floor) {
        process_battle_ = true;
        // The floor's dressing is not needed headless.
        battle::set_field_set_loader([](quillon::core::view_t&, CFieldMap*, std::vector<CModel*>&,
                                        const battle::floor_holder_t&, int32_t, const std::string&,
                                        bool) { return true; });
        battle.reset();
        if (!battle::create_battle(false, false))
            throw std::runtime_error("no battle was created");
        TakeProcessBattle();
        if (!Battle().load_sized_floor((*definition.sized_floor)[0], (*definition.sized_floor)[1], "CAVE", 2,
                                       false))
            throw std::runtime_error("the sized floor was not laid out");
    } else {
        UsePictureFloor(definition.floor);
    }
    quillon::Xorshift::global_state = {definition.seed[0], definition.seed[1], definition.seed[2],
                                       definition.seed[3]};
    for (const sim_unit_t& u : definition.units) {
        std::shared_ptr<battle::unit::unit_t> made;
        if (u.kind == 'p') {
            made = player_unit = AddPlayer(u.row, u.x, u.y);
            quillon::data::status().edit().hp = made->max_life();
        } else if (u.kind == 'v')
            made = AddValet(u.row, u.x, u.y);
        else
            made = AddEnemy(u.row, u.x, u.y);
        made->dir = u.facing;
        // As in the game, only the valets join the party's registry (the valet call and the restore register
        // them; neither the player set-up nor the enemies' arrival does).
        if (u.kind == 'v')
            Battle().register_object(made);
    }
}

std::string BattleSimulation::DescribeState() {
    battle::system_t& b = Battle();
    std::ostringstream out;
    out << "  counters";
    for (uint32_t e : b.turn.element)
        out << ' ' << e;
    out << " serial " << battle::logic::action_serial() << '\n';
    std::map<int32_t, int32_t> rank_of_row;
    for (const auto& [id, unit] : b.units) {
        if (!unit)
            continue;
        char life[32];
        std::snprintf(life, sizeof life, "%.6g", unit->life());
        out << "  unit ";
        if (names_by_row)
            out << std::hex << uint32_t(unit->row_id()) << std::dec << '#' << rank_of_row[unit->row_id()]++;
        else
            out << id;
        out << " row " << std::hex << uint32_t(unit->row_id()) << std::dec << " at " << unit->area.low.x
            << ',' << unit->area.low.y << " dir " << unit->dir << " life " << life;
        if (auto* npc = dynamic_cast<battle::unit::npc_unit_t*>(unit.get())) {
            out << " streams" << std::hex;
            for (const auto& stream : npc->get_ai()->streams)
                out << ' ' << stream.state();
            out << std::dec;
        }
        out << '\n';
    }
    if (describe_more)
        out << describe_more();
    return out.str();
}

std::string BattleSimulation::Replay(const std::vector<recorded_input_t>& inputs, int first_turn) {
    battle::system_t& b = Battle();
    std::ostringstream trace;
    trace << "start\n" << DescribeState();
    int turn = first_turn - 1;
    for (const recorded_input_t& input : inputs) {
        ++turn;
        g_now_ns = int64_t(std::llround(input.time * 1e9));
        trace << "turn " << turn << ' ' << input.command;
        for (int32_t a : input.args)
            trace << ' ' << a;
        trace << '\n';
        if (!player_unit || !b.units.count(player_unit->id)) {
            trace << "  no player\n";
            continue;
        }
        battle::unit::unit_t& player = *player_unit;
        act::order_list_t start = battle::logic::begin_player_turn(b);
        act::order_list_t orders;
        battle::engine_link_t& link = battle::engine_link();
        if (input.command == "move") {
            ++battle::logic::action_serial();
            link.walk(b, orders, player, input.args[0], 0);
        } else if (input.command == "wait") {
            ++battle::logic::action_serial();
            link.stand(b, orders, player, -1, 0, 0);
        } else if (input.command == "attack") {
            link.normal_attack(b, orders, player, 0, 0);
        } else if (input.command == "skill") {
            player.dir = input.args[1];
            std::optional<quillon::info::skillinf_t> row = quillon::info::skill_row(input.args[0]);
            battle::logic::exec_request_t request(row ? row->data() : nullptr, 0, {}, false);
            if (input.args.size() > 2)
                request.context_value = input.args[2];
            link.request(b, orders, player, 0, request);
        } else if (input.command == "item") {
            // The bag's entry at the index, used through its skill rows as the bag screen uses it.
            const std::vector<quillon::data::item_t>& bag =
                quillon::data::item_section(quillon::data::item_list_id_t::items).get().items;
            const size_t index = size_t(input.args[0]);
            std::optional<quillon::info::skillinf_t> row;
            if (index < bag.size())
                row = quillon::info::skill_row(bag[index].id);
            battle::logic::exec_request_t request =
                battle::logic::exec_request_t::for_listed_item(input.args[0], row ? row->data() : nullptr, 0);
            link.request(b, orders, player, 0, request);
        }
        trace << "  orders";
        for (const auto& order : start)
            trace << ' ' << order_kind(*order);
        for (const auto& order : orders)
            trace << ' ' << order_kind(*order);
        trace << '\n' << DescribeState();
    }
    return trace.str();
}

BattleSimulation::saved_game_t BattleSimulation::SaveGame() {
    saved_game_t saved;
    quillon::data::write_game_data(saved.blob);
    const auto& g = quillon::Xorshift::global_state;
    saved.global_state = {g.x, g.y, g.z, g.w};
    saved.stir_counter = Battle().stir_counter;
    saved.action_serial = battle::logic::action_serial();
    return saved;
}

bool BattleSimulation::ReloadGame(const saved_game_t& saved) {
    player_unit.reset();
    battle.reset();
    battle::release_battle_process();
    quillon::data::battle_bytes().clear();
    // The dungeon record's decode moves two of its seeds on by the load clock; a reload in the same
    // instant moves them by nothing.
    quillon::data::set_dungeon_clock([] { return 0.0; });
    if (!quillon::data::read_game_data(saved.blob.data(), saved.blob.size()) ||
        !battle::restore_battle_data() || !battle::current_battle())
        return false;
    TakeProcessBattle();
    quillon::Xorshift::global_state = {saved.global_state[0], saved.global_state[1], saved.global_state[2],
                                       saved.global_state[3]};
    Battle().stir_counter = saved.stir_counter;
    battle::logic::action_serial() = saved.action_serial;
    player_unit = Battle().player();
    return true;
}

} // namespace battletest
