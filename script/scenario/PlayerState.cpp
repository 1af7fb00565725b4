#include "script/scenario/PlayerState.h"

namespace scenario {

int32_t pageWaiting = 0;
int32_t pageWaitingSaved = 0;
uint32_t autoWaitMs = 0;
uint32_t autoWaitSaved = 0;
double autoWaitUntil = 0;
double pageEndWait = 0;
bool advancePending = false;
double glyphClock = 0;
float messageFadeTimer = 0;
double curtainTime = 0;
bool curtainClosing = false;
int32_t scriptBusy = 0;
bool choiceRunning = false;
int32_t wheelAccum = 0;
double wheelBlockTimer = 0;
double inputBlockTimer = 0;
bool inputLatched = false;
bool stickReleased = true;
uint16_t padKey = 0;
double padKeyTimer = 0;
bool padKeyFirst = true;
bool restartRequested = false;
int32_t systemMenuOpen = 0;
uint32_t playMilliseconds = 0;

} // namespace scenario
