#include "script/live2d/LAppContext.h"
#include "script/live2d/StandCommands.h"

#include "app/D3DApplication.h"
#include "app/MainWindow.h"
#include "app/Startup.h"
#include "platform/d3dx9/d3dx9live2dfx.h"
#include "script/live2d/LAppModel.h"

#include <algorithm>
#include <cmath>

using namespace Live2D::Cubism::Framework;
using Rendering::CubismRenderer_D3D9;

namespace {

LAppContext* g_context = nullptr;
LAppLive2DManager* g_manager = nullptr;
int g_renderTextureWidth = 0, g_renderTextureHeight = 0;

// The compositing effect's registered name (the port chooses effects by name, not by their bytes).
constexpr const WCHAR* kScreenEffectName = u"Live2DScreen";

struct QuadVertex {
    float x, y, u, v;
};

} // namespace

namespace live2d {

IDirect3DDevice9* Device() {
    D3DApplication* app = D3DApplication::Get();
    return app ? app->device : nullptr;
}

int ClientWidth() {
    return g_screen.width;
}

int ClientHeight() {
    return g_screen.height;
}

RECT InterfaceRect() {
    return g_picture.rect;
}

double InterfaceScale() {
    return (g_picture.rect.right - g_picture.rect.left) / 1280.0;
}

bool Live2DAvailable() {
    return live2dClock != nullptr;
}

bool StartLive2D() {
    if (live2dClock) {
        return true;
    }
    LAppContext* context = LAppContext::Instance();
    context->screen->SetupMatrices();
    context->logOption.LogFunction = &LAppLogFunction;
    context->logOption.LoggingLevel = CubismFramework::LogLevel_Warning;
    if (!CubismFramework::StartUp(&context->allocator, &context->logOption)) {
        PrintDebugLine("Live2D: the character runtime did not start");
        LAppContext::Release();
        return false;
    }
    CubismFramework::Initialize();
    live2dClock = new Live2DClock{0.0, 1.0};
    CubismRenderer_D3D9::InitializeConstantSettings(1, Device());
    LAppLive2DManager::Instance();
    context->screen->Initialize();
    return true;
}

void StopLive2D() {
    LAppContext::Release();
    // A manager made without a context (tests) still goes.
    LAppLive2DManager::Delete();
    delete live2dClock;
    live2dClock = nullptr;
}

void ResetLive2DScene() {
    ClearStandRecords();
    if (live2dClock) {
        *live2dClock = Live2DClock{0.0, 1.0};
    }
    LAppContext* context = LAppContext::Existing();
    if (context && context->screen) {
        LAppScreen* screen = context->screen.get();
        screen->needsRebuild = true;
        if (screen->listening) {
            D3DApplication::RemoveResetListener(&LAppScreen::OnDeviceReset, screen);
            screen->listening = false;
        }
        screen->sprite.reset();
        context->ReleaseShader();
        screen->frame.DestroyOffscreenFrame();
        if (LAppLive2DManager* manager = LAppLive2DManager::Existing()) {
            manager->ReleaseRenderers();
        }
    }
    if (LAppLive2DManager* manager = LAppLive2DManager::Existing()) {
        manager->ReleaseAllModels();
    }
}

void AdvanceLive2D(double dt) {
    if (!live2dClock) {
        return;
    }
    live2dClock->accumulated += dt * live2dClock->speed;
    if (live2dClock->accumulated < 0.002) {
        return;
    }
    live2dDeltaTime = live2dClock->accumulated;
    if (LAppLive2DManager* manager = LAppLive2DManager::Existing()) {
        for (LAppModel* model : manager->models) {
            if (model->IsInitialized() && !model->IsUpdating()) {
                model->UpdateFrame();
            }
        }
    }
    live2dClock->accumulated = 0.0;
}

void DrawLive2DModels() {
    if (LAppLive2DManager* manager = LAppLive2DManager::Existing()) {
        for (LAppModel* model : manager->models) {
            model->DrawFrame();
        }
    }
}

} // namespace live2d

// --- quad
// ---------------------------------------------------------------------------------------------------

LAppQuad::LAppQuad(float l, float r, float b, float t) : left(l), right(r), bottom(b), top(t) {}

void LAppQuad::Destroy() {
    if (LAppContext* context = LAppContext::Existing(); context && textureId) {
        context->textureManager->ReleaseTexture(textureId);
    }
    textureId = 0;
}

