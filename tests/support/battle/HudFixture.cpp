#include "tests/support/battle/HudFixture.h"

#include "battle/interface/hud/cockpit_t.h"
#include "battle/interface/hud/hud_support.h"
#include "scene/has_3d.h"
#include "qlib/FileName.h"
#include "scene/core.h"

#include <cstdlib>
#include <string>

namespace battletest {

using namespace quillon;

std::optional<std::u16string> TextTable::text_at(int32_t group, int32_t id, int32_t n) {
    auto found = texts.find({group, id});
    if (found == texts.end() || n < 0 || size_t(n) >= found->second.size())
        return std::nullopt;
    return found->second[size_t(n)];
}

std::u16string TestKeyName(UINT vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return std::u16string(1, char16_t(vk));
    switch (vk) {
    case VK_RETURN:
        return u"Enter";
    case VK_ESCAPE:
        return u"Esc";
    case VK_LCONTROL:
        return u"Ctrl";
    case VK_LSHIFT:
        return u"Shift";
    case VK_TAB:
        return u"Tab";
    case VK_SPACE:
        return u"Space";
    case VK_BACK:
        return u"Back";
    case VK_LEFT:
        return u"Left";
    case VK_UP:
        return u"Up";
    case VK_RIGHT:
        return u"Right";
    case VK_DOWN:
        return u"Down";
    case VK_HOME:
        return u"Home";
    case VK_END:
        return u"End";
    case VK_PRIOR:
        return u"PgUp";
    case VK_NEXT:
        return u"PgDn";
    case VK_INSERT:
        return u"Ins";
    case VK_DELETE:
        return u"Del";
    default:
        return u"?";
    }
}

namespace {

std::u16string pad_text(const char* group, int id) {
    const std::string g(group);
    return (g == "pad_dinput" ? u"D" : u"X") + std::u16string(1, char16_t(u'0' + id % 10));
}

} // namespace

void HudTest::SetUp() {
    Menu2Test::SetUp();
    setenv("XDG_DATA_HOME", home.path().c_str(), 1);
    SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
    core = MakeCore();
    data::set_battle_texts(&texts);
    Interface::set_hud_sound_player_for_testing([this](const char16_t* name) { sounds.emplace_back(name); });
    SetKeyNameSource({&TestKeyName, &pad_text});
    saved_keys.assign(data::KEYCFG::instance());
    data::KEYCFG::instance().assign(data::KEYCFG::defaults());
}

void HudTest::TearDown() {
    handle = Interface::interface_t();
    layer.reset();
    core.reset();
    data::KEYCFG::instance().assign(saved_keys);
    SetKeyNameSource({});
    Interface::set_hud_sound_player_for_testing(nullptr);
    data::set_battle_texts(nullptr);
    unsetenv("XDG_DATA_HOME");
    Menu2Test::TearDown();
}

Interface::interface_t& HudTest::Presentation() {
    if (!handle.owner) {
        layer = std::make_unique<core::has_3d_t>();
        layer->attach(*core);
        Interface::interface_t::make(handle, *layer, nullptr, &record);
    }
    return handle;
}

Interface::cockpit_t& HudTest::Cockpit() {
    return *Presentation().implement->cockpit;
}

void HudTest::Step(double dt, bool live, bool forward) {
    inputter::state_t step;
    step.running = live;
    step.accepts_input = forward;
    step.dt = dt;
    step.running_dt = live ? dt : 0.0;
    core->advancers->sort_if_stale();
    core->advancers->for_each(step);
}

inputter::state_t HudTest::Input(bool fresh) {
    inputter::state_t state;
    state.running = state.accepts_input = true;
    state.fresh_input = fresh;
    state.inputters = core->inputters.get();
    core->inputters->dispatch(state);
    return state;
}

void HudTest::Draw() {
    const graphic::draw_context_t root = uitest::context();
    core->drawers->sort_if_stale();
    core->drawers->for_each(root);
    core->drawers->draw_all(root);
}

void HudTest::PressKey(UINT vk) {
    in->keys_[vk] = 0x80;
    in->previousKeys_[vk] = 0;
}

void HudTest::PressMouse(int button) {
    in->mouse_state_.buttons[button] = 0x80;
    in->previousMouse_.buttons[button] = 0;
}

void HudTest::PressPad(int button) {
    in->pad_state_.js.rgbButtons[button] = 0x80;
    in->previousPad_.js.rgbButtons[button] = 0;
}

void HudTest::ReleaseAll() {
    std::fill(std::begin(in->keys_), std::end(in->keys_), BYTE(0));
    std::fill(std::begin(in->previousKeys_), std::end(in->previousKeys_), BYTE(0));
    in->mouse_state_ = MouseState{};
    in->previousMouse_ = MouseState{};
    reset_joystick_state(&in->pad_state_.js);
    reset_joystick_state(&in->previousPad_.js);
}

} // namespace battletest
