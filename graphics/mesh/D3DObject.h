// D3DObject: a mesh loaded from an X file — its frame hierarchy (D3DFrame), mesh containers (D3DMesh),
// optional animation controller, the program's own data (a base transform and animation-event lists) and a
// world transform; the registries of all objects and containers and the name cache; loading, transforms, tree
// walks, duplication, destruction and the shutdown with the device.
#pragma once

#include "platform/d3dx9/d3dx9anim.h"
#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/windows.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class D3DObject;
class D3DTexture;
class DSSound;
class CModelSubset;

// The part of an event key that a key's callback data points at: its type, and the value that follows.
struct D3DObjEventKeyData {
    int32_t type; // 0 = sound key; other values go to the object's event callback
    union {
        uint32_t number; // the file's value (a sound key's sound number before it is loaded)
        DSSound* sound;  // a loaded sound key's sound (one reference), or null
    } value;
};

struct D3DObjEventKey {
    uint32_t tick; // time in the animation set's source ticks
    D3DObjEventKeyData data;
};

struct D3DObjEventList {
    int32_t playback =
        0; // the rebuilt set's playback type (0 loop, 1 once, 2 ping-pong); 1 also holds at the end
    std::vector<D3DObjEventKey> keys;
};

// A frame: the D3DX frame (owned name, transformation, containers, siblings, children) and the program's
// fields.
struct D3DFrame : D3DXFRAME {
    LONG refCount = 1;
    D3DXMATRIX combined;

    D3DFrame();
    // A frame whose name is the first one ending with `suffix` (case-insensitive), self, siblings then
    // children.
    static D3DFrame* FindBySuffix(D3DFrame* frame, const char* suffix);
    // combined = transformation × parent, for the frame and its siblings; children take the frame's combined.
    static void UpdateMatrices(D3DFrame* frame, const D3DXMATRIX* parent);
    // A deep copy of the frame with its containers, siblings and children; null on failure.
    static D3DFrame* Clone(const D3DFrame* frame);
};

// A mesh container: the D3DX container and the program's fields.
struct D3DMesh : D3DXMESHCONTAINER {
    std::atomic<LONG> refCount{1};
    int alpha = 255;
    std::vector<DWORD> baseColors;                         // the vertex colours before any alpha
    std::vector<std::optional<std::string>> materialNames; // one per material
    std::vector<D3DTexture*> textures;                     // one per material (a reference each), may be null
    std::vector<D3DTexture*> extraTextures;                // one per material, filled by material set-up
    std::vector<int> atSign;                               // 1 where the texture's file name begins with '@'
    std::vector<CModelSubset*> subsets;                    // model subset records
    int subsetUsers = 0;
    ID3DXMesh* bindPose = nullptr;              // skinned containers: the mesh as loaded
    std::vector<D3DXATTRIBUTERANGE> attributes; // of the drawn mesh
    std::vector<D3DXMATRIX*> boneMatrices;      // one per bone: the combined matrix of its frame

    D3DMesh();
    D3DMesh(const D3DMesh&) = delete;
    ~D3DMesh();

    ULONG AddRef() { return ULONG(refCount.fetch_add(1) + 1); }
    // Drops one reference; the container is destroyed at zero.
    ULONG Release();

    // Materials from the X file's with texture names resolved beside `basePath` ("#" names, '@' flags).
    HRESULT SetMaterials(const WCHAR* basePath, const D3DXMATERIAL* materials);
    // E_OUTOFMEMORY (and nothing changes) for an empty list or one whose size is not the number of materials.
    HRESULT SetMaterialNames(const std::vector<std::string>& names);
    // Reads the drawn mesh's attribute table.
    HRESULT ReadAttributeTable();
    // A copy of this container and the rest of its chain; null on failure.
    D3DMesh* Clone() const;

    // Skinning (6.104) and drawing (6.105).
    HRESULT Skin(std::vector<D3DXMATRIX>& scratch);
    static HRESULT SkinNow(D3DMesh* container);
    static HRESULT SetWorldTransform(D3DFrame* frame, D3DMesh* container);
    static HRESULT Draw(D3DObject* object, D3DFrame* frame);
    static HRESULT SetAlpha(D3DMesh* container, int alpha);
};

// The object's handler of the controller's callback keys.
class D3DObjectHandler final : public ID3DXAnimationCallbackHandler {
  public:
    explicit D3DObjectHandler(D3DObject* object) : object_(object) {}
    HRESULT HandleCallback(UINT track, LPVOID callbackData) override;

  private:
    D3DObject* object_;
};

using D3DObjEventCallback = void (*)(D3DObject* object, const char* setName, const D3DObjEventKeyData* data,
                                     void* user);
