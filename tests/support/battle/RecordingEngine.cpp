#include "tests/support/battle/RecordingEngine.h"

#include "battle/act/state_orders.h"
#include "battle/logic/exec_request_t.h"
#include "data/MasterRows.h"
#include "battle/system/btSystem.h"
#include "battle/unit/unit_t.h"

namespace battletest {

using namespace quillon::battle;

RecordingEngine::RecordingEngine() {
    set_run_observer_for_testing([this](const run_record_t& run, const act::order_list_t&) {
        calls.push_back({run.entry, run.unit, run.direction, run.flag});
        if (run.request) {
            requests.push_back(
                {logic::exec_request_t::record_id(run.request->record), run.request->item_index});
            request_motions.push_back(quillon::info::skillinf_t(run.request->effective_record()).i32(8));
        }
    });
}

RecordingEngine::~RecordingEngine() {
    set_run_observer_for_testing(nullptr);
    set_floor_skill_for_testing(nullptr);
}

void RecordingEngine::AnswerTrapSkills(std::optional<int32_t> answer) {
    if (!answer) {
        set_floor_skill_for_testing(nullptr);
        return;
    }
    set_floor_skill_for_testing([value = *answer](act::order_list_t& orders, unit::unit_t&, int32_t,
                                                  const uint8_t*, const uint8_t*, bool) {
        orders.push_back(std::make_shared<act::log_t>());
        return value;
    });
}

} // namespace battletest
