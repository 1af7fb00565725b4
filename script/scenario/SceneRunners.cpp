#include "script/scenario/SceneRunners.h"

#include "app/DirectSound.h"
#include "platform/win32/byteorder.h"
#include "qlib/FileName.h"
#include "qlib/SystemTimer.h"
#include "qlib/Xorshift.h"
#include "qlib/log.h"
#include "qlib/string_cast.h"
#include "script/ScenarioFlags.h"
#include "script/scenario/MessageFrame.h"
#include "script/scenario/PictureCommands.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace scenario {
std::function<void(const std::u16string& name)> trackVoicePlayer;
} // namespace scenario

namespace {

constexpr float kDegrees = 57.295776f;
constexpr float kRadians = 0.017453292f;

int32_t Random() {
    quillon::Xorshift::global_engine_t engine;
    return quillon::Xorshift::uniform_int(engine, 0, 2147483647);
}

// (random modulo m) / divisor, no draw when m is 0.
float ShakeOffset(float amplitude, float scale, float divisor) {
    const int32_t m = (int32_t)std::trunc(std::fabs(amplitude) * scale);
    return m > 0 ? (float)(Random() % m) / divisor : 0.0f;
}

// A shake step around home: the x and y offsets, then the signs of y and x (even minus, odd plus).
void ShakeAround(float shakeX, float shakeY, float homeX, float homeY, float scale, float divisor, float* x,
                 float* y) {
    const float ox = ShakeOffset(shakeX, scale, divisor);
    const float oy = ShakeOffset(shakeY, scale, divisor);
    const bool yPlus = Random() % 2 != 0;
    const bool xPlus = Random() % 2 != 0;
    *y = yPlus ? homeY + oy : homeY - oy;
    *x = xPlus ? homeX + ox : homeX - ox;
}

void ReduceShakeTimer(double& timer) {
    while (timer > scenario::kShakeStep)
        timer -= scenario::kShakeStep;
}

float Lerp(float start, float target, float p) {
    return start + (target - start) * p;
}

uint32_t ColourLerp(uint32_t start, uint32_t target, float p) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int s = (int)((start >> shift) & 0xFF), t = (int)((target >> shift) & 0xFF);
        const int v = std::clamp(s + (int)std::trunc((t - s) * p), 0, 255);
        out |= (uint32_t)v << shift;
    }
    return out;
}

uint32_t AlphaLerp(uint32_t colour, uint32_t startColour, int32_t target, float p) {
    const int s = (int)(startColour >> 24);
    const int a = std::clamp(s + (int)std::trunc((target - s) * p), 0, 255);
    return (colour & 0x00FFFFFFu) | ((uint32_t)a << 24);
}

void PlayTrackSound(const Track& t) {
    if (!g_pDirectSound || t.name.empty())
        return;
    DSSound* sound = nullptr;
    if (FAILED(DirectSound::CreateWaveBuffer(CreateFileName(8, t.name.c_str()), &sound, 128, 0, 1.0f)) ||
        !sound)
        return;
    const int volume = t.from.i - 10000;
    if (sound->volume != volume)
        sound->SetVolume(volume);
    sound->PlayAndDelete();
}

void PlayTrackVoice(const Track& t) {
    if (scenario::trackVoicePlayer)
        scenario::trackVoicePlayer(t.name);
}

void Restart(Track& t) {
    t.state |= Track::kRunning;
    t.Progress(-1);
}

// A rewind: back to its label (named, else the only label), or every track from the start.
void Rewind(TrackList& tracks, const std::u16string& name) {
    if (!name.empty()) {
        size_t labels = 0, only = 0, named = tracks.size();
        for (size_t i = 0; i < tracks.size(); ++i)
            if (tracks[i].type == Track::kLabel) {
                ++labels;
                only = i;
                if (named == tracks.size() && tracks[i].name == name)
                    named = i;
            }
        const size_t label = named < tracks.size() ? named : labels == 1 ? only : tracks.size();
        if (label < tracks.size()) {
            for (size_t i = label + 1; i < tracks.size(); ++i)
                Restart(tracks[i]);
            return;
        }
        quillon::log_print_w(u"rewind error. is not found label [%s]", name.c_str());
    }
    for (Track& t : tracks)
        Restart(t);
}

