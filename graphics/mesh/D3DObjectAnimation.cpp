// Animation of a D3DObject: time fed to the controller in 1/30 s steps, set changes with cross-fades, set
// names, the sets rebuilt with callback keys (the event lists plus an end key) and what a key does when it
// fires.
#include "app/DirectSound.h"
#include "graphics/mesh/D3DObject.h"
#include "qlib/HResult.h"
#include "qlib/log.h"

#include <cfloat>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr double kStep = 1.0 / 30.0;

// Lower-cases by ASCII rules (set names are compared so in every locale).
std::string Lower(const char* text) {
    std::string out = text ? text : "";
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

template <class T> struct Held {
    T* p = nullptr;
    Held() = default;
    Held(const Held&) = delete;
    ~Held() {
        if (p)
            p->Release();
    }
    T** out() { return &p; }
    T* operator->() const { return p; }
};

// The playback type, ticks per second and callback keys of a keyframed or compressed set.
bool SetFacts(ID3DXAnimationSet* set, D3DXPLAYBACK_TYPE* playback, double* ticks) {
    Held<ID3DXKeyframedAnimationSet> keyframed;
    if (SUCCEEDED(set->QueryInterface(IID_ID3DXKeyframedAnimationSet, (void**)keyframed.out()))) {
        *playback = keyframed->GetPlaybackType();
        *ticks = keyframed->GetSourceTicksPerSecond();
        return true;
    }
    Held<ID3DXCompressedAnimationSet> compressed;
    if (SUCCEEDED(set->QueryInterface(IID_ID3DXCompressedAnimationSet, (void**)compressed.out()))) {
        *playback = compressed->GetPlaybackType();
        *ticks = compressed->GetSourceTicksPerSecond();
        return true;
    }
    return false;
}

HRESULT CompressedData(ID3DXAnimationSet* set, bool alreadyCompressed, ID3DXBuffer** data) {
    if (alreadyCompressed) {
        Held<ID3DXCompressedAnimationSet> compressed;
        HRESULT hr = set->QueryInterface(IID_ID3DXCompressedAnimationSet, (void**)compressed.out());
        return SUCCEEDED(hr) ? compressed->GetCompressedData(data) : hr;
    }
    Held<ID3DXKeyframedAnimationSet> keyframed;
    HRESULT hr = set->QueryInterface(IID_ID3DXKeyframedAnimationSet, (void**)keyframed.out());
    return SUCCEEDED(hr) ? keyframed->Compress(D3DXCOMPRESS_DEFAULT, 0.0f, nullptr, data) : hr;
}

} // namespace

HRESULT D3DObjectHandler::HandleCallback(UINT track, LPVOID callbackData) {
    return object_->OnAnimationEvent(track, callbackData);
}

void D3DObject::AdvanceTime(double dt) {
    if (!controller)
        return;
    elapsed += dt;
    double rest = std::fmod(dt, kStep);
    long steps = long((dt - rest) / kStep);
    for (long i = 0; i < steps; ++i)
        controller->AdvanceTime(kStep, handler.get());
    controller->AdvanceTime(rest, handler.get());
}

