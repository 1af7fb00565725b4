// The demo's cave as its main script lays it out, for the cave's tests: the demo's units by row, the
// races of each floor, the recorded descents with their goldens, and a fixture that builds a floor of the
// cave and plays recorded input on it through the controller.
#pragma once

#include "battle/control/btRuns.h"
#include "battle/interface/actor/actor_t.h"
#include "battle/interface/actor/marks.h"
#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/screen_overlays.h"
#include "battle/interface/interface_t.h"
#include "battle/logic/members.h"
#include "battle/stratum/grid.h"
#include "battle/system/btProcess.h"
#include "battle/system/btSystem.h"
#include "battle/unit/lower_t.h"
#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "effects/EffectRequest.h"
#include "effects/catalog/CatalogEffects.h"
#include "effects/catalog/EffectCatalog.h"
#include "scene/graphic_records.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleSimulation.h"
#include "tests/support/battle/TraceRecorder.h"
#include "ui/widget/image_box.h"


#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace DemoCave_test {

using namespace quillon;

using namespace quillon;

inline constexpr int32_t mirelle = 10, brannoc = 0x20000001, ilsa = 0x20000002, hound = 0x20001000, gloom_rat = 0x20001040, bog_lurker = 0x20001080,
                  magpie_imp = 0x200010C0, hollow_crier = 0x20001100, deepwarden = 0x20001140;

struct floor_case_t {
    int32_t serial;
    std::set<int32_t> races; // the races its enemies may be of
    bool boss;               // whether the cave's boss stands on it
};

inline const floor_case_t floors[] = {
    {21, {hound}, false},
    {22, {gloom_rat, bog_lurker, magpie_imp}, false},
    {23, {gloom_rat, bog_lurker, hollow_crier, deepwarden}, true},
};

struct descent_t;

class DemoCave : public battletest::BattleSimulation {
  protected:
    // The descent's cave on its recorded input, floor after floor to the Deepwarden's defeat, against the
    // descent's golden; the trace of the whole run.
    std::string Descend(const descent_t& descent);
    // The second floor of a descent's cave played through, then again saved and loaded after turns 1, 4
    // and 8, each compared with the unsaved run.
    void PlaySavedAndLoaded(const descent_t& cave, const std::vector<battletest::recorded_input_t>& inputs);
    // The cave as its label opens it (from the dungeon's seed words `words` when given, else the new game's),
    // then (for a deeper floor) the battle let go, `between` run, and that floor laid out as the label lays
    // out each floor.
    void BuildFloor(int32_t serial, const std::array<uint32_t, 4>& seed,
                    const std::optional<std::array<int32_t, 4>>& words = std::nullopt,
                    const std::function<void()>& between = nullptr) {
        if (words)
            for (int32_t k = 0; k < 4; ++k)
                data::set_ivalue(8 + k, (*words)[size_t(k)]);
        BuildDemoBattle("cave", seed);
        if (words) {
            ASSERT_EQ(SeedWords(), *words) << "the cave is laid out from the given words";
        }
        if (serial == 21)
            return;
        Eval("_BTL_Release()");
        if (between)
            between();
        Eval("cave_floor(" + std::to_string(serial) + ")");
        ASSERT_NE(quillon::battle::current_battle(), nullptr);
        // An alias without ownership: the process holds the new floor's battle.
        battle = std::shared_ptr<quillon::battle::system_t>(std::shared_ptr<quillon::battle::system_t>(),
                                                            quillon::battle::current_battle());
        player_unit = Battle().player();
    }
    // The floor's traps (type 3 but the exits) or items (types 6 to 11): their rows by cell.
    std::multimap<std::pair<int32_t, int32_t>, int32_t> ObjectCells(bool traps) {
        std::multimap<std::pair<int32_t, int32_t>, int32_t> cells;
        for (const auto& [cell, object] : Battle().lowers.entries) {
            if (!object)
                continue;
            const std::optional<info::unitinf_t> row = info::unit_row(object->row_id());
            if (!row)
                continue;
            const int32_t type = row->type();
            if (traps ? type == 3 && row->i32(20) < 2 : (type >= 6 && type <= 11))
                cells.insert({{object->occupied().low.x, object->occupied().low.y}, object->row_id()});
        }
        return cells;
    }
    // The dungeon's seed words (game variables 8 to 11), from which the cave's floors are laid out.
    static std::array<int32_t, 4> SeedWords() {
        return {data::ivalue_at(8), data::ivalue_at(9), data::ivalue_at(10), data::ivalue_at(11)};
    }
    // A recorded input of the cave fed through the controller.
    std::string ReplayFile(const std::string& name, int first_turn = 1) {
        through_controller = true;
        return Replay(
            battletest::parse_recorded_input(floortest::source_file("tests/battle/replays/" + name)),
            first_turn);
    }
    static std::string Describe(const std::multimap<std::pair<int32_t, int32_t>, int32_t>& cells) {
        std::ostringstream out;
        for (const auto& [cell, row] : cells)
            out << std::hex << row << std::dec << '@' << cell.first << ',' << cell.second << ' ';
        return out.str();
    }
};

inline constexpr std::array<uint32_t, 4> seed{0x7E57CA5Eu, 0x00C0FFEEu, 0x12345678u, 0x0BADF00Du};
// The program's random state of the second descent.
inline constexpr std::array<uint32_t, 4> second_seed{0x5EED0002u, 0xA11CE5EDu, 0x0DDBA11u, 0x600DCAFEu};

// A descent through the cave from a seed: the recorded input of each of its three floors, played as a player
// plays them (a skill she cannot pay for is refused as the skill screen refuses it), and the golden trace of
// the whole run.
struct descent_t {
    std::array<uint32_t, 4> seed;
    // The dungeon's seed words the cave's floors are laid out from; none: the new game's.
    std::optional<std::array<int32_t, 4>> words;
    std::array<const char*, 3> floors;
    const char* golden;
    // Whether the cave reinforces its last floor on the way to the Deepwarden: a new enemy joins mid-floor.
    bool reinforced = false;
};

inline const descent_t descents[] = {
    {seed,
     std::nullopt,
     {"cave_descent_21.txt", "cave_descent_22.txt", "cave_descent_23.txt"},
     "replay_cave_descent.txt",
     true},
    {second_seed,
     std::array<int32_t, 4>{0x13579BDF, 0x2468ACE0, 0x0F1E2D3C, 0x4B5A6978},
     {"cave_b_21.txt", "cave_b_22.txt", "cave_b_23.txt"},
     "replay_cave_descent_b.txt",
     true},
};

// A third cave: a Magpie Imp on its second floor, the Deepwarden and Gloom Rats on its last, where a Gloom Rat
// she fells is replaced by a new one.
inline const descent_t third_descent{{0x8A16EE95u, 0xAF48CB97u, 0x717461CAu, 0x54E6B2ECu},
                              std::array<int32_t, 4>{0x55D50591, 0x5984FB62, 0x1BFB9AD6, 0x7C84FE46},
                              {"cave_c_21.txt", "cave_c_22.txt", "cave_c_23.txt"},
                              "replay_cave_descent_c.txt",
                              true};

// What the effect catalogue was asked to make while it is installed: each request's effect id and position,
// the position read back in the cells of the floor it was made on, and whether the game's catalogue

} // namespace DemoCave_test
