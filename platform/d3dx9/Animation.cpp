// Animation sets (keyframed, and the "compressed" ones, which keep the same keys) and the animation
// controller: tracks that play sets at their own speed and weight, keyed track events, callback keys fired as
// a track's position passes them, and the weighted mix of every enabled track into the registered outputs.
#include "platform/d3dx9/d3dx9anim.h"

#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/win32/byteorder.h"
#include "platform/win32/comobject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

const IID IID_ID3DXAnimationSet = {
    0x6A4B7C20, 0x5C3E, 0x4E71, {0x9D, 0x10, 0x3A, 0x61, 0x0B, 0x7E, 0x22, 0x01}};
const IID IID_ID3DXKeyframedAnimationSet = {
    0x6A4B7C21, 0x5C3E, 0x4E71, {0x9D, 0x10, 0x3A, 0x61, 0x0B, 0x7E, 0x22, 0x02}};
const IID IID_ID3DXCompressedAnimationSet = {
    0x6A4B7C22, 0x5C3E, 0x4E71, {0x9D, 0x10, 0x3A, 0x61, 0x0B, 0x7E, 0x22, 0x03}};
const IID IID_ID3DXAnimationController = {
    0x6A4B7C23, 0x5C3E, 0x4E71, {0x9D, 0x10, 0x3A, 0x61, 0x0B, 0x7E, 0x22, 0x04}};

namespace {

struct Animation {
    std::string name;
    std::vector<D3DXKEY_VECTOR3> scale;
    std::vector<D3DXKEY_QUATERNION> rotation;
    std::vector<D3DXKEY_VECTOR3> translation;
};

// What both kinds of set hold.
struct SetData {
    std::string name;
    double ticksPerSecond = 4800;
    D3DXPLAYBACK_TYPE playback = D3DXPLAY_LOOP;
    std::vector<Animation> animations;
    std::vector<D3DXKEY_CALLBACK> callbacks; // ascending times, in ticks