using D3DObjReleaseCallback = void (*)(D3DObject* object, uint32_t argument);
using MeshContainerCallback = int (*)(D3DObject* object, D3DFrame* frame, D3DMesh* container, void* user);

class D3DObject {
  public:
    // Flag bits.
    static constexpr uint32_t kRecomposeWorld = 0x1;
    static constexpr uint32_t kAdvanceOnZero = 0x2;
    static constexpr uint32_t kUpdateFrames = 0x4;
    static constexpr uint32_t kSetsCompressed = 0x01000000;
    static constexpr uint32_t kPlayModeShift = 28;

    D3DObject();
    D3DObject(const D3DObject&) = delete;

    ULONG AddRef() { return ULONG(refCount_.fetch_add(1) + 1); }
    // Drops one reference; the object is destroyed at zero (on whichever thread drops the last one).
    ULONG Release();
    LONG RefCount() const { return refCount_.load(); }

    // A loaded object (count 1), or null with the failure in `result` (logged with the path).
    static D3DObject* Create(const WCHAR* path, DWORD options, HRESULT* result = nullptr);
    HRESULT LoadFromMemory(const WCHAR* path, DWORD options);
    // The load of LoadFromMemory from bytes already read (`path` names the file and the texture folder).
    HRESULT LoadFromBytes(const WCHAR* path, const void* data, size_t size, DWORD options);
    HRESULT SetFileName(const WCHAR* name);
    // The first object of that file name (case-insensitive, not a path); no reference is added.
    static D3DObject* FindByName(const WCHAR* name);
    HRESULT Update(double dt);
    // 1 when the walk completed, 0 when the callback returned 0.
    static int ForEachMeshContainer(D3DObject* object, D3DFrame* frame, MeshContainerCallback callback,
                                    void* user);
    // A copy (count 1) sharing textures and sounds; null on failure (logged).
    D3DObject* Duplicate();
    HRESULT SetupBoneMatrixPointers();
    // Stores a copy of an event list (sounds of sound keys loaded); a set name already present keeps its
    // first.
    void AddEventList(const std::string& setName, const D3DObjEventList& list);
    HRESULT Render();
    // Skinning of a container of this object, by the pool while models update, else at once.
    HRESULT QueueSkinning(D3DMesh* container);

    // Animation: time fed to the controller in steps of 1/30 s, set changes with cross-fades, names, and the
    // callback keys rebuilt from the event lists.
    void AdvanceTime(double dt);
    HRESULT SetAnimation(double transition, int index);
    int FindAnimation(const char* name);
    double GetAnimationPeriod(int index);
    HRESULT AssignEvent();
    // Every set rebuilt as a compressed set with the callback keys of its event list and an end key (from
    // sets already compressed when asked).
    HRESULT RebuildAnimationSets(bool alreadyCompressed);
    HRESULT OnAnimationEvent(UINT track, LPVOID callbackData);

    uint32_t flags = 6;
    std::u16string fileName;
    std::u16string key;
    std::u16string path;
    bool hasFileName = false;
    ID3DXAnimationController* controller = nullptr;
    double elapsed = 0;
    int currentTrack = 0;
    std::unordered_map<std::string, int> animationNames;
    int trackActive[2] = {0, 0};
    D3DXVECTOR3 translation{0, 0, 0};
    D3DXVECTOR3 scaling{1, 1, 1};
    D3DXVECTOR3 rotation{0, 0, 0};
    std::unique_ptr<std::map<std::string, D3DObjEventList>> eventLists;
    std::unique_ptr<D3DObjectHandler> handler;
    D3DObjEventCallback eventCallback = nullptr;
    void* eventUser = nullptr;
    int currentSet = -1;
    double currentPeriod = 0;
    D3DFrame* root = nullptr;
    D3DXMATRIX baseMatrix;
    D3DXMATRIX worldMatrix;
    void* perModel = nullptr;
    D3DObjReleaseCallback releaseCallback = nullptr;
    uint32_t releaseArgument = 0;

  private:
    ~D3DObject();
    std::atomic<LONG> refCount_{1};
};

// The placement options of the one retry after a load failed for lack of memory: system memory for whichever
// buffer has no placement yet; the same options when both have one (no retry).
DWORD RetryPlacement(DWORD options);

// Called when the device goes: stops the skinning pool and releases every object and container still held.
void ShutdownMeshObjects();

// Puts ShutdownMeshObjects into the device's release (called by the program at start-up).
void InstallMeshServices();

// How many objects and containers are registered (for tests and the shutdown log).
size_t RegisteredMeshObjects();
size_t RegisteredMeshContainers();