HRESULT D3DObject::SetAnimation(double transition, int index) {
    if (!controller)
        return E_FAIL;
    Held<ID3DXAnimationSet> set;
    const int current = currentTrack, next = currentTrack ^ 1;
    HRESULT hr = S_OK;
    double period = 0;
    auto fail = [&](HRESULT failure) {
        const std::u16string name = fileName.empty() ? u"(no name)" : fileName;
        quillon::log_print_w(u"%S: %S \"%s:%d:%S\"", "D3DObject::SetAnimation", HResultName(failure),
                             name.c_str(), index, set.p ? set->GetName() : "(no anime)");
        return failure;
    };
    const double now = controller->GetTime();
    if (FAILED(hr = controller->GetAnimationSet(UINT(index), set.out())))
        return fail(hr);
    if (FAILED(hr = controller->SetTrackAnimationSet(UINT(next), set.p)))
        return fail(hr);
    period = set->GetPeriod();
    double t = std::min(period, transition);
    if (currentSet == -1)
        t = 0;
    if (FAILED(hr = controller->UnkeyAllTrackEvents(UINT(current))) ||
        FAILED(hr = controller->UnkeyAllTrackEvents(UINT(next))))
        return fail(hr);
    if (t != 0) {
        D3DXTRACK_DESC desc{};
        if (SUCCEEDED(controller->GetTrackDesc(UINT(current), &desc))) {
            Held<ID3DXAnimationSet> old;
            if (currentSet >= 0 && SUCCEEDED(controller->GetAnimationSet(UINT(currentSet), old.out()))) {
                const double oldPeriod = old->GetPeriod();
                // A set played to its end keeps its last frame through the fade instead of wrapping.
                if (desc.Position >= oldPeriod)
                    controller->SetTrackPosition(UINT(current),
                                                 std::max(0.0, std::nextafter(oldPeriod, -DBL_MAX)));
            }
            if (!desc.Enable)
                controller->SetTrackEnable(UINT(current), TRUE);
        }
        if (FAILED(hr = controller->SetTrackSpeed(UINT(current), 0.0f)))
            return fail(hr);
        if (!controller->KeyTrackEnable(UINT(current), FALSE, now + t) ||
            !controller->KeyTrackWeight(UINT(current), 0.0f, now, t, D3DXTRANSITION_LINEAR))
            return fail(E_FAIL);
        if (FAILED(hr = controller->SetTrackEnable(UINT(next), TRUE)) ||
            FAILED(hr = controller->SetTrackPosition(UINT(next), 0)) ||
            FAILED(hr = controller->SetTrackSpeed(UINT(next), 1.0f)))
            return fail(hr);
        if (!controller->KeyTrackWeight(UINT(next), 1.0f, now, t, D3DXTRANSITION_LINEAR))
            return fail(E_FAIL);
    } else {
        if (FAILED(hr = controller->SetTrackEnable(UINT(current), FALSE)) ||
            FAILED(hr = controller->SetTrackSpeed(UINT(current), 0.0f)) ||
            FAILED(hr = controller->SetTrackWeight(UINT(current), 0.0f)) ||
            FAILED(hr = controller->SetTrackEnable(UINT(next), TRUE)) ||
            FAILED(hr = controller->SetTrackPosition(UINT(next), 0)) ||
            FAILED(hr = controller->SetTrackSpeed(UINT(next), 1.0f)) ||
            FAILED(hr = controller->SetTrackWeight(UINT(next), 1.0f)))
            return fail(hr);
    }
    currentSet = index;
    currentPeriod = period;
    elapsed = 0;
    trackActive[current] = 0;
    trackActive[next] = 1;
    flags |= kAdvanceOnZero;
    currentTrack = next;
    return S_OK;
}

int D3DObject::FindAnimation(const char* name) {
    if (!controller)
        return -1;
    if (animationNames.empty()) {
        const UINT count = controller->GetNumAnimationSets();
        for (UINT i = 0; i < count; ++i) {
            Held<ID3DXAnimationSet> set;
            if (SUCCEEDED(controller->GetAnimationSet(i, set.out())))
                animationNames.emplace(Lower(set->GetName()), int(i)); // the lowest index stays
        }
    }
    auto it = animationNames.find(Lower(name));
    return it == animationNames.end() ? -1 : it->second;
}

double D3DObject::GetAnimationPeriod(int index) {
    if (!controller)
        return -1.0;
    if (index < 0)
        return currentPeriod;
    Held<ID3DXAnimationSet> set;
    if (FAILED(controller->GetAnimationSet(UINT(index), set.out())))
        return -1.0;
    return set->GetPeriod();
}