    double Period() const {
        float last = 0;
        for (const Animation& a : animations) {
            if (!a.scale.empty())
                last = std::max(last, a.scale.back().Time);
            if (!a.rotation.empty())
                last = std::max(last, a.rotation.back().Time);
            if (!a.translation.empty())
                last = std::max(last, a.translation.back().Time);
        }
        return ticksPerSecond > 0 ? last / ticksPerSecond : 0;
    }
    double Periodic(double position) const {
        const double period = Period();
        if (period <= 0)
            return 0;
        switch (playback) {
        case D3DXPLAY_ONCE:
            return std::clamp(position, 0.0, period);
        case D3DXPLAY_PINGPONG: {
            double t = std::fmod(position, 2 * period);
            if (t < 0)
                t += 2 * period;
            return t > period ? 2 * period - t : t;
        }
        default: {
            double t = std::fmod(position, period);
            return t < 0 ? t + period : t;
        }
        }
    }
};

template <class Key, class Value, class Mix>
Value Sample(const std::vector<Key>& keys, float ticks, Value fallback, Mix mix) {
    if (keys.empty())
        return fallback;
    if (ticks <= keys.front().Time)
        return keys.front().Value;
    if (ticks >= keys.back().Time)
        return keys.back().Value;
    auto next =
        std::upper_bound(keys.begin(), keys.end(), ticks, [](float t, const Key& k) { return t < k.Time; });
    const Key& b = *next;
    const Key& a = *(next - 1);
    const float span = b.Time - a.Time;
    return mix(a.Value, b.Value, span > 0 ? (ticks - a.Time) / span : 0.0f);
}

void Srt(const SetData& data, double periodic, UINT index, D3DXVECTOR3* s, D3DXQUATERNION* r,
         D3DXVECTOR3* t) {
    const Animation& a = data.animations[index];
    const float ticks = float(periodic * data.ticksPerSecond);
    auto lerp = [](const D3DXVECTOR3& x, const D3DXVECTOR3& y, float k) {
        D3DXVECTOR3 out;
        D3DXVec3Lerp(&out, &x, &y, k);
        return out;
    };
    auto slerp = [](const D3DXQUATERNION& x, const D3DXQUATERNION& y, float k) {
        D3DXQUATERNION out;
        D3DXQuaternionSlerp(&out, &x, &y, k);
        return out;
    };
    if (s)
        *s = Sample(a.scale, ticks, D3DXVECTOR3(1, 1, 1), lerp);
    if (r)
        *r = Sample(a.rotation, ticks, D3DXQUATERNION(0, 0, 0, 1), slerp);
    if (t)
        *t = Sample(a.translation, ticks, D3DXVECTOR3(0, 0, 0), lerp);
}

// The keys of a set as bytes (what Compress hands out and D3DXCreateCompressedAnimationSet reads back).
void Pack(const SetData& data, std::vector<uint8_t>& out) {
    append_le_u32(out, uint32_t(data.animations.size()));
    for (const Animation& a : data.animations) {
        append_le_u32(out, uint32_t(a.name.size()));
        out.insert(out.end(), a.name.begin(), a.name.end());
        append_le_u32(out, uint32_t(a.scale.size()));
        append_le_u32(out, uint32_t(a.rotation.size()));
        append_le_u32(out, uint32_t(a.translation.size()));
        for (const D3DXKEY_VECTOR3& k : a.scale)
            for (float f : {k.Time, k.Value.x, k.Value.y, k.Value.z})
                append_le_f32(out, f);
        for (const D3DXKEY_QUATERNION& k : a.rotation)
            for (float f : {k.Time, k.Value.x, k.Value.y, k.Value.z, k.Value.w})
                append_le_f32(out, f);
        for (const D3DXKEY_VECTOR3& k : a.translation)
            for (float f : {k.Time, k.Value.x, k.Value.y, k.Value.z})
                append_le_f32(out, f);
    }
}

bool Unpack(const uint8_t* p, size_t size, SetData& data) {
    const uint8_t* end = p + size;
    auto u32 = [&](uint32_t& v) {
        if (end - p < 4)
            return false;
        v = le_u32(p);
        p += 4;
        return true;
    };
    auto floats = [&](float* f, int n) {
        if (end - p < 4 * n)
            return false;
        for (int i = 0; i < n; ++i, p += 4)
            f[i] = le_f32(p);
        return true;
    };
    uint32_t count = 0;
    if (!u32(count) || count > size)
        return false;
    data.animations.resize(count);
    for (Animation& a : data.animations) {
        uint32_t length = 0, ns = 0, nr = 0, nt = 0;
        if (!u32(length) || size_t(end - p) < length)
            return false;
        a.name.assign(reinterpret_cast<const char*>(p), length);
        p += length;
        if (!u32(ns) || !u32(nr) || !u32(nt) ||
            (uint64_t(ns) + nt) * 16 + uint64_t(nr) * 20 > uint64_t(end - p))
            return false;
        a.scale.resize(ns);
        a.rotation.resize(nr);
        a.translation.resize(nt);
        float f[5] = {};
        for (D3DXKEY_VECTOR3& k : a.scale) {
            floats(f, 4);
            k = {f[0], D3DXVECTOR3(f[1], f[2], f[3])};
        }
        for (D3DXKEY_QUATERNION& k : a.rotation) {
            floats(f, 5);
            k = {f[0], D3DXQUATERNION(f[1], f[2], f[3], f[4])};
        }
        for (D3DXKEY_VECTOR3& k : a.translation) {
            floats(f, 4);
            k = {f[0], D3DXVECTOR3(f[1], f[2], f[3])};
        }
    }
    return true;
}

template <class Base> class SetCommon : public Base {
  public:
    SetData data;

    LPCSTR GetName() override { return data.name.c_str(); }
    double GetPeriod() override { return data.Period(); }
    double GetPeriodicPosition(double position) override { return data.Periodic(position); }
    UINT GetNumAnimations() override { return UINT(data.animations.size()); }
    HRESULT GetAnimationNameByIndex(UINT index, LPCSTR* name) override {
        if (!name || index >= data.animations.size())
            return D3DERR_INVALIDCALL;
        *name = data.animations[index].name.c_str();
        return D3D_OK;
    }
    HRESULT GetAnimationIndexByName(LPCSTR name, UINT* index) override {
        if (!name || !index)
            return D3DERR_INVALIDCALL;
        for (size_t i = 0; i < data.animations.size(); ++i)
            if (data.animations[i].name == name) {
                *index = UINT(i);
                return D3D_OK;
            }
        return D3DERR_NOTFOUND;
    }
    HRESULT GetSRT(double periodic, UINT animation, D3DXVECTOR3* scale, D3DXQUATERNION* rotation,
                   D3DXVECTOR3* translation) override {
        if (animation >= data.animations.size())
            return D3DERR_INVALIDCALL;
        Srt(data, periodic, animation, scale, rotation, translation);
        return D3D_OK;
    }
    HRESULT GetCallback(double position, DWORD flags, double* callbackPosition,
                        LPVOID* callbackData) override {
        const double period = data.Period();
        if (data.callbacks.empty() || period <= 0)
            return D3DERR_NOTFOUND;
        const double base = std::floor(position / period) * period;
        const double ticks = (position - base) * data.ticksPerSecond;
        for (int lap = 0; lap < 2; ++lap)
            for (const D3DXKEY_CALLBACK& k : data.callbacks) {
                const bool after =
                    lap > 0 || k.Time > ticks ||
                    (k.Time == ticks && !(flags & D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION));
                if (!after)
                    continue;
                if (callbackPosition)
                    *callbackPosition = base + lap * period + k.Time / data.ticksPerSecond;
                if (callbackData)
                    *callbackData = k.pCallbackData;
                return D3D_OK;
            }
        return D3DERR_NOTFOUND;
    }
    D3DXPLAYBACK_TYPE GetPlaybackType() override { return data.playback; }
    double GetSourceTicksPerSecond() override { return data.ticksPerSecond; }
    UINT GetNumCallbackKeys() override { return UINT(data.callbacks.size()); }
    HRESULT GetCallbackKeys(D3DXKEY_CALLBACK* keys) override {
        if (!keys)
            return D3DERR_INVALIDCALL;
        std::copy(data.callbacks.begin(), data.callbacks.end(), keys);
        return D3D_OK;
    }

  protected:
    HRESULT PackInto(ID3DXBuffer** out) {
        if (!out)
            return D3DERR_INVALIDCALL;
        std::vector<uint8_t> bytes;
        Pack(data, bytes);
        HRESULT hr = D3DXCreateBuffer(DWORD(bytes.size()), out);
        if (SUCCEEDED(hr))
            std::memcpy((*out)->GetBufferPointer(), bytes.data(), bytes.size());
        return hr;
    }
};

class KeyframedSet final
    : public SetCommon<
          ComObject<ID3DXKeyframedAnimationSet, IID_ID3DXAnimationSet, IID_ID3DXKeyframedAnimationSet>> {
  public:
    UINT GetNumScaleKeys(UINT a) override {
        return a < data.animations.size() ? UINT(data.animations[a].scale.size()) : 0;
    }
    HRESULT GetScaleKeys(UINT a, D3DXKEY_VECTOR3* keys) override { return Copy(a, &Animation::scale, keys); }
    UINT GetNumRotationKeys(UINT a) override {
        return a < data.animations.size() ? UINT(data.animations[a].rotation.size()) : 0;
    }
    HRESULT GetRotationKeys(UINT a, D3DXKEY_QUATERNION* keys) override {
        return Copy(a, &Animation::rotation, keys);
    }
    UINT GetNumTranslationKeys(UINT a) override {
        return a < data.animations.size() ? UINT(data.animations[a].translation.size()) : 0;
    }
    HRESULT GetTranslationKeys(UINT a, D3DXKEY_VECTOR3* keys) override {
        return Copy(a, &Animation::translation, keys);
    }
    HRESULT RegisterAnimationSRTKeys(LPCSTR name, UINT ns, UINT nr, UINT nt, const D3DXKEY_VECTOR3* scale,
                                     const D3DXKEY_QUATERNION* rotation, const D3DXKEY_VECTOR3* translation,
                                     DWORD* index) override {
        if (!name || (ns && !scale) || (nr && !rotation) || (nt && !translation))
            return D3DERR_INVALIDCALL;
        Animation a;
        a.name = name;
        a.scale.assign(scale, scale + ns);
        a.rotation.assign(rotation, rotation + nr);
        a.translation.assign(translation, translation + nt);
        auto byTime = [](const auto& x, const auto& y) { return x.Time < y.Time; };
        std::stable_sort(a.scale.begin(), a.scale.end(), byTime);
        std::stable_sort(a.rotation.begin(), a.rotation.end(), byTime);
        std::stable_sort(a.translation.begin(), a.translation.end(), byTime);
        if (index)
            *index = DWORD(data.animations.size());
        data.animations.push_back(std::move(a));
        return D3D_OK;
    }
    // Keys are kept as they are: the "compressed" form is the same keys.
    HRESULT Compress(DWORD, FLOAT, D3DXFRAME*, ID3DXBuffer** compressed) override {
        return PackInto(compressed);
    }

  private:
    template <class Key> HRESULT Copy(UINT a, std::vector<Key> Animation::*member, Key* keys) {
        if (!keys || a >= data.animations.size())
            return D3DERR_INVALIDCALL;
        const std::vector<Key>& source = data.animations[a].*member;
        std::copy(source.begin(), source.end(), keys);
        return D3D_OK;
    }
};

class CompressedSet final
    : public SetCommon<
          ComObject<ID3DXCompressedAnimationSet, IID_ID3DXAnimationSet, IID_ID3DXCompressedAnimationSet>> {
  public:
    HRESULT GetCompressedData(ID3DXBuffer** compressed) override { return PackInto(compressed); }
};

void SortCallbacks(std::vector<D3DXKEY_CALLBACK>& keys) {
    std::stable_sort(keys.begin(), keys.end(),
                     [](const D3DXKEY_CALLBACK& a, const D3DXKEY_CALLBACK& b) { return a.Time < b.Time; });
}

// ---- the controller ----

struct Output {
    std::string name;
    D3DXMATRIX* matrix;
    D3DXVECTOR3* scale;
    D3DXQUATERNION* rotation;
    D3DXVECTOR3* translation;
};

struct Track {
    ID3DXAnimationSet* set = nullptr;
    D3DXTRACK_DESC desc{D3DXPRIORITY_LOW, 1.0f, 1.0f, 0.0, FALSE};
    bool mixed = false; // enabled when this advance began
};

struct Event {
    D3DXEVENTHANDLE handle;
    UINT track;
    D3DXEVENT_TYPE type;
    double start, duration;
    D3DXTRANSITION_TYPE transition;
    float from = 0, to = 0; // speed and weight
    bool started = false;
    double position = 0; // position events
    BOOL enable = FALSE;
};

class Controller final : public ComObject<ID3DXAnimationController, IID_ID3DXAnimationController> {
  public:
    Controller(UINT outputs, UINT sets, UINT tracks, UINT events)
        : maxOutputs_(outputs), maxSets_(sets), maxEvents_(events), tracks_(tracks) {}
    ~Controller() override {
        for (ID3DXAnimationSet* s : sets_)
            s->Release();
        for (Track& t : tracks_)
            if (t.set)
                t.set->Release();
    }

