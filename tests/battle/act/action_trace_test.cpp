// Whole actions built and played through the order player on a stage with actors, each driven until both
// command containers are empty: a normal attack with a defeat, a skill with an announcement, a blow into a
// chain of pile-ups, a throw and a warp hand-over. The trace records when each command starts.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/act/context_t.h"
#include "battle/act/motion_t.h"
#include "battle/act/moves.h"
#include "battle/interface/actor/warp.h"
#include "battle/interface/gauge_change.h"
#include "battle/interface/interface_t.h"
#include "battle/stratum/grid.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/ActorStage.h"
#include "tests/support/battle/TraceRecorder.h"
#include "tests/support/qlib/DataFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace action_trace_test {

namespace {

using namespace quillon;
using namespace quillon::battle::act;

const char kMotions[] = R"({
    "587202561": {"0": ["ATTACK0", [512, 0.0], [15, 1], [1024, 0.0], [1, 0.5],
        [4194305, 0.3, 0.4, 0.1, 0.2, 0.1, 3], [2, 3, 0], [3, "sb024", 1.0, true], [4096, 0.25], [128]]},
    "587202562": {"0": ["SKILL1", [1024, 0.0], [2, 3, 0], [3, "sb030", 1.0, true], [128]]},
    "587202563": {"0": ["THROW", [128]]},
    "587202566": {"0": ["SKILL0", [256, 0.0], [14, 1, 0.0, 0.0, false], [1024, 0.0], [16, 0.12, true],
        [22], [4096, 0.25], [128]]}
})";

subject_t Subject(UNIT_ID id, stratum::grid_rect area, uint32_t group = 0) {
    subject_t s;
    s.id = id;
    s.row_id = 0x100100 + id;
    s.area = s.area_now = area;
    s.group = group;
    s.facing = 6;
    s.count_a = 2;
    return s;
}

std::string Play(const char* title, const std::function<void(action_t&)>& fill) {
    battletest::TraceRecorder trace;
    battletest::ActorStage stage(R"([{"race": 1, "kind": 88, "sprite_no": 1, "scale": 1.0, "width": 1,
        "height": 1, "hover": 0.5}])");
    stage.files.set(u"btMotion", testsupport::tagged_from_json(kMotions));
    free_motion_table();
    stratum::set_grid_size(12, 12);
    for (int32_t unit = 1; unit <= 5; ++unit)
        stage.Make(unit, 1, {unit + 1, 2});
    seed_scatter(1);
    auto action = std::make_shared<action_t>();
    action->user.id = 1;
    action->user.row_id = 0x100001;
    action->user.area = action->user.area_now = {{2, 2}, {3, 3}};
    action->user.direction = 2;
    action->action_serial = 40;
    action->count = 2;
    fill(*action);
    play_orders(stage.handle, {action});
    trace.Poll(0.0);
    double t = 0.0;
    for (int i = 0;
         i < 200 && !(stage.handle.driver()->detail->empty() && stage.handle.driver2()->detail->empty());
         ++i) {
        stage.Step(0.05);
        t += 0.05;
        trace.Poll(t);
    }
    stratum::clear_grid_size();
    free_motion_table();
    return std::string("== ") + title + "\n" + trace.Text();
}

TEST(ActionTrace, WholeActionsMatchTheirGolden) {
    std::string text;
    text += Play("a normal attack with a defeat", [](action_t& a) {
        a.user.group = 1;
        a.motion_id = 0x23000001;
        subject_t s = Subject(2, {{3, 2}, {4, 3}});
        s.fate = 1;
        s.hp_change = std::make_shared<Interface::gauge_change_t>();
        s.hp_change->from = 10, s.hp_change->to = 0, s.hp_change->max = 20, s.hp_change->delta = -14;
        a.subjects.push_back(std::move(s));
    });
    text += Play("a skill with an announcement", [](action_t& a) {
        a.motion_id = 0x23000002;
        a.skill_row[0x55] = 0x04;
        a.skill_row[0x52] = 0x04;
        a.skill_row[0x56] = 0x02;
        a.subjects.push_back(Subject(2, {{3, 2}, {4, 3}}, 1));
        a.subjects.push_back(Subject(3, {{4, 2}, {5, 3}}, 1));
    });
    text += Play("a blow into a chain of pile-ups", [](action_t& a) {
        a.user.group = 1;
        a.user.area_now = {{2, 3}, {3, 4}};
        a.motion_id = 0x23000006;
        subject_t s = Subject(2, {{3, 2}, {4, 3}}, 1);
        s.area_now = {{5, 2}, {6, 3}};
        auto first = std::make_shared<pileup_t>();
        first->id = 3;
        first->area = {{4, 2}, {5, 3}};
        first->area_now = {{6, 2}, {7, 3}};
        first->facing = 6;
        auto second = std::make_shared<pileup_t>();
        second->id = 4;
        second->area = {{5, 2}, {6, 3}};
        second->area_now = {{6, 2}, {7, 3}};
        second->facing = 6;
        second->linked = std::make_unique<linked_t>();
        second->linked->immovable = true;
        first->next = second;
        s.next = first;
        a.subjects.push_back(std::move(s));
    });
    text += Play("a throw", [](action_t& a) {
        a.user.group = 1;
        a.motion_id = 0x23000001;
        a.throw_info = std::make_shared<throw_info_t>();
        a.throw_info->thrown = 5;
        a.throw_info->distance = 4.0f;
        a.throw_info->start_x = 2, a.throw_info->start_y = 2, a.throw_info->end_x = 6,
        a.throw_info->end_y = 2;
        a.throw_info->landing_x = 6, a.throw_info->landing_y = 2;
        a.throw_info->arc_height = 2.0f;
        a.throw_info->flight_factor = 0.5f;
        a.throw_info->flight_ratio = 1.0;
        a.throw_info->log_text = u"thrown";
    });
    text += Play("a warp hand-over", [](action_t& a) {
        a.user.group = 1;
        a.motion_id = 0x23000002;
        a.warp = std::make_shared<Interface::warp_t>();
        a.warp->tag = 1;
        a.warp->unit = 1;
        a.subjects.push_back(Subject(2, {{3, 2}, {4, 3}}));
    });
    floortest::ExpectGoldenText("act_action_trace.txt", text);
}

} // namespace

} // namespace action_trace_test
