// Ambient scene particles: settings, the scene camera, the manager's emission, motion and batched draw, and
// the spawners of the five kinds.
#include "effects/SceneParticles.h"

#include "app/D3DApplication.h"
#include "app/D3DTexture.h"
#include "effects/EffectGraphics.h"
#include "effects/EffectRandom.h"
#include "effects/EffectView.h"
#include "effects/Lightning.h"
#include "effects/RenderStateGuard.h"
#include "qlib/FileName.h"
#include "qlib/HResult.h"
#include "qlib/StaticInit.h"
#include "qlib/TextEncoding.h"
#include "qlib/Xorshift.h"
#include "qlib/log.h"

#include <cmath>

namespace {

constexpr int kSceneParticlesEffectTextureKind = 19;
// More than this many particles in one update is a configuration error, not a wish: the rest is dropped.
constexpr int64_t kMaxEmissionsPerUpdate = 1024;
constexpr unsigned kParticleBatchQuads = 256;
constexpr unsigned kParticleBatchVertices = kParticleBatchQuads * 4;

CSceneMgr* g_sceneMgr = nullptr;

float SceneParticlesUnit() {
    return quillon::fx_random_real(kFxUnitFloat);
}
uint32_t SceneParticlesRaw() {
    return quillon::Xorshift::global_rand();
}

D3DXVECTOR3 SceneParticlesRandomDirection() {
    D3DXVECTOR3 d;
    const float e = kEffectTwoPi * SceneParticlesUnit();
    DirectionFromAngles(&d, e, kEffectTwoPi * SceneParticlesUnit());
    return d;
}

// What every spawner starts from: the area, speed and size, the camera's look-at point and the two
// horizontal offsets.
struct SpawnBase {
    float x, z, top, bottom, speed, size;
    D3DXVECTOR3 at;
    float dx, dz;
};

SpawnBase StartSpawn() {
    const SceneSettings& s = GetSceneSettings();
    SpawnBase b{s.halfWidth, s.halfDepth, s.top, s.bottom, s.speed, s.size, {0, 0, 0}, 0, 0};
    if (D3DApplication* app = EffectApplication())
        b.at = app->lookAt;
    b.dx = (2 * SceneParticlesUnit() - 1) * b.x;
    b.dz = (2 * SceneParticlesUnit() - 1) * b.z;
    return b;
}

CBillboard* Finish(CBillboard* reuse, const CBillboard& fresh) {
    if (reuse) {
        *reuse = fresh;
        return reuse;
    }
    return new CBillboard(fresh);
}

SBillboardParam Quad(const D3DXVECTOR3& position, float w, float h, D3DCOLOR color) {
    return SBillboardParam(0.0f, position, D3DXVECTOR2(w, h), color, D3DXVECTOR4(0, 0, 1, 1));
}

} // namespace

// ---- Settings and camera ----

SceneSettings& GetSceneSettings() {
    static SceneSettings settings;
    return settings;
}

void SceneSetInfo(int kind, const char* textureName, float speed, float size, double rate) {
    SceneSettings& s = GetSceneSettings();
    s.kind = (uint32_t)kind;
    s.speed = speed;
    s.size = size;
    s.rate = rate;
    if (s.kind <= 4) {
        s.halfWidth = s.halfDepth = 50;
        s.top = kind == 1 ? 20.0f : 50.0f;
        s.bottom = kind == 1 ? -20.0f : -50.0f;
    }
    if (textureName && *textureName && *textureName != '*')
        s.textureName = textureName;
    else
        s.textureName = kind == 1 ? "firefly" : "ball_02";
}

void SceneSetArea(float w, float top, float bottom) {
    SceneSettings& s = GetSceneSettings();
    s.halfWidth = s.halfDepth = w;
    s.top = top;
    s.bottom = bottom;
}

SceneCamera& GetSceneCamera() {
    static SceneCamera camera;
    return camera;
}

void SceneSetCamera(double blendTime, float yaw, float pitch, float roll) {
    SceneCamera& c = GetSceneCamera();
    const float next[3] = {yaw * 0.017453292f, pitch * 0.017453292f, roll * 0.017453292f};
    for (int i = 0; i < 3; ++i) {
        c.from[i] = blendTime != 0 ? c.to[i] : next[i];
        c.to[i] = next[i];
    }
    c.blendTime = blendTime;
    c.blendElapsed = 0;
}

void SceneSetFov(float degrees) {
    GetSceneCamera().fieldOfView = degrees * 0.017453292f;
}