    UINT GetMaxNumAnimationOutputs() override { return maxOutputs_; }
    UINT GetMaxNumAnimationSets() override { return maxSets_; }
    UINT GetMaxNumTracks() override { return UINT(tracks_.size()); }
    UINT GetMaxNumEvents() override { return maxEvents_; }

    HRESULT RegisterAnimationOutput(LPCSTR name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                    D3DXQUATERNION* rotation, D3DXVECTOR3* translation) override {
        if (!name)
            return D3DERR_INVALIDCALL;
        for (Output& o : outputs_)
            if (o.name == name) { // a later registration of a name takes its place (a copy's own frames)
                o = {name, matrix, scale, rotation, translation};
                return D3D_OK;
            }
        if (outputs_.size() >= maxOutputs_)
            return D3DERR_INVALIDCALL;
        outputs_.push_back({name, matrix, scale, rotation, translation});
        return D3D_OK;
    }
    HRESULT RegisterAnimationSet(ID3DXAnimationSet* set) override {
        if (!set || sets_.size() >= maxSets_ || std::find(sets_.begin(), sets_.end(), set) != sets_.end())
            return D3DERR_INVALIDCALL;
        set->AddRef();
        sets_.push_back(set);
        return D3D_OK;
    }
    HRESULT UnregisterAnimationSet(ID3DXAnimationSet* set) override {
        auto it = std::find(sets_.begin(), sets_.end(), set);
        if (it == sets_.end())
            return D3DERR_INVALIDCALL;
        sets_.erase(it);
        set->Release();
        return D3D_OK;
    }
    UINT GetNumAnimationSets() override { return UINT(sets_.size()); }
    HRESULT GetAnimationSet(UINT index, ID3DXAnimationSet** set) override {
        if (!set || index >= sets_.size())
            return D3DERR_INVALIDCALL;
        *set = sets_[index];
        (*set)->AddRef();
        return D3D_OK;
    }
    HRESULT GetAnimationSetByName(LPCSTR name, ID3DXAnimationSet** set) override {
        if (!name || !set)
            return D3DERR_INVALIDCALL;
        for (ID3DXAnimationSet* s : sets_)
            if (std::strcmp(s->GetName(), name) == 0) {
                *set = s;
                s->AddRef();
                return D3D_OK;
            }
        return D3DERR_NOTFOUND;
    }

