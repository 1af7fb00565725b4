#include "tests/tools/efftest/BenchFixture.h"

#include "effects/EffectView.h"
#include "platform/d3dx9/d3dx9fieldfx.h"
#include "tests/support/platform/PictureFixtures.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace efftest {

namespace {

lumenta::BenchInput g_input;

lumenta::BenchInput ReadFake() {
    return g_input;
}

std::string ToString(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

void WriteCharacterSprite(const testsupport::TempDir& folder, const std::string& name,
                          const std::vector<std::string>& motions, int frameMs, bool withSheet) {
    std::vector<sprctool::Cell> cells;
    for (uint16_t f = 1; f <= 4; ++f)
        cells.push_back({0, f, int16_t((f - 1) * 32), 0, 32, 32, -16, -32});
    std::vector<sprctool::Animation> animations;
    const std::string text = "s" + std::to_string(frameMs) + " p1-4";
    for (const std::string& motion : motions)
        for (const char* suffix : {"_1", "_3"})
            animations.push_back({motion + suffix, text});
    const std::string sheet = withSheet ? name + "_sheet.png" : "";
    folder.write("sprite/" + name + ".spr",
                 ToString(spritetest::SpriteBytes(spritetest::Source("SPA5", cells, animations, sheet))));
    if (withSheet)
        folder.write("sprite/" + sheet,
                     imagefixtures::FlatPicture(d3dxpic::FileKind::Png, 128, 32, 0xFFFFFFFF,
                                                d3dxpic::PixelFormat::A8R8G8B8));
}

void CopyDemoFile(const testsupport::TempDir& folder, const std::string& relative) {
    std::ifstream in(std::string(VELMORRA_GAME_DIR) + "/" + relative, std::ios::binary);
    ASSERT_TRUE(in) << relative << " is not in the game folder";
    folder.write(relative, std::string((std::istreambuf_iterator<char>(in)), {}));
}

lumenta::BenchInput& FakeInput() {
    return g_input;
}

void NextInputFrame() {
    std::memcpy(g_input.previousKeys, g_input.keys, sizeof g_input.keys);
    std::memcpy(g_input.previousButtons, g_input.buttons, sizeof g_input.buttons);
    std::memcpy(g_input.previousPadButtons, g_input.padButtons, sizeof g_input.padButtons);
    g_input.wheel = 0;
    g_input.mouseDx = g_input.mouseDy = 0;
}

void BenchTest::SetUp() {
    D3DXRegisterFieldEffects();
    InstallFieldModels();
    lumenta::ObjectList().clear();
    lumenta::FieldEnvironment() = _FLDPERS();
    CEffect::ClearAll();
    g_input = lumenta::BenchInput{};
    g_input.hasKeyboard = g_input.hasMouse = true;
    g_input.client = RECT{0, 0, 1280, 720};
    lumenta::SetBenchInputSource(&ReadFake);
}

void BenchTest::TearDown() {
    lumenta::ObjectList().clear();
    CEffect::ClearAll();
    WaitSkinning();
    lumenta::FieldEnvironment() = _FLDPERS();
    lumenta::SetBenchInputSource(nullptr);
    SetFieldModels(nullptr);
    SetModelFieldHooks({});
    CEffectView::Get()->valid = 0;
}

} // namespace efftest
