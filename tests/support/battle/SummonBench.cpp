#include "tests/support/battle/SummonBench.h"

#include "battle/logic/actions/capture_actions.h"
#include "battle/logic/actions/summon_calls.h"
#include "battle/logic/actions/valet_placement.h"
#include "battle/state/btText.h"
#include "battle/system/btSystem.h"
#include "data/BattleTextSource.h"
#include "data/MasterRows.h"
#include "data/ParamSets.h"

namespace battletest {

namespace logic = quillon::battle::logic;

void SummonBench::SetUp() {
    BattleBench::SetUp();
    logic::set_unit_spawner_for_testing(
        [this](quillon::battle::battle_state_t&, const logic::spawn_request_t& r) {
            requests.push_back(r);
            if (refuse)
                return std::shared_ptr<quillon::battle::unit::unit_t>();
            auto made = AddEnemy(quillon::info::unitinf_t(r.row).id(), r.cell.x, r.cell.y, r.level);
            made->dir = r.facing;
            if (spawned_life > 0.0)
                made->set_life(spawned_life, false);
            return std::static_pointer_cast<quillon::battle::unit::unit_t>(made);
        });
    NewRecord();
    logic::moved_units().clear();
}

void SummonBench::TearDown() {
    logic::set_unit_spawner_for_testing(nullptr);
    logic::set_summon_services_for_testing(std::nullopt);
    logic::set_valet_maker_for_testing({});
    logic::set_special_mode_query_for_testing(nullptr);
    quillon::data::drop_btparam_store();
    quillon::data::set_battle_texts(nullptr);
    quillon::btText::reset();
    logic::moved_units().clear();
    action.reset();
    record.reset();
    BattleBench::TearDown();
}

void SummonBench::UseTexts(const std::string& json) {
    files.set(u"btText", testsupport::tagged_from_json(json));
    quillon::btText::reset();
    quillon::btText::install_text_source();
}

void SummonBench::UseStunCondition() {
    SetTable(u"btCondition", "condition",
             R"([{"id": 603979825, "durations": [3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3]}])");
    SetTable(u"btPassive", "passive", R"([{"source_id": 603979825, "passive_id": 1, "kind": 900}])");
}

void SummonBench::NewRecord() {
    record = std::make_unique<quillon::battle::act::action_t>();
    record->state = &Battle();
}

} // namespace battletest