    HRESULT AdvanceTime(double dt, ID3DXAnimationCallbackHandler* handler) override {
        const double now = time_ + dt;
        RunEvents(now);
        for (Track& t : tracks_)
            t.mixed = t.desc.Enable;
        // Positions move first; callback keys passed on the way fire in track order.
        for (UINT i = 0; i < tracks_.size(); ++i) {
            Track& t = tracks_[i];
            if (!t.desc.Enable || !t.set)
                continue;
            const double from = t.desc.Position;
            t.desc.Position += dt * t.desc.Speed;
            if (handler && t.desc.Position != from)
                FireKeys(i, from, t.desc.Position, handler);
        }
        time_ = now;
        Mix();
        return D3D_OK;
    }
    HRESULT ResetTime() override {
        for (Event& e : events_)
            e.start -= time_;
        time_ = 0;
        return D3D_OK;
    }
    double GetTime() override { return time_; }

    HRESULT SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set) override {
        if (track >= tracks_.size())
            return D3DERR_INVALIDCALL;
        if (set)
            set->AddRef();
        if (tracks_[track].set)
            tracks_[track].set->Release();
        tracks_[track].set = set;
        return D3D_OK;
    }
    HRESULT GetTrackAnimationSet(UINT track, ID3DXAnimationSet** set) override {
        if (!set || track >= tracks_.size())
            return D3DERR_INVALIDCALL;
        *set = tracks_[track].set;
        if (*set)
            (*set)->AddRef();
        return D3D_OK;
    }
    HRESULT SetTrackPriority(UINT track, D3DXPRIORITY_TYPE p) override {
        return Set(track, [&](auto& d) { d.Priority = p; });
    }
    HRESULT SetTrackSpeed(UINT track, FLOAT s) override {
        return Set(track, [&](auto& d) { d.Speed = s; });
    }
    HRESULT SetTrackWeight(UINT track, FLOAT w) override {
        return Set(track, [&](auto& d) { d.Weight = w; });
    }
    HRESULT SetTrackPosition(UINT track, double p) override {
        return Set(track, [&](auto& d) { d.Position = p; });
    }
    HRESULT SetTrackEnable(UINT track, BOOL e) override {
        return Set(track, [&](auto& d) { d.Enable = e; });
    }
    HRESULT SetTrackDesc(UINT track, const D3DXTRACK_DESC* desc) override {
        if (!desc)
            return D3DERR_INVALIDCALL;
        return Set(track, [&](auto& d) { d = *desc; });
    }
    HRESULT GetTrackDesc(UINT track, D3DXTRACK_DESC* desc) override {
        if (!desc || track >= tracks_.size())
            return D3DERR_INVALIDCALL;
        *desc = tracks_[track].desc;
        return D3D_OK;
    }
    HRESULT SetPriorityBlend(FLOAT w) override {
        priorityBlend_ = w;
        return D3D_OK;
    }
    FLOAT GetPriorityBlend() override { return priorityBlend_; }