void BuildSceneCamera() {
    const SceneCamera& c = GetSceneCamera();
    D3DXQUATERNION q1, q2, q;
    D3DXQuaternionRotationYawPitchRoll(&q1, c.from[0], c.from[1], c.from[2]);
    D3DXQuaternionRotationYawPitchRoll(&q2, c.to[0], c.to[1], c.to[2]);
    const float t = c.blendTime == 0 ? 1.0f : (float)(c.blendElapsed / c.blendTime);
    D3DXQuaternionSlerp(&q, &q1, &q2, t);
    D3DXMATRIX m;
    D3DXMatrixRotationQuaternion(&m, &q);
    const D3DXVECTOR3 eye(0, 0, 0), at(m._13, m._23, m._33), up(m._12, m._22, m._32);
    if (D3DApplication* app = EffectApplication())
        app->SetView(&eye, &at, &up);
}

// ---- Tracks and spawners ----

bool TrackLerpWobble(D3DXVECTOR3* out, const D3DXVECTOR3* start, double time, double duration,
                     const TrackEase* ease, const D3DXVECTOR3* target, const D3DXVECTOR3* wobble) {
    const float phi = (float)(wobble->x * time);
    const float k = (*ease)(time / duration);
    const float a = wobble->y, theta = wobble->z;
    out->x = std::cos(theta) * std::cos(phi) * a + (target->x - start->x) * k + start->x;
    out->y = std::sin(phi) * a + (target->y - start->y) * k + start->y;
    out->z = std::sin(theta) * std::cos(phi) * a + (target->z - start->z) * k + start->z;
    return true;
}

CBillboard* SpawnSceneFall(CBillboard* reuse) {
    const SpawnBase b = StartSpawn();
    const D3DXVECTOR3 start(b.dx + b.at.x, b.at.y + b.top, b.dz + b.at.z);
    const float f = (0.8f + 0.2f * SceneParticlesUnit()) * b.speed;
    const double life = std::fabs(b.top - b.bottom) / f * 0.25;
    const float s = (0.1f + 0.1f * SceneParticlesUnit()) * b.size;
    const D3DCOLOR color = 0x66FFFFFFu + ((SceneParticlesRaw() % 102) << 24);
    const float w = (kEffectPi / 6 + (kEffectPi / 3) * SceneParticlesUnit()) * f / b.speed;
    const float amplitude = b.size * b.size / (s * 8);
    const float theta = kEffectTwoPi * SceneParticlesUnit();
    const SBillboardParam param = Quad(start, s, s, color);
    CBillboard fresh(life, &param, 5);
    fresh.positionTrack.func = &TrackLerpWobble;
    fresh.positionTrack.ease.curve = &EaseLinear;
    fresh.positionTrack.a = D3DXVECTOR3(b.dx + b.at.x, b.at.y + b.bottom - (s + 1), b.dz + b.at.z);
    fresh.positionTrack.b = D3DXVECTOR3(w, amplitude, theta);
    return Finish(reuse, fresh);
}

CBillboard* SpawnSceneDrift(CBillboard* reuse) {
    const SpawnBase b = StartSpawn();
    const D3DXVECTOR3 position(b.dx + b.at.x, b.bottom + SceneParticlesUnit() * (b.top - b.bottom) + b.at.y,
                               b.dz + b.at.z);
    const float f = (0.8f + 0.2f * SceneParticlesUnit()) * b.speed;
    const double life = (2 + 2 * EffectRandom()) / f;
    const float s = (0.3f + 0.3f * SceneParticlesUnit()) * b.size;
    const D3DCOLOR color = (160 + SceneParticlesRaw() % 95) << 24 | 0xFFFFFFu;
    const SBillboardParam param = Quad(position, s, s, color);
    CBillboard fresh(life, &param, 5);
    const D3DXVECTOR3 velocityDirection = SceneParticlesRandomDirection();
    const D3DXVECTOR3 velocity = velocityDirection * (b.speed * (0.7f + 0.6f * SceneParticlesUnit()));
    const D3DXVECTOR3 accelerationDirection = SceneParticlesRandomDirection();
    const D3DXVECTOR3 acceleration = accelerationDirection * (b.speed * (1.0f + 0.6f * SceneParticlesUnit()));
    fresh.positionTrack.func = &TrackBallistic;
    fresh.positionTrack.ease.curve = &EaseLinear;
    fresh.positionTrack.a = velocity;
    fresh.positionTrack.b = acceleration;
    fresh.alphaTrack.func = &TrackFadeEnvelope;
    fresh.alphaTrack.ease.curve = &EaseLinear;
    fresh.alphaTrack.a = 0.3f;
    fresh.alphaTrack.b = 0.7f;
    return Finish(reuse, fresh);
}

