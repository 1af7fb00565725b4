// The scenario screen's objects: picture, colour and captured layers (CLayer), sprites (CSprite) and Live2D
// models (CL2DModel), each held by a ScenarioObject in the one object list, in drawing order. Creation,
// look-up, removal, the order and the reset hook that brings captured pictures back. Window thread only.
#pragma once

#include "app/D3DPlane.h"
#include "platform/d3dx9/d3dx9effect.h"
#include "script/scenario/ScenarioSprite.h"
#include "script/scenario/SceneTrack.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class D3DEffect;

// One step of a layer's page animation.
struct AnimeStep {
    enum Kind : int32_t { kPage = 0, kWait = 1, kNames = 2 };
    int32_t kind = kPage;
    double time = 0.1;
    int32_t page = 0;
    double shortest = 0, longest = 0;
    std::vector<std::string> names;
};

class CLayer : public D3DPlane {
  public:
    CLayer() = default;
    ~CLayer() override;

    int32_t captured = 0;
    TrackList tracks;
    float repeatX = 1.0f, repeatY = 1.0f;
    float shakeX = 0, shakeY = 0;
    float homeX = 0, homeY = 0;
    double shakeTimer = 0;
    float scrollU = 0, scrollV = 0;
    int32_t maskCoordsState = 0; // 1 mask coordinates to be made, -1 made, 0 none
    int32_t mosaicFactor = 0;
    float areaWidth = 0, areaHeight = 0;
    D3DTexture* captureSource = nullptr; // counted
    uint8_t copyPending = 0;
    std::map<std::string, std::vector<AnimeStep>> animeDefinitions;
    std::string animeName;
    int32_t animePage = -1;
    double animeTime = 0;
    int32_t hasMoveTracks = 0;
    float scaleFactor = 1.0f;
    int32_t slot = 0; // the stand slot of a stand picture (0 for other layers)
};

// A scene sprite: a sprite of the sprite layer with the scenario's name, tracks and shake.
class CSprite {
  public:
    explicit CSprite(std::unique_ptr<IScenarioSprite> s);
    ~CSprite();

    std::unique_ptr<IScenarioSprite> sprite;
    std::u16string name;
    TrackList tracks;
    float shakeX = 0, shakeY = 0;
    float homeX = 0, homeY = 0;
    double shakeTimer = 0;
    int32_t hasMoveTracks = 0;
};

// A Live2D model as the scene sees it. The Live2D layer derives its model from this class (its placement
// fields are the model's own) and makes models through SetSceneModelServices; the manager owns them.
class CL2DModel {
  public:
    virtual ~CL2DModel();
    // Starts a motion group (name in the thread's code page; mode as the Live2D layer takes it); the motion
    // handle (0 when nothing started).
    virtual int SetMotionGroup(const char* group, int mode);
    // Draws the model for the frame.
    virtual void DrawFrame();

    float pivotX = 0, pivotY = 0, posX = 0, posY = 0;
    float scaleX = 1.0f, scaleY = 1.0f, rotation = 0, alpha = 1.0f;

    uint8_t drawn = 0; // set by each scene drawing, cleared when a motion or expression is set
    std::u16string name;
    TrackList tracks;
    float shakeX = 0, shakeY = 0;
    float homeX = 0, homeY = 0;
    double shakeTimer = 0;
    int32_t hasMoveTracks = 0;
    int32_t slot = 0; // the stand slot of a Live2D stand (0 for other models)
};

// What the scene asks of the Live2D layer; every empty member answers "Live2D is not running".
struct SceneModelServices {
    // Whether Live2D runs (its clock exists).
    std::function<bool()> running;
    // A new model loaded from a settings path (read kind 16) with the mip levels, or null; the manager owns
    // it.
    std::function<CL2DModel*(const std::u16string& path, int mipLevels)> load;
    // A new model that duplicates the source, or null.
    std::function<CL2DModel*(CL2DModel* source, int mipLevels)> duplicate;
    // The frame's advance of the Live2D clock and models (dt != 0), lip sync (dt > 0).
    std::function<void(double dt)> advance;
    std::function<void()> updateLipSync;
    // Runs the clock once (dt 1.0 at speed 1.0) so that new motions show while skipping.
    std::function<void()> stepOnceForSkip;
    // After the scene's objects are drawn: the context's cleanup and the manager's release list.
    std::function<void()> afterObjectsDrawn;
};
void SetSceneModelServices(SceneModelServices services);
SceneModelServices& GetSceneModelServices();

