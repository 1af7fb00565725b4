#include "tests/support/battle/BattleSimulation.h"

#include "battle/act/order_t.h"
#include "battle/api/BattleServices.h"
#include "battle/control/btController.h"
#include "battle/control/btRuns.h"
#include "battle/logic/btFloor.h"
#include "battle/state/btGlobals.h"
#include "battle/io/btIo.h"
#include "battle/control/btMain.h"
#include "battle/system/btOpening.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/msgbox_t.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/actions/summon_calls.h"
#include "battle/unit/ai_t.h"
#include "battle/logic/exec_commands.h"
#include "battle/logic/exec_request_t.h"
#include "scene/driver.h"
#include "scene/has_adv.h"
#include "battle/logic/exec_engine.h"
#include "battle/logic/moved_tracker.h"
#include "battle/logic/npc_phase.h"
#include "battle/logic/player_commands.h"
#include "battle/logic/range_table.h"
#include "battle/logic/turn_effects.h"
#include "data/GameDataBlob.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/MasterRows.h"
#include "data/MasterTables.h"
#include "data/ScriptCallbacks.h"
#include "data/SectionCodecs.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "platform/win32/time.h"
#include "qlib/HookRegistry.h"
#include "qlib/btConfig.h"
#include "qlib/string_cast.h"
#include "qlib/SystemTimer.h"
#include "qlib/Xorshift.h"
#include "script/LuaScript.h"
#include "ui/widget/menu/menu.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