void LAppQuad::Render(IDirect3DDevice9* device, int width, int height, IDirect3DBaseTexture9* texture) {
    if (width == 0 || height == 0) {
        return;
    }
    if (!haveClient_) {
        const RECT rect = live2d::InterfaceRect();
        halfWidth_ = live2d::ClientWidth() * 0.5f;
        halfHeight_ = live2d::ClientHeight() * 0.5f;
        offset_ = static_cast<float>(
            ((live2d::ClientHeight() - static_cast<int>(live2d::InterfaceScale() * 720.0)) * 0.5 - rect.top) *
            2.0);
        haveClient_ = true;
    }
    const float cw2 = halfWidth_, ch2 = halfHeight_;
    const float w2 = width * 0.5f, h2 = height * 0.5f;
    auto mapX = [&](float x) { return (x - w2) / w2 * cw2 + cw2; };
    auto mapY = [&](float y) { return (y - h2) / h2 * ch2 + ch2; };
    const float xl = (std::floor(mapX(left)) - 0.5f - cw2) / cw2;
    const float xr = (std::floor(mapX(right)) - 0.5f - cw2) / cw2;
    const float yb = (std::ceil(offset_ + mapY(bottom)) + 0.5f - ch2) / ch2;
    const float yt = (std::ceil(offset_ + mapY(top)) + 0.5f - ch2) / ch2;
    const float v[16] = {xl, yt, 0, 0, xr, yt, 1, 0, xl, yb, 0, 1, xr, yb, 1, 1};
    std::copy(v, v + 16, vertices);

    LAppContext* context = LAppContext::Existing();
    if (!device || !context || !context->vertexDeclaration || !context->effect) {
        return;
    }
    ID3DXEffect* effect = context->effect;
    device->SetVertexDeclaration(context->vertexDeclaration);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    effect->SetTechnique("ShaderNames_Normal");
    UINT passes = 0;
    if (FAILED(effect->Begin(&passes, 0))) {
        return;
    }
    effect->BeginPass(0);
    const D3DXVECTOR4 colour(color[0], color[1], color[2], color[3]);
    effect->SetVector("baseColor", &colour);
    effect->SetTexture("mainTexture", texture);
    effect->CommitChanges();
    device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, vertices,
                                   sizeof(QuadVertex));
    effect->EndPass();
    effect->End();
}

// --- screen
// -------------------------------------------------------------------------------------------------

LAppScreen::LAppScreen()
    : deviceToScreen(std::make_unique<CubismMatrix44>()), viewMatrix(std::make_unique<CubismViewMatrix>()) {}

LAppScreen::~LAppScreen() {
    if (listening) {
        D3DApplication::RemoveResetListener(&LAppScreen::OnDeviceReset, this);
    }
}

void LAppScreen::SetupMatrices() {
    const RECT rect = live2d::InterfaceRect();
    const float w = static_cast<float>(rect.right - rect.left),
                h = static_cast<float>(rect.bottom - rect.top);
    if (w == 0.0f || h == 0.0f) {
        return;
    }
    const float r = live2d::ClientWidth() / w, b = live2d::ClientHeight() / w;
    viewMatrix->LoadIdentity();
    viewMatrix->SetScreenRect(-r, r, -b, b);
    viewMatrix->Scale(1.0f, 1.0f);
    deviceToScreen->LoadIdentity();
    deviceToScreen->TranslateRelative(-w / 2.0f, -h / 2.0f);
    deviceToScreen->ScaleRelative(2.0f * r / w, -2.0f * r / w);
    viewMatrix->SetMaxScale(4.0f);
    viewMatrix->SetMinScale(0.5f);
    viewMatrix->SetMaxScreenRect(-2.0f, 2.0f, -2.0f, 2.0f);
}

void LAppScreen::Initialize() {
    const RECT rect = live2d::InterfaceRect();
    sprite = std::make_unique<LAppQuad>(static_cast<float>(rect.left), static_cast<float>(rect.right),
                                        static_cast<float>(rect.bottom), static_cast<float>(rect.top));
    if (LAppContext* context = LAppContext::Existing()) {
        context->CreateShader();
    }
    if (!listening) {
        D3DApplication::AddResetListener(&LAppScreen::OnDeviceReset, this);
        listening = true;
    }
    needsRebuild = false;
}

void LAppScreen::ReleaseSprite() {
    if (sprite) {
        sprite->Destroy();
        sprite.reset();
    }
    if (LAppContext* context = LAppContext::Existing()) {
        context->ReleaseShader();
    }
}

void LAppScreen::ReleaseDeviceObjects() {
    ReleaseSprite();
    frame.DestroyOffscreenFrame();
}

void LAppScreen::PostModelDraw(LAppModel* model) {
    if (renderTarget == 0 || !model) {
        return;
    }
    Rendering::CubismOffscreenFrame_D3D9& target = renderTarget == 1 ? model->OwnFrame() : frame;
    IDirect3DDevice9* device = live2d::Device();
    target.EndDraw(device);
    if (needsRebuild) {
        Initialize();
    }
    if (!sprite || !device) {
        return;
    }
    DWORD addressU = 0, addressV = 0;
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &addressU);
    device->GetSamplerState(0, D3DSAMP_ADDRESSV, &addressV);
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    sprite->color[0] = sprite->color[1] = sprite->color[2] = 1.0f;
    sprite->color[3] = model->alpha;
    sprite->Render(device, live2d::ClientWidth(), live2d::ClientHeight(), target.GetTexture());
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, addressU);
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, addressV);
}