enum class StepResult { Finished, Remove, Rewound };

// Steps the tracks in order with the sequencing rules; `act(track, p, first)` applies one track's type.
// `d` leaves with the time step of the last stepped track.
template <class Act> StepResult StepTracks(TrackList& tracks, double& d, Act act) {
    bool running = false, held = false;
    for (size_t i = 0; i < tracks.size(); ++i) {
        Track& t = tracks[i];
        const float p = t.Progress(d);
        if (!t.Running())
            continue;
        if (p == 1.0f)
            t.state &= ~(uint32_t)Track::kRunning;
        if (t.type == Track::kRemove)
            return StepResult::Remove;
        if (t.type == Track::kRewind) {
            Rewind(tracks, t.name);
            return StepResult::Rewound;
        }
        act(t, p, t.duration == 0 || p == 0.0f);
        if (t.Running())
            running = true;
        if (t.state & Track::kWaits) {
            if (t.Running()) {
                held = true;
                break;
            }
            d = t.elapsed - t.duration;
        }
    }
    if (!running && !held)
        tracks.clear();
    return StepResult::Finished;
}

// A track that eases two values from where they stood when it began to its two targets.
void EasePair(Track& t, float p, bool first, float& a, float& b) {
    if (first) {
        t.startA.f = a;
        t.startB.f = b;
    }
    a = Lerp(t.startA.f, t.from.f, p);
    b = Lerp(t.startB.f, t.to.f, p);
}

// A move track: to a place, or by an offset from where the object stood when it began.
void EaseMove(Track& t, float p, bool first, float& x, float& y) {
    if (first) {
        t.startA.f = x;
        t.startB.f = y;
    }
    if (t.type == Track::kMoveTo) {
        x = Lerp(t.startA.f, t.from.f, p);
        y = Lerp(t.startB.f, t.to.f, p);
    } else {
        x = t.startA.f + t.from.f * p;
        y = t.startB.f + t.to.f * p;
    }
}

// A rotation track; the track holds degrees, the object radians.
void EaseRotation(Track& t, float p, bool first, float& radians) {
    if (first)
        t.startA.f = radians * kDegrees;
    radians = Lerp(t.startA.f, t.from.f, p) * kRadians;
}

void Touch(CLayer* layer) {
    layer->flags |= D3DPlane::kPlacementChanged;
    layer->z = 0;
}

bool OnWholePixels(float v) {
    return v == std::floor(v);
}

} // namespace