CBillboard* SpawnSceneRise(CBillboard* reuse) {
    const SpawnBase b = StartSpawn();
    const float f = (0.8f + 0.2f * SceneParticlesUnit()) * b.speed;
    const double life = std::fabs(b.top - b.bottom) / f * 0.1;
    const float s = (0.2f + 0.2f * SceneParticlesUnit()) * b.size;
    const uint32_t r = SceneParticlesRaw();
    const float w = (kEffectPi / 6 + (kEffectPi / 3) * SceneParticlesUnit()) * f / b.speed;
    const float amplitude = b.size * b.size / (s * 6);
    const float theta = kEffectTwoPi * SceneParticlesUnit();
    const float h = (1.3f + 0.4f * SceneParticlesUnit()) * s;
    const D3DXVECTOR3 start(b.dx + b.at.x, b.at.y + b.bottom - (h + 1), b.dz + b.at.z);
    const SBillboardParam param = Quad(start, s, h, 0x80C86428u + ((r % 127) << 24));
    CBillboard fresh(life, &param, 5);
    fresh.positionTrack.func = &TrackLerpWobble;
    fresh.positionTrack.ease.curve = &EaseLinear;
    fresh.positionTrack.a = D3DXVECTOR3(b.dx + b.at.x, b.at.y + b.top, b.dz + b.at.z);
    fresh.positionTrack.b = D3DXVECTOR3(w, amplitude, theta);
    return Finish(reuse, fresh);
}

CBillboard* SpawnSceneStreak(CBillboard* reuse, uint32_t kind) {
    const uint32_t r3 = SceneParticlesRaw(), r4 = SceneParticlesRaw();
    const SpawnBase b = StartSpawn();
    const double life = std::fabs(b.top - b.bottom) / ((0.8f + 0.2f * SceneParticlesUnit()) * b.speed) * 0.01;
    const float s = (0.025f + 0.025f * SceneParticlesUnit()) * b.size;
    const float h = (40 + 40 * SceneParticlesUnit()) * s;
    const D3DCOLOR color =
        kind == 4 ? (102 + r4 % 102) << 24 | 0x64C832u : (102 + r3 % 102) << 24 | 0x6464C8u;
    const D3DXVECTOR3 start(b.dx + b.at.x, b.at.y + b.top, b.dz + b.at.z);
    const SBillboardParam param = Quad(start, s, h, color);
    CBillboard fresh(life, &param, 5);
    fresh.positionTrack.func = &TrackLerpVec3;
    fresh.positionTrack.ease.curve = &EaseLinear;
    fresh.positionTrack.a = D3DXVECTOR3(b.dx + b.at.x, b.at.y + b.bottom - (h + 1), b.dz + b.at.z);
    return Finish(reuse, fresh);
}

// ---- CSceneMgr ----

CSceneMgr::CSceneMgr() : CEffect(5, kEffectMaskScenario, kEffectMaskScenario, 0.0, 1) {
    g_sceneMgr = this;
}

CSceneMgr::~CSceneMgr() {
    ClearParticles();
    if (texture)
        texture->Release();
    texture = nullptr;
    if (g_sceneMgr == this)
        g_sceneMgr = nullptr;
}

CSceneMgr* CSceneMgr::Get() {
    return g_sceneMgr;
}

void CSceneMgr::ClearParticles() {
    for (CBillboard* particle : particles)
        delete particle;
    particles.clear();
}

void CSceneMgr::Start(bool prewarm) {
    if (texture)
        texture->Release();
    texture = nullptr;
    const SceneSettings& settings = GetSceneSettings();
    if (!settings.textureName.empty()) {
        const WCHAR* name = TRANS_CODE::to_wide_work(CP_THREAD_ACP, settings.textureName.c_str());
        const WCHAR* path = CreateFileName(kSceneParticlesEffectTextureKind, name);
        if (path && *path && FAILED(D3DTexture::Acquire(path, &texture)))
            texture = nullptr;
    }
    active = true;
    visible = true;
    if (!prewarm)
        return;
    static const int kPrewarmCalls[5] = {150, 50, 150, 10, 10};
    const int calls = settings.kind <= 4 ? kPrewarmCalls[settings.kind] : 0;
    for (int i = 0; i < calls; ++i)
        Update(0.1);
}

void CSceneMgr::EnterSceneCamera(D3DMATRIX saved[3]) {
    D3DApplication* app = EffectApplication();
    saved[0] = app->world;
    saved[1] = app->view;
    saved[2] = app->projection;
    BuildSceneCamera();
    const float fov = GetSceneCamera().fieldOfView;
    const float aspect = quillon::screen_height != 0
                             ? (float)quillon::screen_width / (float)quillon::screen_height
                             : 16.0f / 9.0f;
    app->SetPerspective(fov != 0 ? fov : kEffectPi / 3, aspect, 1.0f, 2000.0f);
    CEffectView::Get()->Update();
    ApplyEffectLights();
}

void CSceneMgr::LeaveSceneCamera(const D3DMATRIX saved[3]) {
    D3DApplication* app = EffectApplication();
    app->SetTransform(D3DTS_WORLD, &saved[0]);
    app->SetTransform(D3DTS_VIEW, &saved[1]);
    app->SetTransform(D3DTS_PROJECTION, &saved[2]);
    CEffectView::Get()->Update();
    ApplyEffectLights();
}

