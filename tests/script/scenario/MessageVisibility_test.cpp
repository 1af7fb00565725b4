// Showing and hiding the message windows, the plane fade, and when the snapshot is due.
#include "app/D3DPlane.h"
#include "app/Process.h"
#include "app/Settings.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/MessageVisibility.h"
#include "script/scenario/MessageWindow.h"
#include "script/scenario/PlayerState.h"
#include "tests/support/script/ScenarioFixture.h"

namespace scripttest::MessageVisibility_test {
namespace {

using namespace scenario;

using MessageVisibilityTest = ScenarioFixture;

TEST_F(MessageVisibilityTest, HideAndShowWithAndWithoutDualWindows) {
    struct Case {
        int dual;
        int current;
        int before[2];
        int hidden[2];
        int shown[2];
    } cases[] = {
        {0, 0, {2, 2}, {0, 0}, {2, 0}}, {1, 0, {2, 2}, {1, 1}, {2, 2}}, {1, 0, {2, 0}, {1, 0}, {2, 0}},
        {1, 1, {1, 0}, {1, 0}, {2, 2}}, // the current window hidden: the others keep their state
        {1, 1, {2, 1}, {1, 1}, {2, 2}},
    };
    for (const Case& c : cases) {
        dualWindows = c.dual;
        currentMessageWindow = c.current;
        for (int i = 0; i < 2; ++i)
            messageWindows[i].state = c.before[i];
        HideMessageWindows(false);
        EXPECT_EQ(messageWindows[0].state, c.hidden[0]) << c.dual << c.current << c.before[0] << c.before[1];
        EXPECT_EQ(messageWindows[1].state, c.hidden[1]) << c.dual << c.current << c.before[0] << c.before[1];
        ShowMessageWindows();
        EXPECT_EQ(messageWindows[0].state, c.shown[0]) << c.dual << c.current << c.before[0] << c.before[1];
        EXPECT_EQ(messageWindows[1].state, c.shown[1]) << c.dual << c.current << c.before[0] << c.before[1];
    }
}

TEST_F(MessageVisibilityTest, FadingRunsTheTimerAndTheCallbackSlidesAndFadesThePlanes) {
    HideMessageWindows(false);
    EXPECT_FLOAT_EQ(messageFadeTimer, 0.2f);
    g_settings.advEffectEnable = 0;
    ShowMessageWindows();
    EXPECT_FLOAT_EQ(messageFadeTimer, 0.0f);
    HideMessageWindows(true);
    EXPECT_FLOAT_EQ(messageFadeTimer, 0.0f);
    g_settings.advEffectEnable = 1;

    D3DPlane plane;
    CurrentWindow().state = 0;
    messageFadeTimer = 0.1f; // half way out
    MessagePlaneCallback(&plane, 0, reinterpret_cast<void*>((intptr_t)1));
    EXPECT_NEAR(plane.pivotX, 2.0f, 1e-5);
    EXPECT_EQ(plane.color, 0xFF808080u);
    MessagePlaneCallback(&plane, 0, reinterpret_cast<void*>((intptr_t)0));
    EXPECT_NEAR(plane.pivotY, -2.0f, 1e-5) << "the shadow slides the other way";
    g_settings.wndColor = 0x99FFFFFF;
    MessagePlaneCallback(&plane, 0, reinterpret_cast<void*>((intptr_t)5));
    EXPECT_EQ(plane.color, ((0x99u * 128u / 255u) << 24) | 0xFFFFFFu);
    CurrentWindow().state = 2;
    messageFadeTimer = 0;
    MessagePlaneCallback(&plane, 0, reinterpret_cast<void*>((intptr_t)5));
    EXPECT_EQ(plane.color, 0x99FFFFFFu);
}

bool Busy() {
    return true;
}

TEST_F(MessageVisibilityTest, TheSnapshotIsDueOnlyOnACalmScreen) {
    snapshotRequest = 0;
    snapshotArmed = 1;
    snapshotLocked = 0;
    SetSnapshotProbe(SnapshotProbe{&Busy, nullptr});
    UpdateSnapshotState();
    EXPECT_EQ(sceneAnimating, 1);
    EXPECT_EQ(savesDue, 0);
    EXPECT_EQ(snapshotRequest, 0);
    SetSnapshotProbe({});
    UpdateSnapshotState();
    EXPECT_EQ(savesDue, 1);
    EXPECT_EQ(snapshotRequest, 1);
    snapshotRequest = 0;
    textClearedMark = 1;
    UpdateSnapshotState();
    EXPECT_EQ(textCleared, 1);
    EXPECT_EQ(savesDue, 0);
    EXPECT_EQ(textClearedMark, 0);
    EXPECT_EQ(snapshotRequest, 0);
    systemMenuOpen = 1;
    UpdateSnapshotState();
    EXPECT_EQ(savesDue, 0);
    systemMenuOpen = 0;
    {
        // A Yes/No box over the scene (the system menus' process holds it): the screen is not the scene.
        CProcess box("SystemMenu");
        snapshotRequest = 0;
        UpdateSnapshotState();
        EXPECT_EQ(savesDue, 0);
        EXPECT_EQ(snapshotRequest, 0);
    }
    UpdateSnapshotState();
    EXPECT_EQ(snapshotRequest, 1) << "the box gone, the scene is taken again";
}

} // namespace
} // namespace scripttest::MessageVisibility_test