    D3DXEVENTHANDLE KeyTrackSpeed(UINT track, FLOAT v, double start, double duration,
                                  D3DXTRANSITION_TYPE transition) override {
        return Key(track, D3DXEVENT_TRACKSPEED, start, duration, transition, [&](Event& e) { e.to = v; });
    }
    D3DXEVENTHANDLE KeyTrackWeight(UINT track, FLOAT v, double start, double duration,
                                   D3DXTRANSITION_TYPE transition) override {
        return Key(track, D3DXEVENT_TRACKWEIGHT, start, duration, transition, [&](Event& e) { e.to = v; });
    }
    D3DXEVENTHANDLE KeyTrackPosition(UINT track, double position, double start) override {
        return Key(track, D3DXEVENT_TRACKPOSITION, start, 0, D3DXTRANSITION_LINEAR,
                   [&](Event& e) { e.position = position; });
    }
    D3DXEVENTHANDLE KeyTrackEnable(UINT track, BOOL enable, double start) override {
        return Key(track, D3DXEVENT_TRACKENABLE, start, 0, D3DXTRANSITION_LINEAR,
                   [&](Event& e) { e.enable = enable; });
    }
    HRESULT UnkeyEvent(D3DXEVENTHANDLE handle) override {
        auto it =
            std::find_if(events_.begin(), events_.end(), [&](const Event& e) { return e.handle == handle; });
        if (it == events_.end())
            return D3DERR_INVALIDCALL;
        events_.erase(it);
        return D3D_OK;
    }
    HRESULT UnkeyAllTrackEvents(UINT track) override {
        if (track >= tracks_.size())
            return D3DERR_INVALIDCALL;
        std::erase_if(events_, [&](const Event& e) { return e.track == track; });
        return D3D_OK;
    }

