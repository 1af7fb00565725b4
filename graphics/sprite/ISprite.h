// ISprite: an animated 2D picture made of cells of a sprite file, shown on screen or as camera-facing quads
// in the 3D scene. Sprites share their file's SpriteData, sit in one registry in order of construction, play
// compiled animations frame by frame and draw the cells of their current frame.
#pragma once

#include "graphics/sprite/SpriteData.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/windows.h"

#include <cstdint>
#include <string>
#include <vector>

// Flag bits of ISprite::flags.
constexpr uint32_t SPRITE_AUTO_DRAW = 0x1; // drawn at the end of the frame (layer 0)
constexpr uint32_t SPRITE_MIRROR_X = 0x2;
constexpr uint32_t SPRITE_MIRROR_Y = 0x4;
constexpr uint32_t SPRITE_PLAYING = 0x8;
constexpr uint32_t SPRITE_LOOP = 0x10;
constexpr uint32_t SPRITE_UPRIGHT = 0x400;    // 3D: upright
constexpr uint32_t SPRITE_LIT = 0x800;        // 3D: lit by the scene's lights
constexpr uint32_t SPRITE_MIP_POINT = 0x1000; // point filtering between mip levels
constexpr uint32_t SPRITE_NO_DEPTH_CULL = 0x10000;
constexpr uint32_t SPRITE_QUAD_DEPTH = 0x20000; // 2D: position z is the quad depth
constexpr uint32_t SPRITE_FRACTIONAL =
    0x40000; // 2D: fractional positions; 3D: upright, clipped to the ground

// A screen rectangle of one cell (x0, y0, x1, y1).
struct SpriteRect {
    float x0, y0, x1, y1;
};

class ISprite {
  public:
    // A 0 result stops the step (the event callback's 0 destroys the sprite).
    using StepCallback = int (*)(ISprite* sprite, double scaledStep, void* user);
    using EndCallback = int (*)(ISprite* sprite, double listClock, void* user);
    using EventCallback = int (*)(ISprite* sprite, int event, void* user);

    // A sprite bound to the named file ("sprite\NAME"), or null when it cannot be loaded. Mip levels 1 or 3.
    static ISprite* Create(const WCHAR* name, int mipLevels);
    // A new registered sprite sharing the source's data (one more reference), with its fields and its own id.
    static ISprite* CopyFrom(const ISprite* source);
    // Every live sprite, in order of construction.
    static const std::vector<ISprite*>& Registry();

    ISprite();
    virtual ~ISprite();
    ISprite(const ISprite&) = delete;
    ISprite& operator=(const ISprite&) = delete;

    // Binds the sprite to the data of the name (loaded once, then shared); false when it cannot be loaded.
    bool Load(const WCHAR* name, int mipLevels);

    // Index of the animation (name compared in ASCII upper case), or -1.
    int FindAnimation(const char* name, int length = -1) const;
    const SpriteAnimation* GetAnimation(const char* name, int length = -1) const;
    const SpriteAnimation* GetAnimation(const std::string& name) const { return GetAnimation(name.c_str()); }

    // ---- Animation ----
    bool SetAnimation(const char* name, uint32_t newFlags, double startTime = 0.0);
    // Starts the animation (the flags replace the sprite's) and runs its first step with startTime.
    bool StartAnimation(const SpriteAnimation* animation, uint32_t newFlags, double startTime = 0.0);
    // Advances by dt (times the speed); false without data or when a callback stopped the step (after a
    // stopping event callback the sprite no longer exists).
    bool Step(double dt);
    // Steps every registered sprite of layer 0; dt 0 only clears the drawn flags.
    static void UpdateAll(double dt);

    // ---- Drawing ----
    // The current frame as screen quads; with true the blend states of each cell are set.
    void Draw(bool setBlendStates);
    // The current frame's cells of the pass's blend mode as camera-facing quads in the 3D scene.
    void DrawTransformed(int pass);
    // The screen bounds of the last Draw; (0, 0, -1, -1) without data.
    void GetRect(RECT* out) const;
    // Rotation, scale or fractional position: drawing needs a smoothing filter.
    bool NeedsSmoothFilter() const;
    // Appends the screen rectangles DrawTransformed would cover for the cells of that blend mode.
    void CollectScreenRects(int blendMode, std::vector<SpriteRect>* rects) const;
    // The effective blend mode of a cell.
    int CellBlendMode(const SpriteCell& cell) const;
    // Frame-end drawing: every registered sprite of layer 0 with data, flag 0x1 and no draw this frame.
    static void DrawAutoSprites();

    SpriteData* data = nullptr;
    uint32_t flags = 0;
    D3DXVECTOR3 offset3D{0, 0, 0};
    float x = 0, y = 0, z = 0;
    D3DXVECTOR3 moveStep{0, 0, 0};
    float rotation = 0;
    float pivot;
    double animationClock = 0, listDuration = 0, listClock = 0;
    int32_t frameId = -1;
    int32_t frameDurationMs = 0;
    double frameClock = 0;
    uint32_t moveCount = 0, movesDone = 0;
    int32_t inList = 0;
    std::string animationName;
    const uint16_t* loopStart = nullptr;
    const uint16_t* listPosition = nullptr;
    const uint16_t* commandPosition = nullptr;
    RECT bounds{0, 0, -1, -1};
    int32_t drawnThisFrame = 0;
    int32_t blendMode = 5; // 5: each cell's texture mode
    float scaleX = 0, scaleY = 0, depthPull = 0;
    uint32_t color = 0;
    float brightness = 1.0f;
    float speed = 0;
    int32_t filter = 0; // 0 leave, 1 point, 2 linear
    int32_t layer = 0;  // 0: stepped and drawn by the frame; others by the owner
    float pixelsPerUnit = 64.0f;
    float depthBiasScale = 1.0f;
    int32_t soundTable[64] = {};
    int32_t soundTableCount = 0;
    int32_t spare[4] = {};
    StepCallback onStep = nullptr;
    void* stepUser = nullptr;
    EndCallback onEnd = nullptr;
    void* endUser = nullptr;
    EventCallback onEvent = nullptr;
    void* eventUser = nullptr;
    int32_t id = 0;

  private:
    // Applies n move steps at once.
    void ApplyMoves(uint32_t n);
    // Calls the event callback; false when the sprite no longer exists afterwards (destroyed by the callback
    // or, on a 0 result, here).
    bool FireEvent(int event);
    // Plays sound slot k of the data.
    void PlaySound(uint16_t slot);
    // The list boundary of one step: stopped by a callback, ended (the step returns at once) or going on.
    enum class ListStep { Stopped, Ended, Continue };
    ListStep StepLists(double dt, bool starting, bool& fresh);
    // The frame advance of one step; false when a callback stopped it.
    bool AdvanceFrames(bool fresh);
};
