// The demo's own rows for the effects on place and possession: Mirelle reads the Blink Scroll (its own skill
// rows) and lands nearby with both valets following; the Pilfer Imp's pilfering takes one of the party's
// tonics and its purse snatch takes coins; the binding call catches the imp on its row's third fresh try. The
// whole sequence (warp, theft, capture, and the caught imp summoned back by the Call Valet, which withdraws
// the valets at her side and hides them) against a golden.
#include "battle/act/action_t.h"
#include "battle/act/actor_entries.h"
#include "battle/logic/actions/action_factory.h"
#include "battle/logic/actions/capture_actions.h"
#include "battle/logic/actions/possession_actions.h"
#include "battle/logic/actions/usage_rules.h"
#include "battle/logic/actions/valet_placement.h"
#include "battle/logic/actions/warp_t.h"
#include "battle/logic/exec_request_t.h"
#include "battle/logic/fighter_t.h"
#include "battle/state/btText.h"
#include "battle/state/dungeon_roles.h"
#include "battle/system/btSystem.h"
#include "battle/unit/enemy_unit_t.h"
#include "data/BattleTextSource.h"
#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/Items.h"
#include "data/MasterTables.h"
#include "data/StatusRecords.h"
#include "data/Valets.h"
#include "qlib/string_cast.h"
#include "tests/battle/stratum/FloorFixtures.h"
#include "tests/support/battle/BattleBench.h"
#include "tests/support/battle/EffectRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <sstream>

namespace DemoPossession_test {

namespace {

using namespace quillon::battle::logic;
namespace act = quillon::battle::act;
namespace data = quillon::data;
namespace info = quillon::info;
namespace unit = quillon::battle::unit;
namespace btText = quillon::btText;
using quillon::stratum::grid_point;

constexpr int32_t mirelle = 10, first_valet = 0x20000001, second_valet = 0x20000002, imp = 0x20001005;
constexpr int32_t blink_scroll = 0x02000008, tonic = 0x02000001, pilfer = 0x22000012,
                  purse_snatch = 0x22000013, binding_call = 0x1000010A, call_valet = 0x1000002C;

class DemoPossession : public battletest::BattleBench {
  protected:
    void SetUp() override {
        BattleBench::SetUp();
        UseDemoTables({{u"btUnit", "unit"},
                       {u"btMaster", "master"},
                       {u"btSkill", "skill"},
                       {u"btPassive", "passive"},
                       {u"btCondition", "condition"},
                       {u"btCapture", "capture"}});
        files.set(u"btText",
                  testsupport::tagged_from_json(floortest::source_file("demo/tables/btText.json")));
        btText::reset();
        btText::install_text_source();
        std::vector<std::string> rows(10, "#" + std::string(12, '1') + "#");
        rows.front() = rows.back() = std::string(14, '#');
        UsePictureFloor(rows);
        Items().clear();
        data::sections().cvalet.edit().clear();
    }
    void TearDown() override {
        Items().clear();
        data::sections().cvalet.edit().clear();
        quillon::info::reset_dungeon_style();
        data::set_battle_texts(nullptr);
        btText::reset();
        BattleBench::TearDown();
    }
    static std::vector<data::item_t>& Items() {
        return data::item_section(data::item_list_id_t::items).get_for_change().items;
    }
    const uint8_t* SkillRow(int32_t id) {
        const std::optional<info::skillinf_t> row = info::skill_row(id);
        EXPECT_TRUE(row) << std::hex << id;
        return row ? row->data() : nullptr;
    }

