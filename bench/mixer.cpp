// Mixer throughput: many playing voices rendered to 44.1 kHz stereo, as the audio callback does.
#include "platform/dsound/dsound.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace bench_mixer {

namespace {

void MixVoices(benchmark::State& state, DWORD rate, WORD channels) {
    DirectSoundSetPumpMode(true);
    IDirectSound8* ds = nullptr;
    DirectSoundCreate8(nullptr, &ds, nullptr);
    ds->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
    WAVEFORMATEX f{WAVE_FORMAT_PCM, channels, rate, rate * channels * 2, (WORD)(channels * 2), 16, 0};
    std::vector<IDirectSoundBuffer*> voices;
    for (int v = 0; v < state.range(0); ++v) {
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN;
        desc.dwBufferBytes = rate * f.nBlockAlign;
        desc.lpwfxFormat = &f;
        IDirectSoundBuffer* b = nullptr;
        ds->CreateSoundBuffer(&desc, &b, nullptr);
        void *p1, *p2;
        DWORD n1, n2;
        b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER);
        auto* s = static_cast<int16_t*>(p1);
        for (DWORD i = 0; i < n1 / 2; ++i)
            s[i] = (int16_t)(8000 * std::sin(i * 0.05 * (v + 1)));
        b->Unlock(p1, n1, p2, n2);
        b->SetVolume(-300 * (v % 8));
        b->SetPan(-2000 + 500 * (v % 8));
        b->Play(0, 0, DSBPLAY_LOOPING);
        voices.push_back(b);
    }
    std::vector<SHORT> out(1024 * 2);
    for (auto _ : state) {
        DirectSoundPump(ds, 1024, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024 * state.range(0));
    for (auto* b : voices)
        b->Release();
    ds->Release();
    DirectSoundSetPumpMode(false);
}

void BM_MixAtOutputRate(benchmark::State& state) {
    MixVoices(state, 44100, 2);
}
void BM_MixResampledMono(benchmark::State& state) {
    MixVoices(state, 22050, 1);
}

} // namespace

BENCHMARK(BM_MixAtOutputRate)->Arg(1)->Arg(16)->Arg(64);
BENCHMARK(BM_MixResampledMono)->Arg(1)->Arg(16)->Arg(64);

} // namespace bench_mixer
