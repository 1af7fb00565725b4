#include "script/scenario/BackVoices.h"

#include "app/SoundCache.h"
#include "app/Settings.h"
#include "app/Volume.h"
#include "qlib/Random.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/VoiceTable.h"
#include "script/scenario/Voices.h"

#include <algorithm>
#include <limits>

namespace scenario {

std::map<int32_t, std::unique_ptr<BackVoice>> backVoiceChannels;

namespace {

BackVoice::SoundPtr Adopt(DSSound* sound) {
    return BackVoice::SoundPtr(sound, smart_ptr::t_releaser_t<DSSound>());
}

bool BackVoicesPlaying(const BackVoice::SoundPtr& s) {
    return s && (s->GetStatus() & DSBSTATUS_PLAYING);
}

int BackLevel() {
    return quillon::sound::se_level(quillon::sound::g_back_voice_level);
}

void StopBuffer(const BackVoice::SoundPtr& s) {
    if (s && s->buffer)
        s->buffer->Stop();
}

} // namespace

BackVoice::BackVoice() {
    // A zero word would leave part of the state stuck at zero for a while; each is kept non-zero.
    random.seed_random();
    for (uint32_t* word : {&random.x, &random.y, &random.z, &random.w})
        *word = *word ? *word : 1;
}

BackVoice::~BackVoice() {
    Clear();
}

void BackVoice::FadeOutCurrent() {
    if (current)
        fading.push_back({std::move(current), 1.0});
    current.reset();
}

void BackVoice::Stop() {
    FadeOutCurrent();
    bag.clear();
    enabled = 0;
    candidates.clear();
}

void BackVoice::Clear() {
    StopBuffer(current);
    current.reset();
    for (const Fading& f : fading)
        StopBuffer(f.sound);
    fading.clear();
    enabled = 0;
    bag.clear();
    candidates.clear();
    currentName.clear();
}

const BackVoice::Candidate* BackVoice::Choose() {
    if (candidates.size() < 2)
        return &candidates.back();
    if (bag.empty()) {
        for (const Candidate& c : candidates) {
            bag.push_back(&c);
            bag.push_back(&c);
        }
        for (size_t i = 1; i < bag.size(); ++i)
            std::swap(bag[i], bag[quillon::Xorshift::uniform_int(random, 0, int32_t(i))]);
    }
    const Candidate* c = bag.back();
    bag.pop_back();
    return c;
}

void BackVoice::Update(double dt) {
    for (auto it = fading.begin(); it != fading.end();) {
        if (!BackVoicesPlaying(it->sound)) {
            it = fading.erase(it);
            continue;
        }
        it->level -= 2.0 * dt;
        const double v = it->sound->levelPercent * it->level / 100.0;
        if (v <= 0) {
            StopBuffer(it->sound);
            it = fading.erase(it);
            continue;
        }
        ApplySoundVolume(it->sound.get(), quillon::sound::scale_volume(BackLevel() - 10000, v));
        ++it;
    }

    if (timer >= 0)
        timer -= dt;
    if (timer > 0)
        return;
    if (!current && !enabled)
        return;
    timer = 0.5;

    for (DSSound* s : voiceList) {
        if (!s || !(s->GetStatus() & DSBSTATUS_PLAYING))
            continue;
        bool clash = !s->name;
        if (!clash) {
            // A foreground voice of no row is not the same speaker as anyone.
            const int row = FindVoiceRow(s->name);
            clash =
                row < VoiceRowCount() && StartsWithIgnoringCase(currentName.c_str(), kVoiceTable[row].code);
        }
        if (clash) {
            FadeOutCurrent();
            return;
        }
    }

    if (current) {
        if (BackVoicesPlaying(current)) {
            if (g_settings.backMute)
                FadeOutCurrent();
            return;
        }
        current.reset();
        currentName.clear();
    }

    if (!enabled || g_settings.backMute)
        return;
    for (size_t attempt = 0; attempt < candidates.size(); ++attempt) {
        const Candidate* c = Choose();
        DSSound* raw = nullptr;
        int v = 0;
        if (FAILED(LoadVoice(c->name.c_str(), true, &raw, &v)) || !raw)
            continue;
        const int percent = std::clamp(c->volume * v / 100, 0, 100);
        current = Adopt(raw);
        currentName = c->name;
        raw->kind = quillon::sound::kVoice;
        raw->SetName(c->name.c_str());
        raw->levelPercent = percent;
        int a = BackLevel() - 10000;
        if (percent < 100)
            a = quillon::sound::scale_volume(a, percent / 100.0);
        ApplySoundVolume(raw, a);
        raw->buffer->Play(0, 0, 0);
        return;
    }
    timer = 5.0;
}

void ForceBackVoiceChecks() {
    for (auto& [number, channel] : backVoiceChannels)
        channel->timer = -std::numeric_limits<double>::min();
}

void UpdateBackVoices(double dt) {
    for (auto& [number, channel] : backVoiceChannels)
        channel->Update(dt);
}

void DestroyBackVoices() {
    for (auto& [number, channel] : backVoiceChannels)
        channel->Clear();
    backVoiceChannels.clear();
}

void BackVoiceCommand(int32_t channel, const std::vector<BackVoice::Candidate>& pairs) {
    if (channel == 0)
        return;
    std::unique_ptr<BackVoice>& slot = backVoiceChannels[channel];
    if (!slot)
        slot = std::make_unique<BackVoice>();
    slot->Stop();
    for (const BackVoice::Candidate& c : pairs)
        if (!c.name.empty())
            slot->candidates.push_back(c);
    if (!scenarioLoading)
        slot->enabled = slot->candidates.empty() ? 0 : 1;
}

void StopBackVoiceCommand(int32_t channel) {
    if (channel != 0) {
        auto it = backVoiceChannels.find(channel);
        if (it != backVoiceChannels.end())
            it->second->Stop();
        return;
    }
    for (auto& [number, c] : backVoiceChannels)
        c->Stop();
}

} // namespace scenario
