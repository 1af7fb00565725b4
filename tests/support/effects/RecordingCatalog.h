// A catalog for factory tests: records every call as text ("Name(args)": P position, T target, R request,
// numbers as %g, colours as 0xAARRGGBB, points as (x, y, z), names quoted, E for an effect, E0 for null),
// and the colour lookups as "Lookup(selector)". Calls may hand back a fresh probe effect, registered with
// `registerMode`; timed calls answer `answeredTime`. Also records the effect sounds of a request:
// the ones played at once through the sound sink, then the delayed ones found in the effect table.
// Each call also notes the interface flag and the effect-sound level it was made under.
#pragma once

#include "app/Volume.h"
#include "effects/Effect.h"
#include "effects/EffectRequest.h"
#include "effects/EffectSound.h"
#include "effects/catalog/EffectCatalog.h"
#include "tests/support/effects/EffectFixture.h"

#include <cstdio>
#include <stdexcept>
#include <initializer_list>
#include <string>
#include <vector>

namespace effecttest {

class RecordingCatalog : public IEffectCatalog {
  public:
    CEffect* Call(CatalogOp op, const SEffectRequest& request, std::span<const CatalogArg> args) override {
        std::string text = std::string(CatalogOpName(op)) + "(";
        for (size_t i = 0; i < args.size(); ++i) {
            if (i)
                text += ", ";
            text += ArgText(args[i]);
        }
        calls.push_back(text + ")");
        requests.push_back(request);
        interfaceFlags.push_back(effectInterfaceFlag);
        volumes.push_back(effectVolumeContext);
        if (throwing)
            throw std::runtime_error("a constructor failed");
        if (!makeEffects)
            return nullptr;
        return new Probe(nullptr, "made", 16, 1, 1, 0, registerMode);
    }
    uint32_t LookUpColour(CatalogOp op, int32_t selector) override {
        calls.push_back(std::string(CatalogOpName(op)) + "(" + std::to_string(selector) + ")");
        requests.emplace_back();
        interfaceFlags.push_back(effectInterfaceFlag);
        volumes.push_back(effectVolumeContext);
        return IEffectCatalog::LookUpColour(op, selector);
    }
    double CallTimed(CatalogOp op, const SEffectRequest& request, std::span<const CatalogArg> args) override {
        Call(op, request, args);
        return answeredTime;
    }

    static std::string Number(double v) {
        char text[40];
        std::snprintf(text, sizeof text, "%g", v == 0 ? 0.0 : v);
        return text;
    }
    static std::string ArgText(const CatalogArg& a) {
        switch (a.kind) {
        case CatalogArg::Kind::Position:
            return "P";
        case CatalogArg::Kind::Target:
            return "T";
        case CatalogArg::Kind::Request:
            return "R";
        case CatalogArg::Kind::Colour: {
            char text[16];
            std::snprintf(text, sizeof text, "0x%08X", a.AsColour());
            return text;
        }
        case CatalogArg::Kind::Point:
            return "(" + Number(a.point.x) + ", " + Number(a.point.y) + ", " + Number(a.point.z) + ")";
        case CatalogArg::Kind::Name:
            return std::string("\"") + a.AsName() + "\"";
        case CatalogArg::Kind::Effect:
            return a.AsEffect() ? "E" : "E0";
        default:
            return Number(a.number);
        }
    }
    // The operation names of the calls, runs of one name written "Name xN".
    std::string Outline() const {
        std::string out;
        for (size_t i = 0; i < calls.size();) {
            const std::string name = calls[i].substr(0, calls[i].find('('));
            size_t n = 1;
            while (i + n < calls.size() && calls[i + n].substr(0, calls[i + n].find('(')) == name)
                ++n;
            if (!out.empty())
                out += ", ";
            out += name + (n > 1 ? " x" + std::to_string(n) : "");
            i += n;
        }
        return out;
    }
    void Clear() {
        calls.clear();
        requests.clear();
        interfaceFlags.clear();
        volumes.clear();
    }

