// The world of the voice and sound tests: a pumped sound device, a program folder with short voice and sound
// files, an empty settings store, full levels and the voice state reset.
#pragma once

#include "app/DirectSound.h"
#include "app/Settings.h"
#include "app/Volume.h"
#include "qlib/FileName.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/BackVoices.h"
#include "script/scenario/PlayerState.h"
#include "script/scenario/ScenarioState.h"
#include "script/scenario/SoundCommands.h"
#include "script/scenario/VoiceTable.h"
#include "script/scenario/Voices.h"
#include "tests/support/app/SoundTestSupport.h"
#include "tests/support/platform/SoundFixtures.h"
#include "tests/support/platform/TempDir.h"
#include "tests/support/qlib/ProgramHome.h"

#include <string>
#include <vector>

namespace voicetest {

class VoiceWorld : public soundtest::SoundWorld {
  protected:
    void SetUp() override {
        testsupport::UseProgramHome(home.path(), home.path() / "game");
        SoundWorld::SetUp();
        SetupFileNameTables(u"Orvendale\\velmorra_2_trial");
        namespace qs = quillon::sound;
        qs::g_sound_level = qs::g_voice_level = qs::g_back_voice_level = qs::g_music_level = 10000;
        qs::g_voice_power = false;
        g_settings = GameSettings{};
        scenario::ResetVoiceSettingsForTesting();
        scenario::skipActive = scenario::scenarioLoading = scenario::recordDisabled = 0;
        scenario::replayMarker = 0;
        scenario::backlogReplaying = 0;
        GetScenarioState().Clear();
    }
    void TearDown() override {
        scenario::StopAllVoices();
        scenario::DestroyBackVoices();
        scenario::StopLoopingSounds();
        scenario::ResetVoiceSettingsForTesting();
        scenario::scenarioLoading = 0;
        SoundWorld::TearDown();
    }

    // A 16-bit mono file of `seconds` at 8 kHz whose samples are all `value`.
    void Write(const std::string& relative, double seconds = 0.5, int16_t value = 1000) {
        const int frames = (int)(seconds * 8000);
        home.write(
            "game/" + relative,
            soundfixtures::Wav(1, 8000, 16, soundfixtures::Pcm16(std::vector<int16_t>(frames, value))));
    }
    void Voice(const std::string& name, double seconds = 0.5) { Write("voice/" + name + ".wav", seconds); }

    static std::vector<std::u16string> VoiceNames() {
        std::vector<std::u16string> names;
        for (DSSound* s : scenario::voiceList)
            names.push_back(s && s->name ? s->name : u"");
        return names;
    }
    static size_t LiveSounds() { return g_pDirectSound ? g_pDirectSound->sounds.size() : 0; }

    testsupport::TempDir home;
};

} // namespace voicetest
