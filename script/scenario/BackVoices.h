// Background voices: numbered channels that murmur short voice clips one after another in a shuffled order,
// falling silent with a short fade while the speaker of their clip says a foreground line or while the
// background voices are muted. Window thread only.
#pragma once

#include "app/DirectSound.h"
#include "qlib/Xorshift.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace scenario {

class BackVoice {
  public:
    struct Candidate {
        std::u16string name;
        int32_t volume = 100;
    };
    using SoundPtr = std::shared_ptr<DSSound>;
    struct Fading {
        SoundPtr sound;
        double level = 1.0;
    };

    BackVoice();
    ~BackVoice();
    BackVoice(const BackVoice&) = delete;
    BackVoice& operator=(const BackVoice&) = delete;

    // Fades the current clip out and forgets the candidates.
    void Stop();
    // Stops everything at once (the channel is destroyed).
    void Clear();
    void Update(double dt);
    // The next candidate to try: the only one, or the last of the bag (refilled with every candidate twice
    // and shuffled when empty). Needs at least one candidate.
    const Candidate* Choose();

    std::vector<Candidate> candidates;
    std::vector<const Candidate*> bag;
    quillon::Xorshift::xorshift_t<128> random;
    SoundPtr current;
    std::deque<Fading> fading;
    std::u16string currentName;
    uint8_t enabled = 0;
    double timer = 0.0;

  private:
    void FadeOutCurrent();
};

// Channels by number (never 0).
extern std::map<int32_t, std::unique_ptr<BackVoice>> backVoiceChannels;

// Every channel re-checks at its next update (a foreground voice started or stopped).
void ForceBackVoiceChecks();
void UpdateBackVoices(double dt);
// Clears and destroys every channel (the game shuts down).
void DestroyBackVoices();

// Script bodies: _backvoice (channel, then up to ten name/volume pairs; empty names are skipped) and
// _stopbackvoice (a channel, or 0 for all).
void BackVoiceCommand(int32_t channel, const std::vector<BackVoice::Candidate>& pairs);
void StopBackVoiceCommand(int32_t channel);

} // namespace scenario