    HRESULT CloneAnimationController(UINT outputs, UINT sets, UINT tracks, UINT events,
                                     ID3DXAnimationController** clone) override {
        if (!clone || outputs < outputs_.size() || sets < sets_.size())
            return D3DERR_INVALIDCALL;
        Controller* c = new Controller(outputs, sets, tracks, events);
        c->outputs_ = outputs_;
        for (ID3DXAnimationSet* s : sets_)
            c->RegisterAnimationSet(s);
        for (UINT i = 0; i < tracks && i < tracks_.size(); ++i) {
            c->SetTrackAnimationSet(i, tracks_[i].set);
            c->tracks_[i].desc = tracks_[i].desc;
        }
        c->time_ = time_;
        c->priorityBlend_ = priorityBlend_;
        *clone = c;
        return D3D_OK;
    }

  private:
    template <class F> HRESULT Set(UINT track, F f) {
        if (track >= tracks_.size())
            return D3DERR_INVALIDCALL;
        f(tracks_[track].desc);
        return D3D_OK;
    }
    template <class F>
    D3DXEVENTHANDLE Key(UINT track, D3DXEVENT_TYPE type, double start, double duration,
                        D3DXTRANSITION_TYPE transition, F fill) {
        if (track >= tracks_.size() || events_.size() >= maxEvents_)
            return 0;
        Event e{++lastHandle_, track, type, start, std::max(0.0, duration), transition};
        fill(e);
        events_.push_back(e);
        return e.handle;
    }

