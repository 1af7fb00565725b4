// The process-wide state of the scenario player's frame: the page wait and the automatic mode's timers, the
// reveal clock, fades and curtain, the blocks on the script step and the input memory between frames.
// Window thread only.
#pragma once

#include <cstdint>

namespace scenario {

extern int32_t pageWaiting;      // a page is on screen and waits for the player
extern int32_t pageWaitingSaved; // restored into pageWaiting when the automatic mode is switched off
extern uint32_t autoWaitMs;      // countdown of the automatic advance
extern uint32_t autoWaitSaved;   // the value it started from
extern double autoWaitUntil;     // system-timer seconds the automatic advance waits for (0 = none)
extern double pageEndWait;       // pause still due after the page's last glyph
extern bool advancePending;      // a wheel advance came while the text was being revealed
extern double glyphClock;        // clock of the glyph events
extern float messageFadeTimer;   // fade of the message back and frame
extern double curtainTime;       // the screen curtain; the top label waits while it runs
extern bool curtainClosing;
extern int32_t scriptBusy;     // non-zero keeps the top label from running
extern bool choiceRunning;     // a choice menu is running
extern int32_t wheelAccum;     // wheel movement since the last wheel gesture
extern double wheelBlockTimer; // while positive, wheel gestures are ignored
extern double inputBlockTimer; // while positive, the first input of the frame is ignored too
extern bool inputLatched;      // input waits until every advance, cancel and direction input is released
extern bool stickReleased;
extern uint16_t padKey;
extern double padKeyTimer;
extern bool padKeyFirst;
extern bool restartRequested;
extern int32_t systemMenuOpen;
extern uint32_t playMilliseconds; // total play time

} // namespace scenario
