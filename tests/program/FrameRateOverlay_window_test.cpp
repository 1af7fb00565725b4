// The frame-rate overlay (Shift+I) over the running demo in full screen: drawn at the screen's top left while
// it is on, and gone from the whole screen once it is off again, also when a quick load ran while it was
// shown (the load's script lays out its text at the frame's end, before the overlay is drawn).
#include "app/MainLoop.h"
#include "qlib/RegistrySettings.h"
#include "script/scenario/MessageFrame.h"
#include "tests/program/DemoRun.h"
#include "tests/support/platform/SdlEvents.h"

#include <memory>

namespace FrameRateOverlay_window_test {

namespace {

using namespace demorun;

// Shift+I, as the accelerator takes it.
Action ToggleOverlay() {
    return Do([] {
        testsupport::PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, true, KMOD_LSHIFT);
        testsupport::PushKey(SDL_SCANCODE_I, SDLK_i, true, KMOD_LSHIFT);
        testsupport::PushKey(SDL_SCANCODE_I, SDLK_i, false, KMOD_LSHIFT);
        testsupport::PushKey(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, false);
    });
}

// A click on one of the message frame's buttons, placed where the frame shows it when the click begins.
Action ClickFrameButton(int button) {
    auto click = std::make_shared<Action>();
    return [button, click](const std::string& log) {
        if (!*click) {
            RECT r{};
            scenario::GetFrameButtonRect(&r, button, false);
            *click = ClickAt((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        }
        return (*click)(log);
    };
}

// F12, done once the picture is written.
std::vector<Action> Screenshot(std::vector<uint32_t>* pixels, uint32_t* w, uint32_t* h) {
    auto before = std::make_shared<size_t>();
    return {Do([before] {
                *before = Screenshots().size();
                Shot();
            }),
            WaitUntil([before] { return Screenshots().size() > *before; }),
            Do([=] { *pixels = Pixels(Screenshots().back(), w, h); })};
}

// The overlay's green figures within a rectangle of the picture.
size_t GreenPixels(const std::vector<uint32_t>& p, uint32_t w, uint32_t x0, uint32_t y0, uint32_t x1,
                   uint32_t y1) {
    size_t n = 0;
    for (uint32_t y = y0; y < y1; ++y)
        for (uint32_t x = x0; x < x1; ++x) {
            const uint32_t c = p[(size_t)y * w + x];
            n += ((c >> 8) & 0xFF) > 160 && ((c >> 16) & 0xFF) < 100 && (c & 0xFF) < 100;
        }
    return n;
}

// The screen's left eighth below its middle holds only the floor, the message window's edge and its
// background, each a level band: pixels that differ from their row's last pixel there are something drawn
// over them.
size_t MarksLeftOfTheText(const std::vector<uint32_t>& p, uint32_t w, uint32_t h) {
    size_t n = 0;
    const uint32_t right = w / 8 - 1;
    for (uint32_t y = h / 2; y < h; ++y)
        for (uint32_t x = 0; x < right; ++x)
            n += !Near(p[(size_t)y * w + x], p[(size_t)y * w + right] & 0xFFFFFF, 12);
    return n;
}

class FrameRateOverlayTest : public DemoGameTest {};

TEST_F(FrameRateOverlayTest, OnceOffAgainAfterAQuickLoadNothingOfItStaysOnTheScreen) {
    RegWriteDword(1, u"main", u"Fullscreen");
    std::vector<uint32_t> on, off;
    uint32_t w = 0, h = 0;
    RunActions(Join({{ClickAfter("[demo] top"), WaitFor("[demo] page 1"), ToggleOverlay(), WaitFrames(10),
                      ClickFrameButton(scenario::QSAVE), WaitFrames(10), ClickAfter("[demo] page 1"),
                      WaitFor("[demo] page 2"), ClickFrameButton(scenario::QLOAD),
                      WaitFor("[demo] page 2", 2), WaitFrames(10)},
                     Screenshot(&on, &w, &h),
                     {ToggleOverlay(), WaitFrames(10)},
                     Screenshot(&off, &w, &h)}));
    ASSERT_EQ(w, 1920u);
    ASSERT_EQ(on.size(), (size_t)w * h);
    ASSERT_EQ(off.size(), on.size());
    EXPECT_GT(GreenPixels(on, w, 0, 0, w / 8, h / 12), 100u) << "the overlay was shown";
    EXPECT_EQ(GreenPixels(off, w, 0, 0, w, h), 0u);
    EXPECT_EQ(MarksLeftOfTheText(on, w, h), 0u) << "with the overlay on";
    EXPECT_EQ(MarksLeftOfTheText(off, w, h), 0u) << "with the overlay off";
}

} // namespace

} // namespace FrameRateOverlay_window_test
