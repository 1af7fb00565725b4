// A battle test over a real script core: game variables set by the test, a recording presentation for every
// battle made, and the battle's program-wide values and process put back afterwards.
#pragma once

#include "battle/system/btSystem.h"
#include "tests/support/battle/FakeUnit.h"
#include "tests/support/battle/RecordingPresentation.h"
#include "tests/support/script/ScriptFixture.h"

#include <memory>
#include <vector>

namespace battletest {

class BattleFixture : public scripttest::ScriptFixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces every integer game variable (index = position).
    static void SetVariables(const std::vector<int32_t>& values);
    // A battle core made as the process factory makes it.
    static std::shared_ptr<quillon::battle::system_t> MakeBattle(bool first = false, bool second = false);

    std::shared_ptr<RecordingPresentation> presentation = std::make_shared<RecordingPresentation>();

  private:
    std::unique_ptr<PresentationInstaller> installer_;
    std::vector<int32_t> saved_variables_;
};

} // namespace battletest
