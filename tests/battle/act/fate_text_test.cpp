// The log line of a beaten unit with the demo's texts: a special defeat, the party that beat it (the culprit
// or else the acting unit, coloured by its side), and the plain falls by text kind.
#include "battle/act/action_t.h"
#include "battle/act/fate_text.h"
#include "battle/state/btText.h"
#include "data/BattleTextSource.h"
#include "tests/support/battle/BattleBench.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace fate_text_test {

namespace {

using namespace quillon;
namespace act = quillon::battle::act;

constexpr int32_t brannoc = 0x20000001, ilsa = 0x20000002, rat = 0x20001001;

class FateText : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        files.set(u"btText", testsupport::tagged_from_json(battletest::DemoTableFile("btText.json")));
        btText::reset();
        btText::install_text_source();
        action.user.row_id = brannoc;
        action.user.group = 0x01;
        row.fill(0);
    }
    void TearDown() override {
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    std::string Line(int32_t kind, bool special = false, std::shared_ptr<act::linked_t> culprit = nullptr) {
        act::result_entry_t entry;
        entry.row_id = rat;
        row[70] = special ? 0x02 : 0x00;
        entry.row = row.data();
        entry.fate_cause = kind;
        entry.culprit = std::move(culprit);
        const std::u16string text = act::fate_text(entry, action);
        return std::string(text.begin(), text.end());
    }
    act::action_t action;
    std::array<uint8_t, 76> row;
};

TEST_F(FateText, TheLineByHowTheUnitFell) {
    EXPECT_EQ(Line(0), "[ff8000]Cave Rat[] is defeated.");
    EXPECT_EQ(Line(3), "[ff8000]Cave Rat[] is destroyed.");
    EXPECT_EQ(Line(2), "[ff8000]Cave Rat[] was beaten by [80ffff]Brannoc[].");
    EXPECT_EQ(Line(2, true), "[ff8000]Cave Rat[] crumbles to dust.") << "a special defeat wins";
    // The culprit names the party; an enemy party is orange.
    auto culprit = std::make_shared<act::linked_t>();
    culprit->row_id = rat;
    culprit->group = 0;
    EXPECT_EQ(Line(2, false, culprit), "[ff8000]Cave Rat[] was beaten by [ff8000]Cave Rat[].");
    culprit->row_id = ilsa;
    culprit->group = 0x02;
    EXPECT_EQ(Line(2, false, culprit), "[ff8000]Cave Rat[] was beaten by [80ffff]Ilsa[].");
}

} // namespace

} // namespace fate_text_test
