#include "tests/support/camp/CampFixture.h"

#include "camp/battle_seams.h"
#include "camp/camp_globals.h"
#include "data/CampIo.h"
#include "data/GameState.h"
#include "qlib/any.h"
#include "ui/widget/menu/menu.h"

namespace camptest {

using namespace quillon;

std::shared_ptr<void> recording_seams_t::notice(const std::u16string& text, std::function<void()> on_close) {
    notices.push_back(text);
    if (!make_boxes)
        return nullptr;
    notice_closers.push_back(std::move(on_close));
    return std::make_shared<int>(1);
}

std::shared_ptr<void> recording_seams_t::query(const std::u16string& question, const std::u16string& yes,
                                               std::function<void(bool)> answer) {
    if (!make_boxes)
        return nullptr;
    queries.push_back({question, yes, std::move(answer)});
    return std::make_shared<int>(2);
}

void recording_seams_t::auto_save(bool enabled, bool refresh, bool with_caption) {
    saves.push_back({enabled, refresh, with_caption});
    battle_seams_t::auto_save(enabled, refresh, with_caption);
}

std::optional<std::u16string> text_source_t::text(int32_t group, int32_t id) {
    return text_at(group, id, 0);
}

std::optional<std::u16string> text_source_t::text_at(int32_t group, int32_t id, int32_t n) {
    const std::vector<std::u16string>* entry = nullptr;
    if (group == 0) {
        auto it = texts.find(id);
        entry = it == texts.end() ? nullptr : &it->second;
    } else {
        auto it = grouped.find({group, id});
        entry = it == grouped.end() ? nullptr : &it->second;
    }
    if (!entry || n < 0 || size_t(n) >= entry->size())
        return std::nullopt;
    return (*entry)[size_t(n)];
}

bool counting_process_t::Update(double dt) {
    ++updates;
    last_dt = dt;
    was_top = GetTopProcess() == this;
    if (CProcess* camp = CProcess::Find("Camp"))
        camp_enabled_seen = camp->updateEnabled_;
    return true;
}

plain_node_t::plain_node_t(const std::shared_ptr<plain_node_t>& self, camp::system_t* system,
                           const path_t& path, int32_t rows)
    : menu_node_t(self, system, path), rows(rows) {
    build();
}

void plain_node_t::build() {
    make_default_menu([this](widget::menu::menu_t& widget, store_t&) {
        for (int32_t i = 0; i < rows; ++i)
            widget.add_text(u"row", any::CAny::scalar(2, int32_t(i + 1)), 0xffffffff, 0);
    });
}

void plain_node_t::on_decide(menu2::CMenu2Item*, const any::CAny& value, const inputter::state_t&, bool) {
    int32_t v = 0;
    camp::int_of(&value, v);
    decided.push_back(v);
    if (close_on_decide)
        suicide();
}

void CampTest::SetUp() {
    CoreTest::SetUp();
    data::init_game_state();
    camp::set_battle_seams_for_testing(&seams);
    data::set_battle_texts(&texts);
}

void CampTest::TearDown() {
    camp::release_camp_process();
    camp::camp_globals().reset();
    camp::set_battle_seams_for_testing(nullptr);
    data::set_battle_texts(nullptr);
    CoreTest::TearDown();
}

std::shared_ptr<camp::system_t> CampTest::MakeSystem(std::shared_ptr<camp::facilitator_t> facility) {
    return pre_shared::make_pre_shared<camp::system_t>(
        camp::system_t::setup_t{std::move(facility), std::make_shared<camp::camp_io_t>()});
}

void CampTest::Step(camp::system_t& system, double dt) {
    system.step(nullptr, false, dt);
}

} // namespace camptest