void CSceneMgr::Emit() {
    CBillboard* reuse = nullptr;
    for (CBillboard* particle : particles)
        if (particle && !(particle->flags & BILLBOARD_IN_MANAGER)) {
            reuse = particle;
            break;
        }
    const uint32_t kind = GetSceneSettings().kind;
    CBillboard* made = nullptr;
    switch (kind) {
    case 0:
        made = SpawnSceneFall(reuse);
        break;
    case 1:
        made = SpawnSceneDrift(reuse);
        break;
    case 2:
        made = SpawnSceneRise(reuse);
        break;
    case 3:
    case 4:
        made = SpawnSceneStreak(reuse, kind);
        break;
    default:
        return;
    }
    if (made == nullptr)
        return;
    made->flags |= BILLBOARD_IN_MANAGER;
    if (reuse)
        return;
    for (CBillboard*& entry : particles)
        if (entry == nullptr) {
            entry = made;
            return;
        }
    particles.push_back(made);
}

bool CSceneMgr::Update(double dt) {
    if (!active || dt == 0)
        return true;
    SceneCamera& camera = GetSceneCamera();
    camera.blendElapsed = std::min(camera.blendElapsed + dt, camera.blendTime);
    if (EffectApplication() == nullptr)
        return true;
    D3DMATRIX saved[3];
    EnterSceneCamera(saved);

    const SceneSettings& settings = GetSceneSettings();
    if (settings.kind <= 4 && std::isfinite(settings.rate) && settings.rate > 0) {
        static const double kBaseInterval[5] = {0.05, 0.1, 0.05, 0.005, 0.005};
        int64_t n = EffectTickCount(time, dt, kBaseInterval[settings.kind] / settings.rate);
        if (n > kMaxEmissionsPerUpdate) {
            quillon::log_print("CSceneMgr::Update: %lld particles in one update, %lld emitted", (long long)n,
                               (long long)kMaxEmissionsPerUpdate);
            n = kMaxEmissionsPerUpdate;
        }
        for (int64_t i = 0; i < n; ++i)
            Emit();
    }
    for (CBillboard* particle : particles) {
        if (particle == nullptr)
            continue;
        particle->time += dt;
        if (!particle->Update(dt))
            particle->flags &= ~BILLBOARD_IN_MANAGER;
    }
    LeaveSceneCamera(saved);
    return true;
}

bool CSceneMgr::Draw() {
    if (!visible)
        return true;
    IDirect3DDevice9Ex* device = EffectDevice();
    if (device == nullptr || EffectApplication() == nullptr)
        return true;
    D3DMATRIX saved[3];
    EnterSceneCamera(saved);
    device->SetFVF(kScreenBillboardFVF);
    const HRESULT hr = device->SetTexture(0, texture ? texture->texture() : nullptr);
    if (FAILED(hr))
        quillon::log_print("%s: %s", "D3D_SetTexture", HResultName(hr));
    DrawParticles();
    LeaveSceneCamera(saved);
    return true;
}

void CSceneMgr::DrawParticles() {
    static uint16_t indices[kParticleBatchQuads * 6] = {0xFFFF};
    static SScreenVertex vertices[kParticleBatchVertices];
    if (indices[0] == 0xFFFF)
        for (unsigned q = 0; q < kParticleBatchQuads; ++q) {
            const uint16_t base = (uint16_t)(q * 4);
            const uint16_t quad[6] = {base,
                                      (uint16_t)(base + 1),
                                      (uint16_t)(base + 2),
                                      (uint16_t)(base + 2),
                                      (uint16_t)(base + 1),
                                      (uint16_t)(base + 3)};
            std::copy(quad, quad + 6, indices + q * 6);
        }
    IDirect3DDevice9Ex* device = EffectDevice();
    auto flush = [&](unsigned count) {
        device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, count, count / 2, indices, D3DFMT_INDEX16,
                                       vertices, sizeof(SScreenVertex));
    };
    unsigned count = 0;
    for (CBillboard* particle : particles) {
        if (particle == nullptr || !(particle->flags & BILLBOARD_IN_MANAGER))
            continue;
        count += (unsigned)particle->WriteVertices(vertices + count);
        if (count >= kParticleBatchVertices) {
            flush(count);
            count = 0;
        }
    }
    if (count != 0)
        flush(count);
}

void SceneExec(bool prewarm) {
    if (CSceneMgr::Get() == nullptr)
        new CSceneMgr();
    if (CSceneMgr* manager = CSceneMgr::Get())
        manager->Start(prewarm);
}

void SceneRelease() {
    delete CSceneMgr::Get();
}