int RunLayer(CLayer* layer, double dt) {
    // 1. Page animation.
    if (!layer->animeName.empty()) {
        std::vector<AnimeStep>& steps = layer->animeDefinitions[layer->animeName];
        double total = 0;
        for (const AnimeStep& s : steps)
            total += s.time;
        layer->animeTime = std::min(total, layer->animeTime + dt);
        double c = 0;
        for (const AnimeStep& s : steps) {
            if (c <= layer->animeTime && layer->animeTime <= c + s.time) {
                if (s.kind == AnimeStep::kPage && s.page != layer->animePage) {
                    ApplyAnimePage(layer, s.page);
                    layer->animePage = s.page;
                } else if (s.kind == AnimeStep::kNames && !s.names.empty()) {
                    const std::string next = s.names[(size_t)Random() % s.names.size()];
                    PlayAnime(layer, next);
                }
                break;
            }
            c += s.time;
        }
    }

    // 2. Tracks.
    bool moving = false;
    double d = dt;
    const StepResult r = StepTracks(layer->tracks, d, [&](Track& t, float p, bool first) {
        switch (t.type) {
        case Track::kPivot:
            EasePair(t, p, first, layer->pivotX, layer->pivotY);
            if (t.duration == 0) {
                const float mx = (t.from.f - t.startA.f) * layer->scaleFactor;
                const float my = (t.to.f - t.startB.f) * layer->scaleFactor;
                layer->x += mx;
                layer->y += my;
                layer->homeX += mx;
                layer->homeY += my;
            }
            Touch(layer);
            break;
        case Track::kMoveTo:
        case Track::kMoveBy:
            EaseMove(t, p, first, layer->x, layer->y);
            layer->homeX = layer->x;
            layer->homeY = layer->y;
            Touch(layer);
            moving = moving || t.duration != 0;
            break;
        case Track::kAlpha:
            if (first)
                t.startA.u = layer->color;
            layer->color = AlphaLerp(layer->color, t.startA.u, t.from.i, p);
            layer->flags |= D3DPlane::kAlphaChanged;
            break;
        case Track::kScale:
            if (first) {
                t.startA.f = layer->scaleX / layer->scaleFactor;
                t.startB.f = layer->scaleY / layer->scaleFactor;
            }
            layer->scaleX = Lerp(t.startA.f, t.from.f, p) * layer->scaleFactor;
            layer->scaleY = Lerp(t.startB.f, t.to.f, p) * layer->scaleFactor;
            Touch(layer);
            moving = moving || layer->scaleX != 1.0f || layer->scaleY != 1.0f;
            break;
        case Track::kRotation:
            EaseRotation(t, p, first, layer->rotation);
            Touch(layer);
            moving = moving || layer->rotation != 0;
            break;
        case Track::kShake:
            EasePair(t, p, first, layer->shakeX, layer->shakeY);
            if (layer->shakeX == 0 && layer->shakeY == 0) {
                layer->x = layer->homeX;
                layer->y = layer->homeY;
                Touch(layer);
            }
            break;
        case Track::kBlend: {
            static const D3DBLEND kBlends[5][2] = {{D3DBLEND_ONE, D3DBLEND_ZERO},
                                                   {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                                                   {D3DBLEND_SRCALPHA, D3DBLEND_ONE},
                                                   {D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR},
                                                   {D3DBLEND_ZERO, D3DBLEND_INVDESTCOLOR}};
            if (t.from.i < 0) {
                layer->mosaicFactor = t.to.i;
            } else if (t.from.i <= 4) {
                layer->srcBlend = kBlends[t.from.i][0];
                layer->destBlend = kBlends[t.from.i][1];
            }
            break;
        }
        case Track::kPriority:
            if (ScenarioObject* o = FindObjectByLayer(layer))
                o->priority = t.from.i;
            break;
        case Track::kScroll:
            EasePair(t, p, first, layer->scrollU, layer->scrollV);
            break;
        case Track::kSound:
            PlayTrackSound(t);
            break;
        case Track::kColour:
            if (first)
                t.startA.u = layer->color;
            layer->color = ColourLerp(t.startA.u, t.from.u, p);
            layer->flags |= D3DPlane::kColorChanged;
            break;
        case Track::kVoice:
            PlayTrackVoice(t);
            break;
        default:
            break;
        }
    });
    if (r == StepResult::Remove)
        return 0;
    if (r == StepResult::Rewound)
        return 1;

    // 3. Shake.
    layer->shakeTimer += d;
    if ((layer->shakeX != 0 || layer->shakeY != 0) && layer->shakeTimer >= scenario::kShakeStep) {
        ShakeAround(layer->shakeX, layer->shakeY, layer->homeX, layer->homeY, 100.0f, 100.0f, &layer->x,
                    &layer->y);
        Touch(layer);
    }
    ReduceShakeTimer(layer->shakeTimer);

    // 4. Scroll, else 5. the filter.
    if ((layer->scrollU != 0 || layer->scrollV != 0) && !layer->vertexCopy().empty()) {
        std::vector<uint8_t>& v = layer->editableVertexCopy();
        const UINT stride = layer->stride(), n = layer->vertexCount();
        const float delta[2] = {(float)(layer->scrollU * d), (float)(layer->scrollV * d)};
        for (int axis = 0; axis < 2; ++axis) {
            float lo = INFINITY, hi = -INFINITY;
            for (UINT i = 0; i < n; ++i) {
                uint8_t* c = v.data() + (size_t)i * stride + 20 + 4 * axis;
                const float value = le_f32(c) + delta[axis];
                put_le_f32(c, value);
                lo = std::min(lo, value);
                hi = std::max(hi, value);
            }
            float shift = 0;
            if (hi < -1)
                shift = std::trunc(hi);
            else if (lo > 1)
                shift = std::trunc(lo);
            if (shift != 0)
                for (UINT i = 0; i < n; ++i) {
                    uint8_t* c = v.data() + (size_t)i * stride + 20 + 4 * axis;
                    put_le_f32(c, le_f32(c) - shift);
                }
        }
        layer->flags |= D3DPlane::kPlacementChanged | D3DPlane::kColorChanged;
        layer->UpdateVertices(true);
        layer->filter = D3DTEXF_LINEAR;
    } else {
        const bool still = !moving && scenario::InterfaceScale() == 1.0 && layer->scaleX == 1.0f &&
                           layer->scaleY == 1.0f && layer->rotation == 0 && OnWholePixels(layer->pivotX) &&
                           OnWholePixels(layer->pivotY);
        layer->filter = still ? D3DTEXF_POINT : D3DTEXF_LINEAR;
    }
    return 1;
}

int RunSprite(CSprite* cs, double dt) {
    IScenarioSprite* sprite = cs->sprite.get();
    if (!sprite)
        return 1;
    const float s = (float)scenario::InterfaceScale();
    double d = dt;
    const StepResult r = StepTracks(cs->tracks, d, [&](Track& t, float p, bool first) {
        IScenarioSprite::Placement pl = sprite->GetPlacement();
        switch (t.type) {
        case Track::kMoveTo:
        case Track::kMoveBy:
            EaseMove(t, p, first, pl.x, pl.y);
            cs->homeX = pl.x;
            cs->homeY = pl.y;
            sprite->SetPlacement(pl);
            if (scenario::linkedSpriteMoved)
                scenario::linkedSpriteMoved(cs);
            break;
        case Track::kAlpha:
            if (first)
                t.startA.u = sprite->Colour();
            sprite->SetColour(AlphaLerp(sprite->Colour(), t.startA.u, t.from.i, p));
            break;
        case Track::kScale:
            if (first) {
                t.startA.f = pl.scaleX;
                t.startB.f = pl.scaleY;
            }
            pl.scaleX = Lerp(t.startA.f, t.from.f * s, p);
            pl.scaleY = Lerp(t.startB.f, t.to.f * s, p);
            pl.scaleZ = 1.0f;
            sprite->SetPlacement(pl);
            break;
        case Track::kShake:
            if (first) {
                t.startA.f = cs->shakeX;
                t.startB.f = cs->shakeY;
                cs->homeX = pl.x;
                cs->homeY = pl.y;
            }
            cs->shakeX = Lerp(t.startA.f, t.from.f, p);
            cs->shakeY = Lerp(t.startB.f, t.to.f, p);
            if (cs->shakeX == 0 && cs->shakeY == 0) {
                pl.x = cs->homeX;
                pl.y = cs->homeY;
                sprite->SetPlacement(pl);
            }
            break;
        case Track::kBlend:
            sprite->SetBlendMode(t.from.i);
            break;
        case Track::kAnimation:
            // Scene sprites are drawn by the scene, never by the frame's automatic pass.
            sprite->SetAnimation(ToMultiByte(t.name.c_str(), -1), t.from.i != 0 ? 24 : 8);
            break;
        case Track::kPriority:
            if (ScenarioObject* o = FindObjectByPrefix(cs->name))
                o->priority = t.from.i;
            break;
        case Track::kSound:
            PlayTrackSound(t);
            break;
        case Track::kColour:
            if (first)
                t.startA.u = sprite->Colour();
            sprite->SetColour(ColourLerp(t.startA.u, t.from.u, p));
            break;
        case Track::kVoice:
            PlayTrackVoice(t);
            break;
        default:
            break;
        }
    });
    if (r == StepResult::Remove)
        return 0;
    if (r == StepResult::Rewound)
        return 1;
    cs->shakeTimer += d;
    if ((cs->shakeX != 0 || cs->shakeY != 0) && cs->shakeTimer >= scenario::kShakeStep) {
        IScenarioSprite::Placement pl = sprite->GetPlacement();
        ShakeAround(cs->shakeX, cs->shakeY, cs->homeX, cs->homeY, 1.0f, 1.0f, &pl.x, &pl.y);
        sprite->SetPlacement(pl);
    }
    ReduceShakeTimer(cs->shakeTimer);
    sprite->SetFilter(scenario::NeedsSmoothing(*sprite) ? 2 : 1);
    return 1;
}

int RunModel(CL2DModel* m, double dt) {
    double d = dt;
    const StepResult r = StepTracks(m->tracks, d, [&](Track& t, float p, bool first) {
        switch (t.type) {
        case Track::kPivot:
            EasePair(t, p, first, m->pivotX, m->pivotY);
            if (t.duration == 0) {
                m->posX += t.from.f - t.startA.f;
                m->posY += t.to.f - t.startB.f;
                m->homeX += t.from.f - t.startA.f;
                m->homeY += t.to.f - t.startB.f;
            }
            break;
        case Track::kMoveTo:
        case Track::kMoveBy:
            EaseMove(t, p, first, m->posX, m->posY);
            m->homeX = m->posX;
            m->homeY = m->posY;
            break;
        case Track::kAlpha:
        case Track::kColour: {
            if (first)
                t.startA.i = (int32_t)std::trunc(m->alpha * 255);
            const int32_t a = t.startA.i;
            m->alpha = (float)(a + (int32_t)std::trunc((t.from.i - a) * p)) / 255.0f;
            break;
        }
        case Track::kScale:
            EasePair(t, p, first, m->scaleX, m->scaleY);
            break;
        case Track::kRotation:
            EaseRotation(t, p, first, m->rotation);
            break;
        case Track::kShake:
            EasePair(t, p, first, m->shakeX, m->shakeY);
            if (m->shakeX == 0 && m->shakeY == 0) {
                m->posX = m->homeX;
                m->posY = m->homeY;
            }
            break;
        case Track::kAnimation:
            m->SetMotionGroup(ToMultiByte(t.name.c_str(), -1), t.from.i);
            m->drawn = 0;
            break;
        case Track::kPriority:
            if (ScenarioObject* o = FindObjectByPrefix(m->name))
                o->priority = t.from.i;
            break;
        case Track::kSound:
            PlayTrackSound(t);
            break;
        case Track::kVoice:
            PlayTrackVoice(t);
            break;
        default:
            break;
        }
    });
    if (r == StepResult::Remove)
        return 0;
    if (r == StepResult::Rewound)
        return 1;
    m->shakeTimer += d;
    if ((m->shakeX != 0 || m->shakeY != 0) && m->shakeTimer >= scenario::kShakeStep)
        ShakeAround(m->shakeX, m->shakeY, m->homeX, m->homeY, 100.0f, 100.0f, &m->posX, &m->posY);
    ReduceShakeTimer(m->shakeTimer);
    return 1;
}

void UpdateSceneObjects(double dt) {
    if (scenario::realtimeScene == 1) {
        const double now = SystemTimer::now();
        dt = now - scenario::realtimeSceneLast;
        scenario::realtimeSceneLast = now;
    }
    SortSceneObjects();
    ObjectList& list = SceneObjects();
    for (auto it = list.begin(); it != list.end();) {
        ScenarioObject& o = **it;
        int keep = 1;
        if (o.layer)
            keep = RunLayer(o.layer, dt);
        else if (o.sprite)
            keep = RunSprite(o.sprite.get(), dt);
        else if (o.model)
            keep = RunModel(o.model, dt);
        it = keep ? std::next(it) : RemoveObject(it);
    }
    SceneModelServices& live2d = GetSceneModelServices();
    if (dt > 0 && live2d.updateLipSync)
        live2d.updateLipSync();
    if (dt != 0 && live2d.running && live2d.running() && live2d.advance)
        live2d.advance(dt);
}
