// Battle HUD tests: a scene core over the recording fake device and the fixed-advance text engine (a 20-unit
// font draws 10 pixels a character), stepped and fed input by hand, with battle texts, key and pad names,
// the key configuration and the window sounds of the test's own.
#pragma once

#include "battle/interface/interface_t.h"
#include "data/BattleTextSource.h"
#include "data/KeyConfig.h"
#include "scene/has_3d.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/ui/Menu2Fixture.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace battletest {

// Battle texts from a map: (group, id) -> elements (element 0 is the text itself).
class TextTable : public quillon::data::battle_text_source_t {
  public:
    std::optional<std::u16string> text(int32_t group, int32_t id) override { return text_at(group, id, 0); }
    std::optional<std::u16string> text_at(int32_t group, int32_t id, int32_t n) override;

    std::map<std::pair<int32_t, int32_t>, std::vector<std::u16string>> texts;
};

// Key names: a letter or digit key is its character; a few keys have names of their own ("Enter", "Esc",
// "Ctrl", "Shift", "Tab", "Space", "Back", "Left", "Up", "Right", "Down", "Home", "End", "PgUp", "PgDn",
// "Ins", "Del"). Pad button b is "Xb" in the XInput naming and "Db" in the DirectInput naming.
std::u16string TestKeyName(UINT vk);

class HudTest : public uitest::Menu2Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The presentation on the test's core (made on first use) and its cockpit.
    quillon::Interface::interface_t& Presentation();
    quillon::Interface::cockpit_t& Cockpit();
    // One step of the core's advance list.
    void Step(double dt = 0.1, bool live = true, bool forward = true);
    // One input dispatch to the core's input nodes; the state is returned so that tests see whether the
    // input was used.
    quillon::inputter::state_t Input(bool fresh = true);
    // The core's draw list prepared and drawn under the layout matrix.
    void Draw();
    // The keyboard and mouse of the input layer: pressed now, released in the previous poll.
    void PressKey(UINT vk);
    void PressMouse(int button);
    void PressPad(int button);
    // Everything released in both polls.
    void ReleaseAll();

    std::shared_ptr<scenetest::test_core> core;
    std::unique_ptr<quillon::core::has_3d_t> layer;
    quillon::Interface::scene_record_t record;
    quillon::Interface::interface_t handle;
    TextTable texts;
    std::vector<std::u16string> sounds;
    quillon::data::KEYCFG saved_keys = quillon::data::KEYCFG::blank();
    testsupport::TempDir home;
};

} // namespace battletest