HRESULT D3DObject::RebuildAnimationSets(bool alreadyCompressed) {
    const UINT count = controller->GetNumAnimationSets();
    std::vector<ID3DXAnimationSet*> olds(count, nullptr);
    std::vector<ID3DXCompressedAnimationSet*> news(count, nullptr);
    HRESULT result = S_OK;
    for (UINT s = 0; s < count; ++s) {
        Held<ID3DXAnimationSet> set;
        result = controller->GetAnimationSet(s, set.out());
        if (FAILED(result))
            break;
        D3DXPLAYBACK_TYPE playback = D3DXPLAY_LOOP;
        double ticks = 0;
        if (!SetFacts(set.p, &playback, &ticks) || ticks <= 0)
            continue; // a set of another kind stays as it is
        const double periodTicks = set->GetPeriod() * ticks;
        std::vector<D3DXKEY_CALLBACK> keys;
        if (eventLists) {
            auto it = eventLists->find(set->GetName());
            if (it != eventLists->end()) {
                for (D3DObjEventKey& key : it->second.keys)
                    keys.push_back({float(key.tick), &key.data});
                playback = D3DXPLAYBACK_TYPE(it->second.playback);
            }
        }
        keys.push_back({float(periodTicks - ticks * kStep), nullptr});
        Held<ID3DXBuffer> data;
        if (FAILED(CompressedData(set.p, alreadyCompressed, data.out())))
            continue;
        ID3DXCompressedAnimationSet* rebuilt = nullptr;
        if (FAILED(D3DXCreateCompressedAnimationSet(set->GetName(), ticks, playback, data.p,
                                                    UINT(keys.size()), keys.data(), &rebuilt)))
            continue;
        olds[s] = set.p;
        set.p->AddRef();
        news[s] = rebuilt;
    }
    for (UINT s = 0; s < count; ++s) {
        if (!news[s])
            continue;
        controller->UnregisterAnimationSet(olds[s]);
        controller->RegisterAnimationSet(news[s]);
        olds[s]->Release();
        news[s]->Release();
    }
    animationNames.clear();
    return result;
}

HRESULT D3DObject::AssignEvent() {
    if (!controller) {
        quillon::log_print("%s: %s", "D3DObject::AssignEvent", HResultName(E_FAIL));
        return E_FAIL;
    }
    RebuildAnimationSets((flags & kSetsCompressed) != 0);
    flags |= kSetsCompressed;
    flags |= kAdvanceOnZero;
    elapsed = 0;
    controller->ResetTime();
    if (!handler)
        handler = std::make_unique<D3DObjectHandler>(this);
    return S_OK;
}

HRESULT D3DObject::OnAnimationEvent(UINT track, LPVOID callbackData) {
    if (track > 1 || !trackActive[track])
        return S_OK;
    Held<ID3DXAnimationSet> set;
    if (FAILED(controller->GetTrackAnimationSet(track, set.out())) || !set.p)
        return S_OK;
    const char* setName = set->GetName();
    if (!callbackData) {
        bool hold;
        if (eventLists) {
            auto it = eventLists->find(setName);
            hold = it != eventLists->end() && it->second.playback == 1;
        } else {
            hold = (flags >> kPlayModeShift) == 1;
        }
        if (hold) {
            const UINT t = UINT(currentTrack);
            controller->SetTrackEnable(t, TRUE);
            controller->SetTrackPosition(t, currentPeriod);
            controller->SetTrackSpeed(t, 1.0f);
            controller->SetTrackWeight(t, 1.0f);
            HRESULT hr = controller->SetTrackEnable(t, FALSE);
            trackActive[currentTrack] = 0;
            if (FAILED(hr))
                quillon::log_print("%s: %s", "D3DObject::ResetAnimation", HResultName(hr));
        }
    }
    if (int(track) != currentTrack)
        trackActive[track] = 0;
    if (callbackData && callbackData != reinterpret_cast<LPVOID>(1)) {
        const D3DObjEventKeyData* key = static_cast<const D3DObjEventKeyData*>(callbackData);
        if (key->type == 0 && key->value.sound) {
            if (key->value.sound->buffer)
                key->value.sound->buffer->Play(0, 0, 0);
            return S_OK;
        }
        if (key->type == 0) {
            // Kept: a sound key whose sound did not load goes to the callback like other keys; said once a
            // set.
            static std::set<std::pair<D3DObject*, std::string>> told;
            if (told.emplace(this, setName).second)
                quillon::log_print("D3DObject: a sound key of \"%s\" has no sound", setName);
        }
    }
    if (eventCallback)
        eventCallback(this, setName, static_cast<const D3DObjEventKeyData*>(callbackData), eventUser);
    return S_OK;
}