struct ScenarioObject {
    enum Kind : int32_t { kLayer = 0, kStandLayer = 1, kSprite = 2, kLive2DStand = 3, kLive2DLayer = 4 };

    ScenarioObject(int32_t kind, std::u16string name, CLayer* layer, int32_t priority);
    ~ScenarioObject();
    ScenarioObject(const ScenarioObject&) = delete;
    ScenarioObject& operator=(const ScenarioObject&) = delete;

    // Lets go of the layer, sprite, model, effect and mask; kind, priority and name stay.
    void ReleaseObjects();

    int32_t kind;
    int32_t priority;
    std::u16string name;
    CLayer* layer = nullptr; // counted
    std::unique_ptr<CSprite> sprite;
    CL2DModel* model = nullptr; // not owned
    uint8_t ignoredBySnapshot = 0;
    D3DEffect* effect = nullptr; // counted
    D3DXHANDLE technique = nullptr;
    D3DTexture* texture = nullptr; // counted: the transition's mask
    float transitionValue = 0;
};

using ObjectList = std::list<std::unique_ptr<ScenarioObject>>;
ObjectList& SceneObjects();
// Whether short timed changes are on screen for the save snapshot: among the objects not ignored by the
// snapshot, the first non-empty track list of each (layer, else sprite, else model) holds a track of more
// than 0 and at most 3 seconds.
bool SceneObjectsAnimating();

// Look-ups (names compared ignoring case; null when nothing matches).
ScenarioObject* FindObjectByLayer(const CLayer* layer);
ScenarioObject* FindObjectByPrefix(const std::u16string& text);
CLayer* FindLayerByName(const std::u16string& name);
CSprite* FindSpriteByName(const std::u16string& name);
CL2DModel* FindModelByName(const std::u16string& name);

// Null removes every object; a name every object of that name; "*name" also every object not of that name.
void RemoveObjects(const char16_t* name);
// Removes one object of the list (its layer dropped, sprite deleted, model forgotten).
ObjectList::iterator RemoveObject(ObjectList::iterator it);

HRESULT CreateColorLayer(const std::u16string& name, DWORD colour, int32_t priority, int32_t width,
                         int32_t height);
HRESULT CreatePictureLayer(int32_t kind, const std::u16string& name, const std::u16string& picture,
                           int32_t priority, float repeatX, float repeatY, bool privateCopy);
// 1 when a named source layer does not exist.
HRESULT CaptureToLayer(const char16_t* name, const char16_t* source, float scale, int32_t priority);
HRESULT CopyBackBufferToLayer(CLayer* layer);
CSprite* CreateSpriteObject(const std::u16string& name, const std::u16string& file);
CL2DModel* CreateLive2DObject(int32_t kind, const std::u16string& name, const std::u16string& path,
                              int32_t priority);

// Track hand-over: ReplaceTracks, then the move mark; the new track count.
size_t SetLayerTracks(CLayer* layer, TrackList& tracks, int mode);
size_t SetModelTracks(CL2DModel* model, TrackList& tracks, int mode);

// Stable order by priority; within one priority the places held by layers go to those layers by descending
// x, other objects keep their places.
void SortSceneObjects();

// After a device reset: captured pictures are copied back into their layers (the next drawing retries).
void RestoreLayerPictures(int phase, int result, void* data);
void RegisterLayerPictureRestore();

namespace scenario {
// The scene's link owners: called by the sprite runner after a sprite moved (hover is judged anew).
extern std::function<void(CSprite*)> linkedSpriteMoved;
// Whether the sprite's placement needs a smoothing filter.
bool NeedsSmoothing(const IScenarioSprite& sprite);
} // namespace scenario
