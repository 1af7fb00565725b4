// The process-wide side of the character layer: the runtime's start-up and shut-down, the context (allocator,
// log option, screen, textures, the compositing effect), the screen record with its view matrices, shared
// off-screen frame and compositing quad, the list of live models with its deferred deletion, the device-reset
// reaction and the scenario reset.
#pragma once

#include "platform/d3dx9/d3dx9effect.h"
#include "platform/live2d/CubismMatrix.h"
#include "platform/live2d/CubismRenderer_D3D9.h"
#include "script/live2d/LAppPal.h"
#include "script/live2d/LAppTextureManager.h"

#include <memory>
#include <vector>

class LAppModel;

// The compositing quad over the interface rectangle: four vertices {x, y, u, v} in device coordinates.
class LAppQuad {
  public:
    LAppQuad(float left, float right, float bottom, float top);
    ~LAppQuad() = default;
    // Composites the texture (a width x height frame) over the client area with the effect of the context.
    void Render(IDirect3DDevice9* device, int width, int height, IDirect3DBaseTexture9* texture);
    // Gives the texture id back to the texture manager.
    void Destroy();

    uint64_t textureId = 0;
    float left, right, bottom, top;
    float vertices[16] = {};
    uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    float color[4] = {1, 1, 1, 1};

  private:
    bool haveClient_ = false;
    float halfWidth_ = 0.0f, halfHeight_ = 0.0f, offset_ = 0.0f;
};

class LAppScreen {
  public:
    LAppScreen();
    ~LAppScreen();
    void SetupMatrices();
    void Initialize();
    void ReleaseSprite();
    void ReleaseDeviceObjects();
    // Ends the model's frame and composites it with the model's alpha.
    void PostModelDraw(LAppModel* model);
    static void OnDeviceReset(int phase, int result, void* screen);

    std::unique_ptr<Live2D::Cubism::Framework::CubismMatrix44> deviceToScreen;
    std::unique_ptr<Live2D::Cubism::Framework::CubismViewMatrix> viewMatrix;
    std::unique_ptr<LAppQuad> sprite;
    Live2D::Cubism::Framework::Rendering::CubismOffscreenFrame_D3D9 frame;
    int renderTarget = 2; // 0 back buffer, 1 each model's own frame, 2 the shared frame
    float clearColor[4] = {0, 0, 0, 0};
    bool needsRebuild = false;
    bool listening = false;
};

class LAppContext {
  public:
    static LAppContext* Instance();
    static LAppContext* Existing();
    static void Release();
    // Makes the compositing effect and its vertex declaration; false (logged) when either cannot be made.
    bool CreateShader();
    // Releases the compositing effect and its vertex declaration.
    void ReleaseShader();
    static void GetRenderTextureSize(int* width, int* height);
    static void SetRenderTextureSize(int width, int height);
    static void ForgetRenderTextureSize();

    LAppAllocator allocator;
    Live2D::Cubism::Framework::CubismFramework::Option logOption;
    std::unique_ptr<LAppScreen> screen;
    std::unique_ptr<LAppTextureManager> textureManager;
    ID3DXEffect* effect = nullptr;
    IDirect3DVertexDeclaration9* vertexDeclaration = nullptr;

    LAppContext(const LAppContext&) = delete;
    LAppContext& operator=(const LAppContext&) = delete;
    ~LAppContext();

  private:
    LAppContext();
};

class LAppLive2DManager {
  public:
    struct ReleaseModel {
        LAppModel* model;
        int frames;
    };
    static LAppLive2DManager* Instance();
    static LAppLive2DManager* Existing();
    static void Delete();
    virtual ~LAppLive2DManager();

    void ReleaseAllModels();
    void ReleaseRenderers();
    // Once per frame before drawing: counts the released models down and deletes those that reached 0.
    void WalkReleaseList();

    std::vector<LAppModel*> models;
    std::vector<ReleaseModel> releaseList;

  private:
    LAppLive2DManager() = default;
};

namespace live2d {

// The device and client metrics the layer draws with (the application shell's).
IDirect3DDevice9* Device();
int ClientWidth();
int ClientHeight();
RECT InterfaceRect();
double InterfaceScale();

// Start-up after the device exists: clock, context, matrices, the runtime, the renderer settings, the manager
// and the screen. False (nothing started, no clock) when the runtime refuses to start.
bool StartLive2D();
// Shut-down on the common exit path.
void StopLive2D();
// The scenario's reset: clock back to {0, 1}, the screen's device objects and every model's frame and
// renderer released (rebuilt at the next composite), every model released.
void ResetLive2DScene();
// The scenario frame's clock step: adds dt x speed; at 2 ms or more the models that are set up take one step.
void AdvanceLive2D(double dt);
// Draws every registered model in list order.
void DrawLive2DModels();
bool Live2DAvailable();

} // namespace live2d
