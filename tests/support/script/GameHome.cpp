#include "tests/support/script/GameHome.h"

#include "script/scenario/VoiceTable.h"

namespace scripttest {

GameHome::~GameHome() {
    scenario::ForgetRememberedSpeakersForTesting();
}

} // namespace scripttest
