// Fixtures of the camp tests: recording battle seams (notice and query boxes, saves), a battle-text source
// the test fills, a facility the test configures, plain processes for a fake process stack, and a scene-core
// fixture over the fake device with the game state reset and the camp released after each test.
#pragma once

#include "camp/battle_seams.h"
#include "camp/facilities.h"
#include "camp/node_t.h"
#include "camp/system_t.h"
#include "data/BattleTextSource.h"
#include "tests/support/scene/CoreFixtures.h"

#include <array>
#include <functional>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace camptest {

struct recording_seams_t : quillon::camp::battle_seams_t {
    struct query_t {
        std::u16string question, yes;
        std::function<void(bool)> answer;
    };
    std::shared_ptr<void> notice(const std::u16string& text, std::function<void()> on_close) override;
    std::shared_ptr<void> query(const std::u16string& question, const std::u16string& yes,
                                std::function<void(bool)> answer) override;
    void auto_save(bool enabled, bool refresh, bool with_caption) override;
    void write_interruption_save() override { ++interruption_saves; }

    bool make_boxes = true;
    std::vector<std::u16string> notices;
    std::vector<std::function<void()>> notice_closers;
    std::vector<query_t> queries;
    std::vector<std::array<bool, 3>> saves;
    int interruption_saves = 0;
};

// Texts of group 0 by id: element 0 is the entry itself.
struct text_source_t : quillon::data::battle_text_source_t {
    std::optional<std::u16string> text(int32_t group, int32_t id) override;
    std::optional<std::u16string> text_at(int32_t group, int32_t id, int32_t n) override;
    std::map<int32_t, std::vector<std::u16string>> texts;
    // Texts of the other groups by (group, id).
    std::map<std::pair<int32_t, int32_t>, std::vector<std::u16string>> grouped;
};

// A facility whose flags and start the test chooses.
struct test_facility_t : quillon::camp::facilitator_t {
    void start(quillon::camp::system_t& system) override {
        if (on_start)
            on_start(system);
    }
    std::function<void(quillon::camp::system_t&)> on_start;
};

// A plain named process that counts its updates and remembers what it saw.
struct counting_process_t : CProcess {
    explicit counting_process_t(const char* name) : CProcess(name) {}
    bool Update(double dt) override;
    int updates = 0;
    double last_dt = -1;
    bool was_top = false;
    int camp_enabled_seen = -1;
};

// A menu node with one widget of plain rows; it records its decides and can close itself in a callback.
struct plain_node_t : quillon::camp::menu_node_t {
    plain_node_t(const std::shared_ptr<plain_node_t>& self, quillon::camp::system_t* system,
                 const path_t& path, int32_t rows = 3);
    void build() override;
    void on_decide(menu2::CMenu2Item* item, const any::CAny& value, const quillon::inputter::state_t& state,
                   bool alternate) override;
    int32_t rows;
    bool close_on_decide = false;
    std::vector<int32_t> decided;
};

class CampTest : public scenetest::CoreTest {
  public:
    void SetUp() override;
    void TearDown() override;
    // A camp system over the facility with a camp game-state view, not in a process.
    std::shared_ptr<quillon::camp::system_t>
    MakeSystem(std::shared_ptr<quillon::camp::facilitator_t> facility);
    // One step of the system's core with the state it hands its nodes.
    void Step(quillon::camp::system_t& system, double dt = 1.0 / 60.0);

    recording_seams_t seams;
    text_source_t texts;
};

} // namespace camptest
