// Shared set-up of the sound tests: a pumped DirectSound device, a message-only main window, a fake clock
// that drives the window timers, and the log captured as text.
#pragma once

#include "app/DirectSound.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace soundtest {

class SoundWorld : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Mixes frames of the device's output synchronously (44.1 kHz stereo samples).
    std::vector<int16_t> Pump(unsigned frames);
    // Moves the clock on, fires the timers that are due and dispatches the messages they post.
    void Advance(unsigned milliseconds);

    HWND window = nullptr;
    std::string log;
};

// A buffer that forwards every call to a real one; tests override single calls.
class DelegatingBuffer : public IDirectSoundBuffer8 {
  public:
    explicit DelegatingBuffer(IDirectSoundBuffer8* inner) : inner(inner) {}
    HRESULT QueryInterface(REFIID iid, void** out) override { return inner->QueryInterface(iid, out); }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override;
    HRESULT GetCaps(LPDSBCAPS c) override { return inner->GetCaps(c); }
    HRESULT GetCurrentPosition(LPDWORD p, LPDWORD w) override { return inner->GetCurrentPosition(p, w); }
    HRESULT GetFormat(LPWAVEFORMATEX f, DWORD s, LPDWORD w) override { return inner->GetFormat(f, s, w); }
    HRESULT GetVolume(LPLONG v) override { return inner->GetVolume(v); }
    HRESULT GetPan(LPLONG p) override { return inner->GetPan(p); }
    HRESULT GetFrequency(LPDWORD f) override { return inner->GetFrequency(f); }
    HRESULT GetStatus(LPDWORD s) override { return inner->GetStatus(s); }
    HRESULT Lock(DWORD o, DWORD b, LPVOID* p1, LPDWORD n1, LPVOID* p2, LPDWORD n2, DWORD f) override {
        return inner->Lock(o, b, p1, n1, p2, n2, f);
    }
    HRESULT Play(DWORD a, DWORD b, DWORD f) override { return inner->Play(a, b, f); }
    HRESULT SetCurrentPosition(DWORD p) override { return inner->SetCurrentPosition(p); }
    HRESULT SetFormat(LPCWAVEFORMATEX f) override { return inner->SetFormat(f); }
    HRESULT SetVolume(LONG v) override { return inner->SetVolume(v); }
    HRESULT SetPan(LONG p) override { return inner->SetPan(p); }
    HRESULT SetFrequency(DWORD f) override { return inner->SetFrequency(f); }
    HRESULT Stop() override { return inner->Stop(); }
    HRESULT Unlock(LPVOID p1, DWORD n1, LPVOID p2, DWORD n2) override {
        return inner->Unlock(p1, n1, p2, n2);
    }
    HRESULT Restore() override { return inner->Restore(); }
    HRESULT GetOutputLevel(LPDWORD l) override { return inner->GetOutputLevel(l); }

    IDirectSoundBuffer8* inner;
    ULONG refs = 1;

  protected:
    virtual ~DelegatingBuffer() = default;
};

} // namespace soundtest
