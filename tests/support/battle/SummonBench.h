// The bench of the effects that add units: battle texts served from JSON, an act record per use on the
// battle, the effect rows, an enemy maker that records every request (and refuses on demand), and every
// service the summons reach put back to its default at the end.
#pragma once

#include "battle/act/action_t.h"
#include "battle/logic/effect_action.h"
#include "battle/logic/unit_division.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace battletest {

class SummonBench : public BattleBench {
  protected:
    // A condition with a passive of its own, which the summons give and the merges carry over.
    static constexpr int32_t stun = 0x24000031;

    void SetUp() override;
    void TearDown() override;

    // Serves "btText" from JSON ({"group": {"id": "text"}}) and reads it through the battle's text source.
    void UseTexts(const std::string& json);
    // Serves "btCondition" and "btPassive" with `stun` and its passive.
    void UseStunCondition();
    // A fresh act record on the battle for the next use.
    void NewRecord();
    std::vector<std::u16string> Lines() const { return LogLines(*record); }

    EffectRows rows;
    std::vector<quillon::battle::logic::spawn_request_t> requests;
    bool refuse = false;
    // The life a made enemy gets (left as its row gives it when 0).
    double spawned_life = 0.0;
    std::unique_ptr<quillon::battle::act::action_t> record;
    std::unique_ptr<quillon::battle::logic::action_t> action;
    std::set<int32_t> identified;
};

} // namespace battletest