    void RunEvents(double now) {
        std::stable_sort(events_.begin(), events_.end(),
                         [](const Event& a, const Event& b) { return a.start < b.start; });
        for (auto it = events_.begin(); it != events_.end();) {
            Event& e = *it;
            if (e.start > now) {
                ++it;
                continue;
            }
            D3DXTRACK_DESC& d = tracks_[e.track].desc;
            bool done = true;
            switch (e.type) {
            case D3DXEVENT_TRACKENABLE:
                d.Enable = e.enable;
                break;
            case D3DXEVENT_TRACKPOSITION:
                d.Position = e.position;
                break;
            case D3DXEVENT_TRACKSPEED:
            case D3DXEVENT_TRACKWEIGHT: {
                float& value = e.type == D3DXEVENT_TRACKSPEED ? d.Speed : d.Weight;
                if (!e.started) {
                    e.from = value;
                    e.started = true;
                }
                double k = e.duration > 0 ? (now - e.start) / e.duration : 1.0;
                done = k >= 1.0;
                k = std::clamp(k, 0.0, 1.0);
                if (e.transition == D3DXTRANSITION_EASEINEASEOUT)
                    k = k * k * (3 - 2 * k);
                value = float(e.from + (e.to - e.from) * k);
                break;
            }
            default:
                break;
            }
            it = done ? events_.erase(it) : it + 1;
        }
    }

    // Fires the callback keys of the track's set whose times lie in (from, to] of the set's own timeline,
    // once each, also across a wrap.
    void FireKeys(UINT track, double from, double to, ID3DXAnimationCallbackHandler* handler) {
        ID3DXAnimationSet* set = tracks_[track].set;
        ID3DXKeyframedAnimationSet* keyframed = nullptr;
        ID3DXCompressedAnimationSet* compressed = nullptr;
        std::vector<D3DXKEY_CALLBACK> keys;
        double tps = 0;
        D3DXPLAYBACK_TYPE playback = D3DXPLAY_LOOP;
        if (SUCCEEDED(set->QueryInterface(IID_ID3DXCompressedAnimationSet, (void**)&compressed))) {
            keys.resize(compressed->GetNumCallbackKeys());
            if (!keys.empty())
                compressed->GetCallbackKeys(keys.data());
            tps = compressed->GetSourceTicksPerSecond();
            playback = compressed->GetPlaybackType();
            compressed->Release();
        } else if (SUCCEEDED(set->QueryInterface(IID_ID3DXKeyframedAnimationSet, (void**)&keyframed))) {
            keys.resize(keyframed->GetNumCallbackKeys());
            if (!keys.empty())
                keyframed->GetCallbackKeys(keys.data());
            tps = keyframed->GetSourceTicksPerSecond();
            playback = keyframed->GetPlaybackType();
            keyframed->Release();
        }
        const double period = set->GetPeriod();
        if (keys.empty() || tps <= 0 || period <= 0 || to < from)
            return;
        // Walk the passed span lap by lap on the set's timeline (ping-pong laps run backwards).
        const double length = playback == D3DXPLAY_PINGPONG ? 2 * period : period;
        double lapStart = std::floor(from / length) * length;
        std::vector<std::pair<double, LPVOID>> passed;
        for (int laps = 0; lapStart < to && laps < 1000; ++laps, lapStart += length) {
            if (playback == D3DXPLAY_ONCE && lapStart > 0)
                break;
            for (const D3DXKEY_CALLBACK& k : keys) {
                const double at = k.Time / tps;
                double passes[2] = {lapStart + at, -1};
                if (playback == D3DXPLAY_PINGPONG)
                    passes[1] = lapStart + 2 * period - at;
                for (double p : passes)
                    if (p > from && p <= to)
                        passed.push_back({p, k.pCallbackData});
            }
        }
        std::stable_sort(passed.begin(), passed.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        set->AddRef(); // the handler may take the set off the track
        for (const auto& [at, data] : passed)
            handler->HandleCallback(track, data);
        set->Release();
    }

    void Mix() {
        for (Output& o : outputs_) {
            float total = 0;
            D3DXVECTOR3 s(0, 0, 0), t(0, 0, 0);
            D3DXQUATERNION r(0, 0, 0, 0);
            for (Track& track : tracks_) {
                if (!(track.desc.Enable || track.mixed) || !track.set || track.desc.Weight <= 0)
                    continue;
                UINT index = 0;
                if (FAILED(track.set->GetAnimationIndexByName(o.name.c_str(), &index)))
                    continue;
                double position = track.desc.Position;
                if (!track.desc.Enable) {
                    // Stopped by a key of this advance: its last pose, the end of its period at most.
                    const double period = track.set->GetPeriod();
                    if (position >= period)
                        position = std::max(0.0, std::nextafter(period, 0.0));
                }
                D3DXVECTOR3 ts, tt;
                D3DXQUATERNION tr;
                track.set->GetSRT(track.set->GetPeriodicPosition(position), index, &ts, &tr, &tt);
                const float w = track.desc.Weight;
                if (r.x * tr.x + r.y * tr.y + r.z * tr.z + r.w * tr.w < 0)
                    tr = -tr;
                s = s + ts * w;
                t = t + tt * w;
                r = r + tr * w;
                total += w;
            }
            if (total <= 0)
                continue;
            s = s * (1.0f / total);
            t = t * (1.0f / total);
            D3DXQuaternionNormalize(&r, &r);
            if (o.scale)
                *o.scale = s;
            if (o.rotation)
                *o.rotation = r;
            if (o.translation)
                *o.translation = t;
            if (o.matrix) {
                D3DXMATRIX ms, mr, mt;
                D3DXMatrixScaling(&ms, s.x, s.y, s.z);
                D3DXMatrixRotationQuaternion(&mr, &r);
                D3DXMatrixTranslation(&mt, t.x, t.y, t.z);
                *o.matrix = ms * mr * mt;
            }
        }
    }

    UINT maxOutputs_, maxSets_, maxEvents_;
    std::vector<Output> outputs_;
    std::vector<ID3DXAnimationSet*> sets_;
    std::vector<Track> tracks_;
    std::vector<Event> events_;
    D3DXEVENTHANDLE lastHandle_ = 0;
    double time_ = 0;
    float priorityBlend_ = 0;
};

} // namespace