namespace battletest {

namespace {

namespace battle = quillon::battle;
namespace act = quillon::battle::act;

// The recorded clock: the replay's time on top of a base that carries it on from the replays before in this
// process, so that the program's clock, which never runs back, follows every replay. The base moves in whole
// steps of 715 ms (13 × 55 ms), which leave the units' seed stirring (by the millisecond clock's 55 ms ticks,
// modulo 13) as it would be from 0.
int64_t g_base_ns = 0;
int64_t g_now_ns = 0;
int64_t recorded_clock() {
    return g_base_ns + g_now_ns;
}
constexpr int64_t base_step_ns = 715'000'000;

constexpr int64_t frame_ns = 1'000'000'000 / 60;
// Enough frames for a turn with its presentation, its floor objects and the others' answers.
constexpr int max_frames_per_turn = 3000;

// What the controller path saw of the runs of one input: the kinds of the orders each run played (a trap's
// skill labelled with its answer), and the engine's entries called for the player.
struct run_tap_t {
    std::vector<std::string> kinds;
    std::vector<std::string> engine_calls;
};
run_tap_t g_tap;

void NoteOrders(const act::order_list_t& orders, std::vector<std::string>& kinds) {
    for (const auto& order : orders)
        if (order)
            kinds.push_back(order_kind(*order));
}

// The state of a frame in which the battle is on top and input flows.
quillon::inputter::state_t frame_state(battle::system_t& b) {
    quillon::inputter::state_t s;
    s.dt = s.running_dt = double(frame_ns) * 1e-9;
    s.window_active = s.on_top = s.running = s.accepts_input = s.fresh_input = true;
    s.inputters = b.inputters.get();
    return s;
}

// The skill row of the bag's entry at an index (none past the bag's end), as the bag screen uses it.
std::optional<quillon::info::skillinf_t> bag_entry_row(int32_t at) {
    const std::vector<quillon::data::item_t>& bag =
        quillon::data::item_section(quillon::data::item_list_id_t::items).get().items;
    const size_t index = size_t(at);
    if (index < bag.size())
        return quillon::info::skill_row(bag[index].id);
    return std::nullopt;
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
        if (input.command == "move" || input.command == "item" || input.command == "turn" ||
            input.command == "answer")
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
    // The recorded clock first: the program's clock counts from its first reading, which should be one of
    // the recorded times, so that it follows them (the controller's block times read it).
    g_base_ns = (g_base_ns + g_now_ns + base_step_ns - 1) / base_step_ns * base_step_ns;
    g_now_ns = 0;
    platform::SetMonotonicClockSource(&recorded_clock);
    SystemTimer::now();
    BattleBench::SetUp();
    quillon::hooks::reset_all_hooks_for_testing();
}

void BattleSimulation::TearDown() {
    g_tap = run_tap_t();
    if (controller && battle)
        battle->owned->release_all();
    controller.reset();
    if (wired_) {
        wired_ = false;
        // What the game's wiring installed goes with the test.
        Script::SetBattleDataBinder(nullptr);
        quillon::hooks::reset_all_hooks_for_testing();
    }
    through_controller = false;
    refuse_unaffordable_skills = false;
    dressed_floor = false;
    log_seen_ = 0;
    platform::SetMonotonicClockSource(nullptr);
    player_unit.reset();
    describe_more = nullptr;
    if (process_battle_) {
        battle.reset();
        battle::release_battle_process();
        battle::set_field_set_loader_for_testing(nullptr);
        quillon::data::set_dungeon_clock_for_testing(nullptr);
        process_battle_ = false;
    }
    BattleBench::TearDown();
}

void BattleSimulation::LeaveOutTurnBoundaries() {
    using battle::logic::npc_phase_t;
    battle::logic::npc_phase_hooks_t& fakes = battle::logic::npc_phase_hooks_for_testing();
    fakes.begin_player_turn = [](battle::battle_state_t& state) {
        ++battle::logic::action_serial();
        for (const auto& [id, unit] : state.units)
            if (unit)
                unit->get_log().reset_turn_flags();
        std::array<uint32_t, 8>& e = state.turn.element;
        ++e[4];
        e[2] = e[3] = 1;
        return act::order_list_t();
    };
    fakes.follow_up_moved_units = [](npc_phase_t&, const battle::logic::moved_units_t& moved, bool) {
        for (const auto& [unit, cell] : moved.cells)
            if (unit && (unit->ally_flags() & 0x01))
                return 1;
        return 0;
    };
    fakes.valet_turn_start = [](npc_phase_t&, battle::unit::unit_t&, bool) {};
    fakes.enemy_turn_start = [](npc_phase_t&, battle::unit::unit_t&) {};
}

void BattleSimulation::KeepOthersStill() {
    LeaveOutTurnBoundaries();
    battle::logic::npc_phase_hooks_for_testing().dispatch_npc_action =
        [](battle::logic::npc_phase_t&, battle::unit::unit_t&, int32_t, int32_t, bool, bool, bool) { return 0; };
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

void BattleSimulation::UseGameWiring() {
    if (wired_)
        return;
    wired_ = true;
    battle::install();
    if (more_wiring)
        more_wiring();
    // What the controller path traces: the orders of every run, and the engine's entries for the player.
    battle::set_run_observer_for_testing(
        [](const battle::run_record_t& run, const act::order_list_t& orders) {
            // A trap's skill is told apart from the commands' orders.
            if (std::string(run.entry) == "trap")
                g_tap.kinds.push_back("trap" + std::string(run.flag ? "" : "(held)") + '=' +
                                      std::to_string(run.result));
            NoteOrders(orders, g_tap.kinds);
        });
    battle::logic::set_engine_call_observer_for_testing(
        [this](const char* call, const battle::unit::unit_t& unit) {
            if (player_unit && &unit == player_unit.get())
                g_tap.engine_calls.push_back(call);
        });
}

void BattleSimulation::BuildDemoBattle(const std::string& label, const std::array<uint32_t, 4>& seed) {
    // The game folder's tables (the build compiles the demo's tables there).
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(VELMORRA_GAME_DIR) / "data")) {
        if (entry.path().extension() != ".dat")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string stem = entry.path().stem().string();
        const std::u16string name(stem.begin(), stem.end());
        files.set(name, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        if (quillon::info::any_table_t* table = quillon::info::find_master_table(name))
            table->invalidate();
    }
    // The battle texts as the other replays serve them (the same texts), let go at the end of the test.
    UseDemoTexts();
    quillon::btConfig::reset();
    quillon::data::reset_max_level_for_testing();
    battle::logic::rangeinf_t::reset_table();
    quillon::Xorshift::global_state = {seed[0], seed[1], seed[2], seed[3]};
    // The demo's new game: Mirelle's two valets travel along.
    quillon::data::script_add_valet(0x20000001);
    quillon::data::script_add_valet(0x20000002);
    UseGameWiring();
    demo_labels_ = true;
    // The floor's dressing is not needed headless: the one hook replaced after the game's wiring.
    process_battle_ = true;
    if (!dressed_floor)
        battle::set_field_set_loader_for_testing([](quillon::core::view_t&, CFieldMap*, std::vector<CModel*>&,
                                                    const battle::floor_holder_t&, int32_t, const std::string&,
                                                    bool) { return true; });
    Start({});
    // The demo's scripts lie beside its tables; the label's calls outside the battle do nothing here, and its
    // script words stay in the script.
    for (const std::string& source :
         {DemoTableFile("../script/_global.lua"), DemoTableFile("../script/trial.lua"),
          std::string("function _save() end function _DispDebugMsg() end "
                      "local words = {} function SetVar(name, value) words[name] = value end "
                      "function GetVar(name) return words[name] or 0 end")})
        if (!Run(source))
            throw std::runtime_error("the demo's scripts did not load");
    const std::string answer = Eval("_trial_jump_('" + label + "') return _trial_loop_('" + label + "')");
    if (!battle::current_battle())
        throw std::runtime_error("the label made no battle: " + answer);
    TakeProcessBattle();
    player_unit = Battle().player();
}

std::string BattleSimulation::ContinueDemoLabel(const std::string& label) {
    battle::battle_process().on_finished();
    controller.reset();
    log_seen_ = 0;
    const std::string answer = Eval("return _trial_loop_('" + label + "')");
    if (battle::current_battle() && battle::battle_active()) {
        TakeProcessBattle();
        player_unit = Battle().player();
    } else {
        battle.reset();
        player_unit.reset();
    }
    return answer;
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
        battle::set_field_set_loader_for_testing([](quillon::core::view_t&, CFieldMap*, std::vector<CModel*>&,
                                                    const battle::floor_holder_t&, int32_t,
                                                    const std::string&, bool) { return true; });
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

std::string describe_battle_state(battle::system_t& b, bool names_by_row) {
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
    return out.str();
}

std::string describe_captures() {
    std::ostringstream out;
    out << " cvalet";
    for (const auto& [key, count] : quillon::data::sections().cvalet.get())
        out << ' ' << std::hex << uint32_t(key) << std::dec << '=' << count;
    out << " dvalet";
    for (const auto& [key, valet] : quillon::data::dvalet())
        out << ' ' << std::hex << uint32_t(key) << std::dec;
    return out.str();
}

std::string BattleSimulation::DescribeState() {
    std::string state = describe_battle_state(Battle(), names_by_row);
    if (describe_more)
        state += describe_more();
    return state;
}

std::string BattleSimulation::Replay(const std::vector<recorded_input_t>& inputs, int first_turn) {
    battle::system_t& b = Battle();
    std::ostringstream trace;
    trace << "start\n" << DescribeState();
    int turn = first_turn - 1;
    for (const recorded_input_t& input : inputs) {
        ++turn;
        const int64_t at = int64_t(std::llround(input.time * 1e9));
        // Through the controller the frames have moved the clock on: it never runs back.
        g_now_ns = through_controller ? std::max(g_now_ns, at) : at;
        trace << "turn " << turn << ' ' << input.command;
        for (int32_t a : input.args)
            trace << ' ' << a;
        trace << '\n';
        // A fallen player answers only the question the battle asks.
        if ((!player_unit || !b.units.count(player_unit->id)) &&
            !(through_controller && input.command == "answer" && OpenQuestion())) {
            trace << "  no player\n";
            continue;
        }
        if (through_controller) {
            if (!FeedController(input, trace))
                break;
            continue;
        }
        battle::unit::unit_t& player = *player_unit;
        if (input.command == "answer")
            throw std::invalid_argument("a question is answered only through the controller");
        if (input.command == "turn") {
            // Turning takes no turn.
            player.dir = input.args[0];
            trace << "  orders\n" << DescribeState();
            continue;
        }
        act::order_list_t start = battle::logic::begin_player_turn(b);
        act::order_list_t orders;
        // Each command begins as the controller's runs begin it.
        battle::logic::reset_command_state(&b);
        if (input.command == "move") {
            orders = battle::logic::run_player_walk(player, false, input.args[0]);
        } else if (input.command == "wait") {
            orders = battle::logic::run_player_stand(player, false, -1, false);
        } else if (input.command == "attack") {
            orders = battle::logic::run_player_attack(player, false);
        } else if (input.command == "skill") {
            player.dir = input.args[1];
            std::optional<quillon::info::skillinf_t> row = quillon::info::skill_row(input.args[0]);
            battle::logic::exec_request_t request(row ? row->data() : nullptr, 0, {}, false);
            if (input.args.size() > 2)
                request.context_value = input.args[2];
            orders = battle::logic::run_player_command(player, false, request);
        } else if (input.command == "item") {
            // The bag's entry at the index, used through its skill rows as the bag screen uses it.
            const std::optional<quillon::info::skillinf_t> row = bag_entry_row(input.args[0]);
            battle::logic::exec_request_t request =
                battle::logic::exec_request_t::for_listed_item(input.args[0], row ? row->data() : nullptr, 0);
            orders = battle::logic::run_player_command(player, false, request);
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

void BattleSimulation::RunFrame() {
    battle::system_t& b = Battle();
    quillon::inputter::state_t s = frame_state(b);
    b.advancers->sort_if_stale();
    b.advancers->for_each(s);
    b.inputters->dispatch(s);
    if (demo_labels_)
        RunDemoRequests();
    g_now_ns += frame_ns;
}

void BattleSimulation::RunDemoRequests() {
    battle::system_t& b = Battle();
    quillon::core::has_adv_t* adv =
        b.presentation && b.presentation->implement ? b.presentation->implement->adv : nullptr;
    while (adv && !adv->request_queue().empty()) {
        quillon::core::adv_request_t request = std::move(adv->request_queue().front());
        adv->request_queue().pop_front();
        if (request.onStart)
            request.onStart();
        if (request.label)
            // The label reads the words the request's start wrote; the demo's words live in the script here.
            Eval("SetVar('BtlParam', " + std::to_string(Script::GetWord("BtlParam")) +
                 ") SetVar('BtlResult', " + std::to_string(Script::GetWord("BtlResult")) +
                 ") _trial_jump_('" + *request.label + "') return _trial_loop_('" + *request.label + "')");
        if (request.onFinish)
            request.onFinish();
    }
}

bool BattleSimulation::SettleController() {
    for (int frame = 0; frame < max_frames_per_turn; ++frame) {
        if ((Battle().player() && player_may_act(Battle(), *controller)) || FloorLeft() ||
            (OpenQuestion() && (Battle().player() || side_lane_idle(Battle()))))
            return true;
        RunFrame();
    }
    return false;
}

bool player_may_act(battle::system_t& battle, battle::main_t& c) {
    return c.input_open && !c.needs_turn_step() && !c.walk && battle.control.step_requests.empty();
}

bool side_lane_idle(battle::system_t& battle) {
    const quillon::Interface::interface_t* presentation = battle.presentation.get();
    return !presentation || !presentation->side_driver || !presentation->side_driver->detail ||
           presentation->side_driver->detail->empty();
}

std::shared_ptr<quillon::Interface::query_msgbox_t> open_question(battle::system_t& battle,
                                                                  battle::main_t& controller) {
    for (const std::weak_ptr<void>& awaited : controller.awaited)
        if (std::shared_ptr<void> held = awaited.lock())
            for (const auto& owned : *battle.owned)
                if (auto box = std::dynamic_pointer_cast<quillon::Interface::query_msgbox_t>(owned);
                    box && box.get() == held.get())
                    return box;
    return nullptr;
}

std::shared_ptr<quillon::Interface::query_msgbox_t> BattleSimulation::OpenQuestion() {
    return controller ? open_question(Battle(), *controller) : nullptr;
}

bool BattleSimulation::FloorLeft() {
    return controller && !controller->owner && quillon::data::last_result().code != -1;
}

std::string BattleSimulation::Waiting() {
    battle::main_t& c = *controller;
    const battle::control_state_t& state = Battle().control;
    std::ostringstream out;
    out << ": awaited " << c.awaited.size() << " windows " << state.open_windows << " step "
        << c.turn_step_state << " objects " << (c.pending_lowers ? c.pending_lowers->entries.size() : 0)
        << " phase " << c.input_open << ' ' << c.can_accept_input();
    return out.str();
}

std::vector<std::string> BattleSimulation::LogLines(size_t& seen) {
    return battle_log_lines(Battle(), seen);
}

std::vector<uint32_t> rows_joined_mid_floor(const std::string& floor_trace, bool arrivals_only) {
    std::set<int64_t> opened, joined;
    std::vector<uint32_t> rows;
    bool turns = false, arrival = false;
    std::istringstream in(floor_trace);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("turn ")) {
            turns = true;
            arrival = false;
        } else if (line.starts_with("  orders")) {
            arrival = line.find(" add_unit_actor_t") != std::string::npos;
        }
        int64_t id = 0;
        uint32_t row = 0;
        if (std::sscanf(line.c_str(), "  unit %" SCNd64 " row %" SCNx32, &id, &row) != 2)
            continue;
        if (!turns)
            opened.insert(id);
        else if ((arrival || !arrivals_only) && !opened.count(id) && joined.insert(id).second)
            rows.push_back(row);
    }
    return rows;
}

std::vector<std::string> battle_log_lines(battle::system_t& b, size_t& seen) {
    std::vector<std::string> lines;
    if (!b.presentation || !b.presentation->implement || !b.presentation->implement->cockpit_raw)
        return lines;
    const auto& history = b.presentation->implement->cockpit_raw->log_history();
    for (size_t k = seen; k < history.size(); ++k)
        lines.push_back(quillon::narrow_from_wide(history[k].text.c_str()));
    seen = std::max(seen, history.size());
    return lines;
}

bool BattleSimulation::FeedController(const recorded_input_t& input, std::ostream& trace) {
    battle::system_t& b = Battle();
    if (!controller) {
        UseGameWiring();
        // A battle with an opening is handed over to its controller once the opening has played; the player
        // cannot act before. Without one, the controller is made as the hand-over makes it.
        for (int frame = 0; frame < max_frames_per_turn && b.opening_ticket && b.player_controller.expired();
             ++frame)
            RunFrame();
        controller = std::dynamic_pointer_cast<battle::main_t>(b.player_controller.lock());
        if (!controller) {
            controller = battle::make_controller(b);
            b.player_controller = controller;
        }
    }
    g_tap = run_tap_t();
    if (!SettleController()) {
        trace << "  the player could not act" << Waiting() << '\n';
        return false;
    }
    quillon::inputter::state_t s = frame_state(b);
    battle::io_t view(&b, controller.get());
    quillon::camp::action_context_t context;
    context.input = &s;
    bool taken = true;
    if (input.command == "turn") {
        taken = controller->turn_player(input.args[0]);
    } else if (input.command == "move") {
        taken = controller->on_action_input(s, {1, input.args[0], 0});
    } else if (input.command == "wait") {
        taken = controller->on_action_input(s, {2, -1, 0});
    } else if (input.command == "attack") {
        taken = controller->on_action_input(s, {3, -1, 0});
    } else if (input.command == "skill") {
        // The player turns, then picks the skill from the skill screen.
        controller->turn_player(input.args[1]);
        std::optional<quillon::info::skillinf_t> row = quillon::info::skill_row(input.args[0]);
        const uint8_t* record = row ? row->data() : nullptr;
        if (refuse_unaffordable_skills && !view.can_act(record))
            taken = false;
        else
            taken = (input.args.size() > 2 ? view.use_special(record, input.args[2], context)
                                           : view.use_skill(record, context)) != quillon::camp::io_t::not_started;
    } else if (input.command == "answer") {
        // The question the floor asks (an exit's): the player decides its accept row (1) or cancels it (0),
        // as Y on the accept row and N do.
        const std::shared_ptr<quillon::Interface::query_msgbox_t> box = OpenQuestion();
        taken = box && box->menu;
        if (taken) {
            quillon::widget::menu::menu_t& menu = *box->menu;
            if (input.args[0])
                menu.onDecide(s, menu.raw()->GetItemAt(0, 1), menu.row_value_at(1), false);
            else
                menu.onCancel(s, nullptr, nullptr, false);
        }
    } else if (input.command == "item") {
        // The bag's entry at the index, used from the bag screen through its skill rows.
        const std::optional<quillon::info::skillinf_t> row = bag_entry_row(input.args[0]);
        taken = view.use_listed_item(row ? row->data() : nullptr, input.args[0], context) !=
                quillon::camp::io_t::not_started;
    }
    const bool settled = SettleController();
    trace << "  orders";
    if (!taken)
        trace << " (refused)";
    for (const std::string& kind : g_tap.kinds)
        trace << ' ' << kind;
    trace << '\n';
    // Which entries of the execution engine the player's input ran.
    if (!g_tap.engine_calls.empty()) {
        trace << "  engine";
        for (const std::string& call : g_tap.engine_calls)
            trace << ' ' << call;
        trace << '\n';
    }
    for (const std::string& line : LogLines(log_seen_))
        trace << "  log " << line << '\n';
    trace << DescribeState();
    if (FloorLeft()) {
        // The player has left the floor (or the battle has ended): the label takes the battle's result.
        trace << "  left the floor " << quillon::data::last_result().code << ' '
              << quillon::data::last_result().value << '\n';
        return false;
    }
    if (OpenQuestion())
        trace << "  asked\n";
    if (!settled)
        trace << "  the player could not act again" << Waiting() << '\n';
    return settled;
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
    // The controller and the log's lines belong to the battle that goes; the rebuilt one gets its own.
    if (controller && battle)
        battle->owned->release_all();
    controller.reset();
    log_seen_ = 0;
    player_unit.reset();
    battle.reset();
    battle::release_battle_process();
    quillon::data::battle_bytes().clear();
    // The dungeon record's decode moves two of its seeds on by the load clock; a reload in the same
    // instant moves them by nothing.
    quillon::data::set_dungeon_clock_for_testing([] { return 0.0; });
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