    std::vector<std::string> calls;
    std::vector<SEffectRequest> requests;
    std::vector<uint8_t> interfaceFlags;
    std::vector<int32_t> volumes; // effectVolumeContext at each call
    bool makeEffects = true;
    bool throwing = false; // every call throws, as a failing constructor would
    int registerMode = 1;
    double answeredTime = 0;
};

// Effect sounds heard through the sink at full master level; delayed ones stay in the effect table.
class SoundRecorder {
  public:
    SoundRecorder() {
        Played().clear();
        savedLevel_ = quillon::sound::g_sound_level;
        quillon::sound::g_sound_level = 10000;
        SetEffectSoundSink(&Record);
    }
    ~SoundRecorder() {
        SetEffectSoundSink(nullptr);
        quillon::sound::g_sound_level = savedLevel_;
    }
    void Clear() {
        Played().clear();
        ClearRecentEffectSounds();
    }
    // "name", "name@volume" when not 100, "name+delay" for a delayed one; immediate ones first.
    std::string Heard() const {
        std::string out;
        auto add = [&out](const std::string& cue) { out += (out.empty() ? "" : " ") + cue; };
        for (const std::string& cue : Played())
            add(cue);
        for (CEffect* e : CEffectTable::Get().entries)
            if (auto* sound = dynamic_cast<CSoundEffect*>(e)) {
                std::string cue(sound->name.begin(), sound->name.end());
                if (sound->volumePercent != 100)
                    cue += "@" + std::to_string(sound->volumePercent);
                add(cue + "+" + RecordingCatalog::Number(-sound->time));
            }
        return out;
    }

  private:
    static std::vector<std::string>& Played() {
        static std::vector<std::string> played;
        return played;
    }
    static HRESULT Record(int attenuation, const WCHAR* path, int) {
        std::u16string p(path);
        const size_t slash = p.rfind(u'\\'), dot = p.rfind(u'.');
        std::string cue(p.begin() + (slash == std::u16string::npos ? 0 : slash + 1),
                        p.begin() + (dot == std::u16string::npos ? p.size() : dot));
        const int volume = (attenuation + 10000) / 100;
        if (volume != 100)
            cue += "@" + std::to_string(volume);
        Played().push_back(cue);
        return S_OK;
    }
    int32_t savedLevel_ = 0;
};

// The factory tests' set-up: the recording catalog installed, requests with known fields, calls as text.
class EffectRowsTest : public EffectTest {
  protected:
    void SetUp() override {
        EffectTest::SetUp();
        ForgetDroppedResultNotesForTesting();
        ForgetMissingOpNotesForTesting();
        SetEffectCatalog(&catalog);
    }
    void TearDown() override {
        SetEffectCatalog(nullptr);
        EffectTest::TearDown();
    }
    // Position (1, 2, 3), target (4, 5, 6), s 1.5, angle 0.25, variant 7, value 2.5, value2 0.
    static SEffectRequest Request(int id, float value = 2.5f) {
        SEffectRequest q;
        q.id = id;
        q.position = D3DXVECTOR3(1, 2, 3);
        q.target = D3DXVECTOR3(4, 5, 6);
        q.scale = D3DXVECTOR3(1.5f, 1.5f, 1.5f);
        q.direction.x = 0.25f;
        q.variant = 7;
        q.SetValue(value);
        return q;
    }
    // The calls of one request, joined by "; ", from a clean effect table.
    std::string CallsOf(const SEffectRequest& q) {
        CEffect::ClearAll();
        catalog.Clear();
        CreateEffect(q);
        std::string out;
        for (const std::string& call : catalog.calls)
            out += (out.empty() ? "" : "; ") + call;
        return out;
    }
    std::string CallsOf(int id) { return CallsOf(Request(id)); }
    RecordingCatalog catalog;
};

// An id and what it is expected to give (calls, an outline or sounds).
struct IdCall {
    int id;
    const char* calls;
};

} // namespace effecttest