    act::action_t record;
    std::set<int32_t> identified;
};

TEST_F(DemoPossession, TheBlinkScrollMovesMirelleAndHerValetsFollow) {
    EXPECT_FALSE(btText::name(blink_scroll).empty());
    auto player = AddPlayer(mirelle, 2, 2);
    player->set_life(player->max_life(), false);
    std::vector<std::shared_ptr<unit::valet_unit_t>> valets{AddValet(first_valet, 3, 2),
                                                            AddValet(second_valet, 2, 3)};
    for (auto& v : valets) {
        v->set_life(50.0, false);
        Battle().register_object(v);
    }
    ASSERT_TRUE(info::unit_row(blink_scroll));
    fighter_t reader(player);
    auto warp = make_action(&record, &reader, &identified, nullptr, SkillRow(blink_scroll), nullptr);
    ASSERT_NE(dynamic_cast<warp_t*>(warp.get()), nullptr);
    fighters_t fighters{&reader};
    ASSERT_TRUE(dynamic_cast<has_global_before_compute_t&>(*warp).before_compute(fighters));
    ASSERT_EQ(fighters.size(), 3u);
    const grid_point start = player->area.low;
    for (fighter_t* f : fighters) {
        act::subject_t& s = warp->subject_of(*f->unit_ptr);
        s.count_a = 2;
        EXPECT_TRUE(warp->apply(s, *f));
    }
    EXPECT_NE(player->area.low, start);
    for (const auto& v : valets) {
        EXPECT_LE(std::abs(v->area.low.x - player->area.low.x), 2) << v->id;
        EXPECT_LE(std::abs(v->area.low.y - player->area.low.y), 2) << v->id;
    }
    EXPECT_FALSE(battletest::LogLines(record).empty());
}

TEST_F(DemoPossession, ThePilferImpTakesATonicAndCoins) {
    EXPECT_FALSE(btText::name(imp).empty());
    data::item_t tonics = data::item_ref_t(data::item_row_of(tonic), 0);
    tonics.stack() = 3;
    tonics.set_identified(true);
    Items() = {tonics};
    data::set_ivalue(3, 50);
    auto player = AddPlayer(mirelle, 2, 2);
    player->set_life(player->max_life(), false);
    auto thief = AddEnemy(imp, 3, 2);
    ASSERT_EQ(usage_rule_for_row(SkillRow(pilfer)), &steal_usage_rule);
    EXPECT_EQ(steal_usage_rule(*thief, *player, SkillRow(pilfer), 0), 0);
    fighter_t t(thief), victim(player);
    auto steal = make_action(&record, &t, &identified, nullptr, SkillRow(pilfer), nullptr);
    act::subject_t& s = steal->subject_of(*player);
    s.count_a = 2;
    ASSERT_TRUE(steal->apply(s, victim));
    EXPECT_EQ(Items().at(0).stack(), 2);
    ASSERT_EQ(thief->enemy_state().carried.size(), 1u);
    EXPECT_EQ(thief->enemy_state().carried.front().id, tonic);

    auto take = make_action(&record, &t, &identified, nullptr, SkillRow(purse_snatch), nullptr);
    ASSERT_TRUE(take->apply(s, victim));
    EXPECT_EQ(party_money(), 20);
    EXPECT_EQ(thief->enemy_state().takeable, 30);
    data::set_ivalue(3, 0);
}

TEST_F(DemoPossession, TheBindingCallCatchesTheImpOnItsThirdTry) {
    const std::optional<info::captureinf_t> row = info::capture_row(imp);
    ASSERT_TRUE(row);
    auto player = AddPlayer(mirelle, 2, 2);
    player->set_life(player->max_life(), false);
    fighter_t catcher(player);
    int32_t tries = 0;
    bool caught = false;
    while (!caught && tries < 3) {
        ++tries;
        auto target = AddEnemy(imp, 4, 4);
        target->set_life(target->max_life(), false);
        fighter_t f(target);
        auto capture = make_action(&record, &catcher, &identified, nullptr, SkillRow(binding_call), nullptr);
        ASSERT_NE(dynamic_cast<capture_t*>(capture.get()), nullptr);
        act::subject_t& s = capture->subject_of(*target);
        s.count_a = 2;
        caught = capture->apply(s, f);
        Battle().units.erase(target->id);
    }
    EXPECT_TRUE(caught);
    EXPECT_LE(tries, 3);
    EXPECT_TRUE(data::valet_exists(row->yields()));
}

// The state the sequence leaves after each step: the units, the party's items and money, what the imp
// carries, the capture counts and roster, the effect streams and the step's log lines.
std::string Describe(const char* step, quillon::battle::system_t& battle, const act::action_t& record) {
    std::ostringstream out;
    out << "step " << step << '\n';
    for (const auto& [id, u] : battle.units) {
        if (!u)
            continue;
        out << "  unit " << id << " row " << std::hex << uint32_t(u->row_id()) << std::dec << " at "
            << u->area.low.x << ',' << u->area.low.y << " life ";
        // The largest double is the stored form of "full".
        if (u->life() == DBL_MAX)
            out << "full";
        else
            out << u->life();
        if (auto* enemy = dynamic_cast<unit::enemy_unit_t*>(u.get())) {
            out << " carries";
            for (const data::item_t& item : enemy->enemy_state().carried)
                out << ' ' << std::hex << uint32_t(item.id) << std::dec << 'x' << item.stack();
            out << " takeable " << enemy->enemy_state().takeable;
        }
        out << '\n';
    }
    out << "  items";
    for (const data::item_t& item : data::item_section(data::item_list_id_t::items).get().items)
        out << ' ' << std::hex << uint32_t(item.id) << std::dec << 'x' << item.stack();
    out << "\n  money " << party_money() << "\n  cvalet";
    for (const auto& [key, count] : data::sections().cvalet.get())
        out << ' ' << std::hex << uint32_t(key) << std::dec << '=' << count;
    out << "\n  dvalet";
    for (const auto& [key, valet] : data::dvalet())
        out << ' ' << std::hex << uint32_t(key) << std::dec;
    out << "\n  streams" << std::hex;
    for (const int32_t seed : {capture_seed, theft_seed, warp_seed, valet_seed})
        out << ' ' << data::dungeon().get().seed[seed].x;
    out << std::dec << '\n';
    for (const std::u16string& line : battletest::LogLines(record))
        out << "  log " << quillon::narrow_from_wide(line.c_str(), int32_t(line.size())) << '\n';
    for (const auto& sub : record.suborders)
        if (auto* hide = dynamic_cast<const act::hide_actor_t*>(sub.get()))
            out << "  hides " << hide->unit << '\n';
    return out.str();
}

TEST_F(DemoPossession, TheScriptedSequenceOfWarpTheftCaptureAndSummonMatchesItsGolden) {
    data::dungeon_t& dungeon = data::dungeon().edit();
    for (const auto& [seed, state] :
         {std::pair{capture_seed, 0x2545F491u}, std::pair{theft_seed, 0x9E3779B9u},
          std::pair{warp_seed, 0x85EBCA6Bu}, std::pair{valet_seed, 0xC2B2AE35u}})
        dungeon.seed[seed] = quillon::Xorshift::xorshift_t<32>(state);
    data::item_t tonics = data::item_ref_t(data::item_row_of(tonic), 0);
    tonics.stack() = 3;
    tonics.set_identified(true);
    Items() = {tonics};
    data::set_ivalue(3, 50);
    auto player = AddPlayer(mirelle, 2, 2);
    player->set_life(player->max_life(), false);
    std::vector<std::shared_ptr<unit::valet_unit_t>> valets{AddValet(first_valet, 3, 2),
                                                            AddValet(second_valet, 2, 3)};
    for (auto& v : valets) {
        v->set_life(50.0, false);
        Battle().register_object(v);
    }
    auto thief = AddEnemy(imp, 9, 6);
    thief->set_life(thief->max_life(), false);
    std::string trace = Describe("start", Battle(), record);

    {
        act::action_t step;
        fighter_t reader(player);
        auto warp = make_action(&step, &reader, &identified, nullptr, SkillRow(blink_scroll), nullptr);
        ASSERT_TRUE(warp);
        fighters_t fighters{&reader};
        ASSERT_TRUE(dynamic_cast<has_global_before_compute_t&>(*warp).before_compute(fighters));
        for (fighter_t* f : fighters) {
            act::subject_t& s = warp->subject_of(*f->unit_ptr);
            s.count_a = 2;
            warp->apply(s, *f);
        }
        trace += Describe("warp", Battle(), step);
    }
    {
        act::action_t step;
        fighter_t t(thief), victim(player);
        for (const int32_t skill : {pilfer, purse_snatch}) {
            auto theft = make_action(&step, &t, &identified, nullptr, SkillRow(skill), nullptr);
            ASSERT_TRUE(theft);
            act::subject_t& s = theft->subject_of(*player);
            s.count_a = 2;
            theft->apply(s, victim);
        }
        trace += Describe("theft", Battle(), step);
    }
    int32_t caught_as = 0;
    for (int32_t attempt = 1; attempt <= 3 && caught_as == 0; ++attempt) {
        act::action_t step;
        fighter_t catcher(player), f(thief);
        auto capture = make_action(&step, &catcher, &identified, nullptr, SkillRow(binding_call), nullptr);
        ASSERT_NE(dynamic_cast<capture_t*>(capture.get()), nullptr);
        act::subject_t& s = capture->subject_of(*thief);
        s.count_a = 2;
        if (capture->apply(s, f)) {
            caught_as = info::capture_row(imp)->yields();
            // A caught unit leaves the floor alive.
            Battle().units.erase(thief->id);
        }
        trace += Describe(("capture " + std::to_string(attempt)).c_str(), Battle(), step);
    }
    ASSERT_NE(caught_as, 0) << "the attempt limit makes the third try certain";

    {
        // Called back: the Call Valet withdraws the valets at Mirelle's side and brings the caught one.
        act::action_t step;
        fighter_t caller(player);
        exec_request_t request(SkillRow(call_valet), 0, {}, false);
        request.context_value = caught_as;
        auto summon = make_action(&step, &caller, &identified, &request, SkillRow(call_valet), nullptr);
        ASSERT_TRUE(summon);
        fighters_t fighters;
        ASSERT_TRUE(dynamic_cast<has_global_before_compute_t&>(*summon).before_compute(fighters));
        std::shared_ptr<unit::unit_t> summoned;
        for (const auto& [id, u] : Battle().units)
            if (u && u->row_id() == caught_as)
                summoned = u;
        ASSERT_TRUE(summoned) << "the caught valet came";
        EXPECT_LE(std::max(std::abs(summoned->area.low.x - player->area.low.x),
                           std::abs(summoned->area.low.y - player->area.low.y)),
                  1)
            << "next to Mirelle";
        trace += Describe("summon", Battle(), step);
    }
    floortest::ExpectGoldenText("possession_sequence.txt", trace);
    data::set_ivalue(3, 0);
}

} // namespace

} // namespace DemoPossession_test