void LAppScreen::OnDeviceReset(int phase, int, void* data) {
    auto* screen = static_cast<LAppScreen*>(data);
    LAppContext* context = LAppContext::Existing();
    if (!screen || !context) {
        return;
    }
    LAppLive2DManager* manager = LAppLive2DManager::Existing();
    if (phase == 0) {
        screen->ReleaseDeviceObjects();
        if (manager) {
            manager->ReleaseRenderers();
        }
        context->textureManager->ReleaseTextures();
        return;
    }
    screen->SetupMatrices();
    screen->Initialize();
    if (manager) {
        for (LAppModel* model : manager->models) {
            model->RebuildRenderer();
        }
    }
}

// --- context
// ------------------------------------------------------------------------------------------------

LAppContext::LAppContext()
    : screen(std::make_unique<LAppScreen>()), textureManager(std::make_unique<LAppTextureManager>()) {}

LAppContext::~LAppContext() = default;

LAppContext* LAppContext::Instance() {
    if (!g_context) {
        g_context = new LAppContext();
    }
    return g_context;
}

LAppContext* LAppContext::Existing() {
    return g_context;
}

void LAppContext::Release() {
    LAppContext* context = g_context;
    if (!context) {
        return;
    }
    if (context->screen) {
        context->screen->ReleaseSprite();
    }
    LAppLive2DManager::Delete();
    if (context->screen) {
        context->screen->frame.DestroyOffscreenFrame();
        context->screen.reset();
    }
    context->textureManager->ReleaseTextures();
    context->textureManager.reset();
    context->ReleaseShader();
    delete context;
    g_context = nullptr;
    ForgetRenderTextureSize();
}

void LAppContext::ReleaseShader() {
    if (vertexDeclaration) {
        vertexDeclaration->Release();
        vertexDeclaration = nullptr;
    }
    if (effect) {
        effect->Release();
        effect = nullptr;
    }
}

bool LAppContext::CreateShader() {
    ReleaseShader();
    IDirect3DDevice9* device = live2d::Device();
    if (!device) {
        return false;
    }
    D3DXRegisterLive2DEffects();
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = D3DXCreateEffectByPath(device, kScreenEffectName, nullptr, 0, nullptr, nullptr, 0,
                                              nullptr, &effect, &errors);
    if (FAILED(hr)) {
        PrintDebugLine("Cannot load the shaders (0x%08x)", static_cast<unsigned>(hr));
        if (errors) {
            PrintDebugLine("%s", static_cast<const char*>(errors->GetBufferPointer()));
            errors->Release();
        }
        effect = nullptr;
        return false;
    }
    if (errors) {
        errors->Release();
    }
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 8, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    if (FAILED(device->CreateVertexDeclaration(elements, &vertexDeclaration))) {
        // Without the declaration nothing can be composited: say so and refuse.
        PrintDebugLine("CreateVertexDeclaration failed");
        vertexDeclaration = nullptr;
        return false;
    }
    return true;
}

void LAppContext::GetRenderTextureSize(int* width, int* height) {
    if (g_renderTextureWidth == 0) {
        const int wanted = std::max(live2d::ClientWidth(), live2d::ClientHeight());
        int size = 2048;
        while (size < wanted && size < (1 << 30)) {
            size *= 2;
        }
        g_renderTextureWidth = g_renderTextureHeight = size;
    }
    *width = g_renderTextureWidth;
    *height = g_renderTextureHeight;
}

void LAppContext::SetRenderTextureSize(int width, int height) {
    g_renderTextureWidth = width;
    g_renderTextureHeight = height;
}

void LAppContext::ForgetRenderTextureSize() {
    g_renderTextureWidth = g_renderTextureHeight = 0;
}

// --- manager
// ------------------------------------------------------------------------------------------------

LAppLive2DManager* LAppLive2DManager::Instance() {
    if (!g_manager) {
        g_manager = new LAppLive2DManager();
    }
    return g_manager;
}

LAppLive2DManager* LAppLive2DManager::Existing() {
    return g_manager;
}

void LAppLive2DManager::Delete() {
    delete g_manager;
    g_manager = nullptr;
}

LAppLive2DManager::~LAppLive2DManager() {
    ReleaseAllModels();
    for (auto it = releaseList.rbegin(); it != releaseList.rend(); ++it) {
        delete it->model;
    }
    releaseList = {};
    if (g_manager == this) {
        g_manager = nullptr;
    }
    CubismFramework::Dispose();
}

void LAppLive2DManager::ReleaseAllModels() {
    for (LAppModel* model : models) {
        model->released = true;
        releaseList.push_back(ReleaseModel{model, 2});
    }
    models = {};
}

void LAppLive2DManager::ReleaseRenderers() {
    for (LAppModel* model : models) {
        model->ReleaseDeviceObjects();
    }
    CubismRenderer_D3D9::DoStaticRelease();
}

void LAppLive2DManager::WalkReleaseList() {
    for (size_t i = releaseList.size(); i-- > 0;) {
        if (--releaseList[i].frames <= 0) {
            LAppModel* model = releaseList[i].model;
            releaseList.erase(releaseList.begin() + static_cast<std::ptrdiff_t>(i));
            delete model;
        }
    }
}