HRESULT D3DXCreateAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                      ID3DXAnimationController** controller) {
    if (!controller || maxTracks == 0)
        return D3DERR_INVALIDCALL;
    *controller = new Controller(maxOutputs, maxSets, maxTracks, maxEvents);
    return D3D_OK;
}

HRESULT D3DXCreateKeyframedAnimationSet(LPCSTR name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback, UINT,
                                        UINT callbackKeys, const D3DXKEY_CALLBACK* callbacks,
                                        ID3DXKeyframedAnimationSet** set) {
    if (!set || ticksPerSecond <= 0 || (callbackKeys && !callbacks))
        return D3DERR_INVALIDCALL;
    KeyframedSet* s = new KeyframedSet();
    s->data.name = name ? name : "";
    s->data.ticksPerSecond = ticksPerSecond;
    s->data.playback = playback;
    s->data.callbacks.assign(callbacks, callbacks + callbackKeys);
    SortCallbacks(s->data.callbacks);
    *set = s;
    return D3D_OK;
}

HRESULT D3DXCreateCompressedAnimationSet(LPCSTR name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                         ID3DXBuffer* compressedData, UINT callbackKeys,
                                         const D3DXKEY_CALLBACK* callbacks,
                                         ID3DXCompressedAnimationSet** set) {
    if (!set || !compressedData || ticksPerSecond <= 0 || (callbackKeys && !callbacks))
        return D3DERR_INVALIDCALL;
    CompressedSet* s = new CompressedSet();
    s->data.name = name ? name : "";
    s->data.ticksPerSecond = ticksPerSecond;
    s->data.playback = playback;
    s->data.callbacks.assign(callbacks, callbacks + callbackKeys);
    SortCallbacks(s->data.callbacks);
    if (!Unpack(static_cast<const uint8_t*>(compressedData->GetBufferPointer()),
                compressedData->GetBufferSize(), s->data)) {
        s->Release();
        return D3DERR_INVALIDCALL;
    }
    *set = s;
    return D3D_OK;
}
