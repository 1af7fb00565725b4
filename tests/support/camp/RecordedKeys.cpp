#include "tests/support/camp/RecordedKeys.h"

#include "app/DIApplication.h"
#include "app/MainLoop.h"
#include "battle/control/btMain.h"
#include "battle/interface/hud/msgbox_t.h"
#include "battle/state/btGlobals.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/ai_t.h"
#include "battle/unit/npc_unit_t.h"
#include "battle/unit/player_unit_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "platform/windows.h"
#include "qlib/Xorshift.h"
#include "tests/support/app/SteppedRun.h"
#include "tests/support/camp/DemoBattleProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <utility>

namespace camprun {

namespace {

namespace battle = quillon::battle;

// How many drawn frames an input may take to be taken, or a floor to start.
constexpr uint32_t kFrameBound = 900;

const key_edge_t kUp{SDL_SCANCODE_UP, SDLK_UP, VK_UP}, kDown{SDL_SCANCODE_DOWN, SDLK_DOWN, VK_DOWN},
    kLeft{SDL_SCANCODE_LEFT, SDLK_LEFT, VK_LEFT}, kRight{SDL_SCANCODE_RIGHT, SDLK_RIGHT, VK_RIGHT},
    kTab{SDL_SCANCODE_TAB, SDLK_TAB, VK_TAB}, kReturn{SDL_SCANCODE_RETURN, SDLK_RETURN, VK_RETURN},
    kShift{SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, VK_LSHIFT}, kYes{SDL_SCANCODE_Y, SDLK_y, 'Y'},
    kNo{SDL_SCANCODE_N, SDLK_n, 'N'}, kSpace{SDL_SCANCODE_SPACE, SDLK_SPACE, VK_SPACE};

// The keys of a step or a turn toward a facing: its arrows, with Shift held first for a diagonal one, so
// that the arrows going down or up one at a time never give a straight step or turn on the way.
std::vector<key_edge_t> HeldArrowsOf(int32_t facing) {
    std::vector<key_edge_t> keys;
    if (facing & 1)
        keys.push_back(kShift);
    const std::vector<key_edge_t> arrows = ArrowsOf(facing);
    keys.insert(keys.end(), arrows.begin(), arrows.end());
    return keys;
}

// The generator state `count` draws on, or (for a count below zero) that many draws back.
uint64_t Drawn(uint64_t state, int count) {
    // Each draw is three steps x ^= x << 13, x ^= x >> 7, x ^= x << 17; a step x ^= x << k is undone by
    // y ^ (y << k) ^ (y << 2k) ^ ..., and the same rightwards.
    const auto undo = [](uint64_t y, int k, bool left) {
        uint64_t x = y;
        for (int shift = k; shift < 64; shift += k)
            x ^= left ? y << shift : y >> shift;
        return x;
    };
    for (; count < 0; ++count)
        state = undo(undo(undo(state, 17, true), 7, false), 13, true);
    quillon::Xorshift::xorshift_t<64> engine = quillon::Xorshift::xorshift_t<64>::from_state(state);
    engine.discard(uint64_t(count));
    return engine.state();
}

// The two weak pointers name the same controller (also once it has gone).
bool Same(const std::weak_ptr<battle::main_t>& a, const std::weak_ptr<battle::main_t>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

} // namespace

std::vector<key_edge_t> ArrowsOf(int32_t facing) {
    const std::vector<key_edge_t> arrows[8] = {{kUp},   {kUp, kRight},  {kRight}, {kDown, kRight},
                                               {kDown}, {kDown, kLeft}, {kLeft},  {kUp, kLeft}};
    if (facing < 0 || facing > 7)
        return {};
    return arrows[facing];
}

key_edge_t ShortcutKeyOf(int32_t slot) {
    const int32_t digit = (slot + 1) % 10;
    return {SDL_Scancode(digit == 0 ? SDL_SCANCODE_0 : SDL_SCANCODE_1 + digit - 1),
            SDL_Keycode(SDLK_0 + digit), uint8_t('0' + digit)};
}

std::string SourceFile(const std::string& path) {
    const char* root = std::getenv("VELMORRA_TEST_SOURCE");
    std::ifstream in(std::string(root ? root : ".") + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ExpectGoldenTrace(const std::string& path, const std::string& trace) {
    if (const char* update = std::getenv("VELMORRA_UPDATE_GOLDEN"); update && *update == '1') {
        const char* root = std::getenv("VELMORRA_TEST_SOURCE");
        std::ofstream(std::string(root ? root : ".") + "/" + path, std::ios::binary) << trace;
        return;
    }
    EXPECT_EQ(trace, SourceFile(path)) << "run with VELMORRA_UPDATE_GOLDEN=1 to write " << path;
}

std::string FloorOpening(const std::string& trace, int32_t serial) {
    const size_t at = trace.find("floor " + std::to_string(serial) + "\nstart\n");
    if (at == std::string::npos)
        return {};
    const size_t end = trace.find("\nturn ", at);
    return trace.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

std::string SharedLines(const std::string& headless) {
    std::istringstream in(headless);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  orders", 0) != 0 && line.rfind("  engine", 0) != 0)
            out += line + '\n';
    return out;
}

std::string Comparable(const std::string& trace) {
    std::istringstream in(trace);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        if (const size_t at = line.find(" serial ");
            line.rfind("  counters ", 0) == 0 && at != std::string::npos)
            line.erase(at);
        if (line.rfind("  log ", 0) == 0 && line.ends_with("[] was stolen!"))
            line = "  log (an item) was stolen!";
        out += line + '\n';
    }
    return out;
}

bool DrawnScene(const std::filesystem::path& file) {
    uint32_t w = 0, h = 0;
    const std::vector<uint32_t> pixels = steppedrun::Pixels(file, &w, &h);
    std::map<uint32_t, size_t> colours;
    for (uint32_t p : pixels)
        ++colours[p & 0xF0F0F0u];
    size_t commonest = 0;
    for (const auto& [colour, count] : colours)
        commonest = std::max(commonest, count);
    return w == 1280 && h == 720 && colours.size() >= 64 && commonest * 10 < pixels.size() * 8;
}

std::map<int64_t, std::array<uint64_t, 4>> TracedStreams(const std::string& state) {
    std::map<int64_t, std::array<uint64_t, 4>> out;
    std::istringstream in(state);
    for (std::string line; std::getline(in, line);) {
        int64_t id = 0;
        const size_t at = line.find(" streams ");
        std::array<uint64_t, 4> streams{};
        if (line.rfind("  unit ", 0) == 0 && at != std::string::npos &&
            std::sscanf(line.c_str(), "  unit %" SCNd64, &id) == 1 &&
            std::sscanf(line.c_str() + at, " streams %" SCNx64 " %" SCNx64 " %" SCNx64 " %" SCNx64,
                        &streams[0], &streams[1], &streams[2], &streams[3]) == 4)
            out[id] = streams;
    }
    return out;
}

std::string StirAsTraced(battle::unit::unit_t& unit, const std::array<uint64_t, 4>& traced) {
    auto* npc = dynamic_cast<battle::unit::npc_unit_t*>(&unit);
    if (!npc)
        return "the unit has no AI streams";
    const std::shared_ptr<battle::logic::ai_t> record = npc->get_ai();
    if (record->own_generator)
        return "the unit's own generator was made before its first turn";
    // Stirred by k, then the streams by k + 1 to k + 4 (modulo 13): the seeds k draws past the ones the unit
    // was made with, stream i a further i draws and its own stir. The seeds it was made with lie up to 12
    // draws before this run's; the streams start from the seeds as they stand when the unit's record is
    // made, which is before or after the seeds' own stir.
    for (int here = 0; here < 13; ++here) {
        const uint64_t made = Drawn(unit.seeds.state(), -here);
        for (int k = 0; k < 13; ++k)
            for (const bool after : {true, false}) {
                bool fits = true;
                for (int i = 0; i < 4 && fits; ++i)
                    fits = Drawn(made, (after ? k : 0) + i + (k + 1 + i) % 13) == traced[size_t(i)];
                if (!fits)
                    continue;
                unit.seeds.set_state(Drawn(made, k));
                for (size_t i = 0; i < 4; ++i)
                    record->streams[i].set_state(traced[i]);
                return {};
            }
    }
    return "no stir of the unit's seeds gives the traced streams";
}

keyed_descent_t::keyed_descent_t(std::vector<keyed_floor_t> floors, std::map<int32_t, int32_t> skill_slots,
                                 std::map<int32_t, int32_t> item_slots)
    : floors_(std::move(floors)), skill_slots_(std::move(skill_slots)), item_slots_(std::move(item_slots)) {
    if (floors_.empty())
        phase_ = phase_t::done;
}

const battletest::recorded_input_t& keyed_descent_t::Input() const {
    return floors_[floor_].inputs[input_];
}

void keyed_descent_t::Fail(const std::string& why) {
    Release();
    failure_ = why;
}

void keyed_descent_t::Release(bool keep_modifiers) {
    std::vector<key_edge_t> kept;
    for (const key_edge_t& key : held_) {
        if (keep_modifiers && (key.vk == VK_TAB || key.vk == VK_LSHIFT)) {
            kept.push_back(key);
            continue;
        }
        steppedrun::PushKey(key.code, key.sym, false);
        released_.push_back(key);
    }
    held_ = kept;
}

bool keyed_descent_t::Settled() const {
    const DIApplication* in = DIApplication::Get();
    for (const key_edge_t& key : released_)
        if (in && (in->keys_[key.vk] & 0x80))
            return false;
    return true;
}

void keyed_descent_t::Hold(const std::vector<key_edge_t>& keys) {
    for (const key_edge_t& key : keys)
        steppedrun::PushKey(key.code, key.sym, true);
    held_.insert(held_.end(), keys.begin(), keys.end());
}

void keyed_descent_t::StartFloor() {
    stage_frame_ = frames_;
    battle_ = nullptr;
    if (++floor_ >= floors_.size())
        phase_ = phase_t::done;
    else
        phase_ = phase_t::floor;
}

void keyed_descent_t::TakeTurnEnd(battle::system_t& b) {
    for (const std::string& line : battletest::battle_log_lines(b, log_seen_))
        trace_ += "  log " + line + '\n';
    trace_ += battletest::describe_battle_state(b, false);
}

void keyed_descent_t::PressNext() {
    if (input_ >= floors_[floor_].inputs.size()) {
        StartFloor();
        return;
    }
    phase_ = phase_t::press;
    stage_ = 0;
    stage_frame_ = frames_;
}

void keyed_descent_t::Frame() {
    ++frames_;
    if (phase_ == phase_t::done || Failed())
        return;
    battle::system_t* const current = battle::current_battle();
    const keyed_floor_t& floor = floors_[floor_];
    if (phase_ == phase_t::floor) {
        if (frames_ > stage_frame_ + kFrameBound * 4) {
            Fail("floor " + std::to_string(floor.serial) + " did not start");
            return;
        }
        if (!current || quillon::data::ivalue_at(7) != floor.serial || !current->player())
            return;
        const std::shared_ptr<battle::main_t> controller =
            std::dynamic_pointer_cast<battle::main_t>(current->player_controller.lock());
        if (!controller || Same(controller, last_controller_) ||
            !battletest::player_may_act(*current, *controller))
            return;
        battle_ = current;
        controller_ = last_controller_ = controller;
        const std::map<int64_t, std::array<uint64_t, 4>> traced = TracedStreams(floor.headless_start);
        for (const auto& [id, unit] : current->units) {
            if (!unit || !((unit->type >> 8) & 0x02))
                continue;
            stirred_rows_.insert(unit->row_id());
            if (floor.headless_start.empty())
                continue;
            const auto streams = traced.find(int64_t(id));
            const std::string why = streams == traced.end() ? "the headless opening does not show it"
                                                            : StirAsTraced(*unit, streams->second);
            if (!why.empty()) {
                Fail("floor " + std::to_string(floor.serial) + ", unit " + std::to_string(id) + ": " + why);
                return;
            }
        }
        if (floor.at_opening)
            floor.at_opening(*current);
        log_seen_ = 0;
        input_ = 0;
        trace_ += "floor " + std::to_string(floor.serial) + "\nstart\n" +
                  battletest::describe_battle_state(*current, false);
        PressNext();
        return;
    }

    const std::shared_ptr<battle::main_t> controller = controller_.lock();
    const bool left = quillon::data::last_result().code != -1 && (!controller || !controller->owner);
    if (current != battle_) {
        Fail("the battle of floor " + std::to_string(floor.serial) + " went before its end was traced");
        return;
    }
    if (left) {
        // The player has left the floor (or the battle has ended): its last state, as the label takes it.
        Release();
        TakeTurnEnd(*current);
        trace_ += "  left the floor " + std::to_string(quillon::data::last_result().code) + ' ' +
                  std::to_string(quillon::data::last_result().value) + '\n';
        StartFloor();
        return;
    }
    if (!controller) {
        Fail("the controller of floor " + std::to_string(floor.serial) + " went without a result");
        return;
    }
    if (frames_ > stage_frame_ + kFrameBound) {
        const battletest::recorded_input_t& input = Input();
        const battle::control_state_t& c = current->control;
        size_t awaited = 0;
        for (const std::weak_ptr<void>& node : controller->awaited)
            awaited += !node.expired();
        Fail("floor " + std::to_string(floor.serial) + ", turn " + std::to_string(input_ + 1) + " (" +
             input.command + ") stuck at stage " + std::to_string(stage_) + ": awaited " +
             std::to_string(awaited) + " windows " + std::to_string(c.open_windows) + " phase " +
             std::to_string(controller->input_open) + ' ' + std::to_string(controller->can_accept_input()) +
             " busy " + std::to_string(controller->is_busy()) + " queued " +
             std::to_string(c.step_requests.size()) + ' ' + std::to_string(c.request_heap.size()) + ' ' +
             std::to_string(c.deferred.size()) + ' ' + std::to_string(c.input_phase.size()) + " mp " +
             std::to_string(current->player() ? current->player()->mp() : -1));
        return;
    }
    if (phase_ == phase_t::ready) {
        const bool asked = battletest::open_question(*current, *controller) != nullptr;
        if (!battletest::player_may_act(*current, *controller) && !asked)
            return;
        // The question a fallen player's battle asks is taken once the fall has played out.
        if (asked && !current->player() && !battletest::side_lane_idle(*current))
            return;
        TakeTurnEnd(*current);
        if (asked)
            trace_ += "  asked\n";
        ++input_;
        PressNext();
        return;
    }
    Press(*current, *controller);
}

void keyed_descent_t::Press(battle::system_t& b, battle::main_t& controller) {
    const battletest::recorded_input_t& input = Input();
    const std::shared_ptr<battle::unit::player_unit_t> player = b.player();
    const auto done = [&] {
        Release();
        phase_ = phase_t::ready;
        stage_frame_ = frames_;
    };
    // A fallen player answers only the question the battle asks.
    if (!player && input.command != "answer") {
        if (stage_ > 0)
            // The player fell in the turn the keys gave: the input was taken.
            done();
        else
            Fail("no player on floor " + std::to_string(floors_[floor_].serial));
        return;
    }
    const auto next = [&](int stage) {
        stage_ = stage;
        stage_frame_ = frames_;
        serial_ = battle::logic::action_serial();
        turn_ = b.turn.element[4];
    };
    // The controller has taken the input: the player may no longer act, a question is open, or an action
    // or a turn has gone by since the keys went down.
    const auto taken = [&] {
        return !battletest::player_may_act(b, controller) || battletest::open_question(b, controller) ||
               battle::logic::action_serial() != serial_ || b.turn.element[4] != turn_;
    };
    if (stage_ == 0 && !Settled())
        return;
    if (stage_ == 0) {
        released_.clear();
        trace_ += "turn " + std::to_string(input_ + 1) + ' ' + input.command;
        for (int32_t a : input.args)
            trace_ += ' ' + std::to_string(a);
        trace_ += '\n';
    }
    // The facing a step, a turn or a skill is given.
    int32_t facing = input.args.empty() ? -1 : input.args[0];
    if (input.command == "skill")
        facing = input.args.size() > 1 ? input.args[1] : -1;
    // A turn in place: Tab held with the facing's arrows, the arrows let go once the player faces that way,
    // then Tab (stages 0, 1 and 5); nothing to press when the player already faces that way.
    const auto turn = [&](int then) {
        if (stage_ == 0) {
            if (player->dir == facing) {
                next(then);
                return;
            }
            Hold({kTab});
            Hold(HeldArrowsOf(facing));
            next(1);
        } else if (stage_ == 1 && player->dir == facing) {
            // The arrows first: an arrow still down once Tab is up would walk.
            Release(true);
            next(5);
        } else if (stage_ == 5 && Settled()) {
            Release();
            next(then);
        }
    };
    // Keys held until the controller takes the input.
    const auto press = [&](std::vector<key_edge_t> keys) {
        if (stage_ == 0) {
            Hold(keys);
            next(1);
        } else if (taken()) {
            done();
        }
    };
    if (input.command == "move") {
        // The arrows held until the controller takes the step.
        press(HeldArrowsOf(facing));
    } else if (input.command == "attack") {
        press({kReturn});
    } else if (input.command == "turn") {
        turn(2);
        if (stage_ == 2)
            done();
    } else if (input.command == "skill" && input.args.size() == 2 && skill_slots_.count(input.args[0])) {
        // Turned first, then the shortcut key of the skill's slot.
        if (stage_ < 2 || stage_ == 5) {
            turn(2);
        } else if (stage_ == 2 && Settled()) {
            Hold({ShortcutKeyOf(skill_slots_.at(input.args[0]))});
            next(3);
        } else if (taken()) {
            done();
        }
    } else if (input.command == "item" && input.args.size() == 1 && item_slots_.count(input.args[0])) {
        // The shortcut key of the slot that holds the entry's item.
        press({ShortcutKeyOf(item_slots_.at(input.args[0]))});
    } else if (input.command == "wait") {
        // Standing in place: the act key while the stay key (Space) is held.
        if (stage_ == 0) {
            Hold({kSpace});
            next(1);
        } else if (stage_ == 1 && frames_ >= stage_frame_ + 2) {
            Hold({kReturn});
            next(2);
        } else if (stage_ == 2 && taken()) {
            done();
        }
    } else if (input.command == "answer" && input.args.size() == 1) {
        // The question opens on its decline row: Up to the accept row, then Y; N declines.
        if (stage_ == 0) {
            if (input.args[0])
                Hold({kUp});
            next(1);
        } else if (stage_ == 1 && frames_ >= stage_frame_ + 2) {
            Release();
            next(2);
        } else if (stage_ == 2 && frames_ >= stage_frame_ + 4) {
            Hold({input.args[0] ? kYes : kNo});
            next(3);
        } else if (stage_ == 3 && !battletest::open_question(b, controller)) {
            done();
        }
    } else {
        Fail("no keys for the input \"" + input.command + "\" on floor " +
             std::to_string(floors_[floor_].serial));
    }
}

namespace {

// The keyed run of the cave that the window thread's timer and the post-draw callback drive.
struct keyed_cave_t {
    keyed_descent_t* descent = nullptr;
    std::array<uint32_t, 4> seed{};
    std::array<int32_t, 4> words{};
    std::function<void()> on_frame;
    size_t shots = 0;
    const char* after = nullptr;
    int floor_ticks = 0;
    // The floors opened so far: each opening renews the run's patience.
    size_t floors_seen = 0;
} g_cave;

void DriveKeyedCave(void*) {
    if (!g_cave.descent || steppedrun::g_step < 16)
        return;
    g_cave.descent->Frame();
    if (g_cave.on_frame)
        g_cave.on_frame();
}

void TickKeyedCave(HWND, UINT, UINT_PTR, DWORD) {
    using namespace steppedrun;
    ++g_ticks;
    const std::string log = LogText();
    if (WalkIntoPinnedCave(log, g_cave.seed, g_cave.words, 1500))
        return;
    const keyed_descent_t& descent = *g_cave.descent;
    if (g_step == 16) {
        if (const size_t floors = CountOf(descent.Trace(), "\nstart\n"); floors != g_cave.floors_seen) {
            g_cave.floors_seen = floors;
            g_tickAtStep = g_ticks;
        }
        if (descent.Failed())
            CloseNow();
        else if (descent.Done())
            Next();
    } else if (g_step == 17 && SettledAfter(log, g_cave.after)) {
        Shot();
        Next();
    } else if (g_step == 18 && Screenshots().size() >= g_cave.shots) {
        CloseNow();
    }
    // A missing screenshot stalls the run at its last step.
    CloseAtTickLimit(g_cave.floor_ticks);
}

} // namespace

std::string RunKeyedCave(keyed_descent_t& descent, const std::array<uint32_t, 4>& seed,
                         const std::array<int32_t, 4>& words, const std::function<void()>& on_frame,
                         size_t shots, const char* after, int floor_ticks) {
    g_cave = {&descent, seed, words, on_frame, shots, after, floor_ticks, 0};
    steppedrun::g_pressed = false;
    AddPostDrawCallback(&DriveKeyedCave, nullptr);
    const std::string log = RunKeepingScreenshots(&TickKeyedCave);
    RemovePostDrawCallback(&DriveKeyedCave, nullptr);
    g_cave = {};
    return log;
}

} // namespace camprun
