// D3DX animation: keyframed and compressed animation sets with callback keys, and the animation controller
// that mixes sets on tracks into the frames' transformation matrices.
#pragma once

#include "platform/d3dx9/d3dx9effect.h"
#include "platform/d3dx9/d3dx9math.h"

struct D3DXFRAME;

enum D3DXPLAYBACK_TYPE { D3DXPLAY_LOOP = 0, D3DXPLAY_ONCE = 1, D3DXPLAY_PINGPONG = 2 };
enum D3DXTRANSITION_TYPE { D3DXTRANSITION_LINEAR = 0, D3DXTRANSITION_EASEINEASEOUT = 1 };
enum D3DXPRIORITY_TYPE { D3DXPRIORITY_LOW = 0, D3DXPRIORITY_HIGH = 1 };
enum D3DXEVENT_TYPE {
    D3DXEVENT_TRACKSPEED = 0,
    D3DXEVENT_TRACKWEIGHT = 1,
    D3DXEVENT_TRACKPOSITION = 2,
    D3DXEVENT_TRACKENABLE = 3,
    D3DXEVENT_PRIORITYBLEND = 4,
};
enum D3DXCALLBACK_SEARCH_FLAGS {
    D3DXCALLBACK_SEARCH_EXCLUDING_INITIAL_POSITION = 0x01,
    D3DXCALLBACK_SEARCH_BEHIND_INITIAL_POSITION = 0x02,
};
enum D3DXCOMPRESSION_FLAGS { D3DXCOMPRESS_DEFAULT = 0 };

typedef DWORD D3DXEVENTHANDLE;

struct D3DXTRACK_DESC {
    D3DXPRIORITY_TYPE Priority;
    FLOAT Weight;
    FLOAT Speed;
    double Position;
    BOOL Enable;
};

struct D3DXKEY_VECTOR3 {
    FLOAT Time;
    D3DXVECTOR3 Value;
};

struct D3DXKEY_QUATERNION {
    FLOAT Time;
    D3DXQUATERNION Value;
};

struct D3DXKEY_CALLBACK {
    FLOAT Time;
    LPVOID pCallbackData;
};

extern const IID IID_ID3DXAnimationSet;
extern const IID IID_ID3DXKeyframedAnimationSet;
extern const IID IID_ID3DXCompressedAnimationSet;
extern const IID IID_ID3DXAnimationController;

// Called for each callback key the controller passes while it advances.
struct ID3DXAnimationCallbackHandler {
    virtual HRESULT HandleCallback(UINT track, LPVOID callbackData) = 0;

  protected:
    ~ID3DXAnimationCallbackHandler() = default;
};

struct ID3DXAnimationSet : IUnknown {
    virtual LPCSTR GetName() = 0;
    virtual double GetPeriod() = 0;
    // The position within one period the set plays at for a track position (by its playback type).
    virtual double GetPeriodicPosition(double position) = 0;
    virtual UINT GetNumAnimations() = 0;
    virtual HRESULT GetAnimationNameByIndex(UINT index, LPCSTR* name) = 0;
    virtual HRESULT GetAnimationIndexByName(LPCSTR name, UINT* index) = 0;
    virtual HRESULT GetSRT(double periodicPosition, UINT animation, D3DXVECTOR3* scale,
                           D3DXQUATERNION* rotation, D3DXVECTOR3* translation) = 0;
    // The first callback key from `position` on (flags: D3DXCALLBACK_SEARCH_*).
    virtual HRESULT GetCallback(double position, DWORD flags, double* callbackPosition,
                                LPVOID* callbackData) = 0;
};

struct ID3DXKeyframedAnimationSet : ID3DXAnimationSet {
    virtual D3DXPLAYBACK_TYPE GetPlaybackType() = 0;
    virtual double GetSourceTicksPerSecond() = 0;
    virtual UINT GetNumScaleKeys(UINT animation) = 0;
    virtual HRESULT GetScaleKeys(UINT animation, D3DXKEY_VECTOR3* keys) = 0;
    virtual UINT GetNumRotationKeys(UINT animation) = 0;
    virtual HRESULT GetRotationKeys(UINT animation, D3DXKEY_QUATERNION* keys) = 0;
    virtual UINT GetNumTranslationKeys(UINT animation) = 0;
    virtual HRESULT GetTranslationKeys(UINT animation, D3DXKEY_VECTOR3* keys) = 0;
    virtual UINT GetNumCallbackKeys() = 0;
    virtual HRESULT GetCallbackKeys(D3DXKEY_CALLBACK* keys) = 0;
    virtual HRESULT RegisterAnimationSRTKeys(LPCSTR name, UINT scaleKeys, UINT rotationKeys,
                                             UINT translationKeys, const D3DXKEY_VECTOR3* scale,
                                             const D3DXKEY_QUATERNION* rotation,
                                             const D3DXKEY_VECTOR3* translation, DWORD* index) = 0;
    // The set's keys as an opaque buffer, which D3DXCreateCompressedAnimationSet takes back.
    virtual HRESULT Compress(DWORD flags, FLOAT lossiness, D3DXFRAME* hierarchy,
                             ID3DXBuffer** compressedData) = 0;
};

struct ID3DXCompressedAnimationSet : ID3DXAnimationSet {
    virtual D3DXPLAYBACK_TYPE GetPlaybackType() = 0;
    virtual double GetSourceTicksPerSecond() = 0;
    virtual HRESULT GetCompressedData(ID3DXBuffer** compressedData) = 0;
    virtual UINT GetNumCallbackKeys() = 0;
    virtual HRESULT GetCallbackKeys(D3DXKEY_CALLBACK* keys) = 0;
};

struct ID3DXAnimationController : IUnknown {
    virtual UINT GetMaxNumAnimationOutputs() = 0;
    virtual UINT GetMaxNumAnimationSets() = 0;
    virtual UINT GetMaxNumTracks() = 0;
    virtual UINT GetMaxNumEvents() = 0;
    virtual HRESULT RegisterAnimationOutput(LPCSTR name, D3DXMATRIX* matrix, D3DXVECTOR3* scale,
                                            D3DXQUATERNION* rotation, D3DXVECTOR3* translation) = 0;
    virtual HRESULT RegisterAnimationSet(ID3DXAnimationSet* set) = 0;
    virtual HRESULT UnregisterAnimationSet(ID3DXAnimationSet* set) = 0;
    virtual UINT GetNumAnimationSets() = 0;
    virtual HRESULT GetAnimationSet(UINT index, ID3DXAnimationSet** set) = 0;
    virtual HRESULT GetAnimationSetByName(LPCSTR name, ID3DXAnimationSet** set) = 0;
    virtual HRESULT AdvanceTime(double time, ID3DXAnimationCallbackHandler* handler) = 0;
    virtual HRESULT ResetTime() = 0;
    virtual double GetTime() = 0;
    virtual HRESULT SetTrackAnimationSet(UINT track, ID3DXAnimationSet* set) = 0;
    virtual HRESULT GetTrackAnimationSet(UINT track, ID3DXAnimationSet** set) = 0;
    virtual HRESULT SetTrackPriority(UINT track, D3DXPRIORITY_TYPE priority) = 0;
    virtual HRESULT SetTrackSpeed(UINT track, FLOAT speed) = 0;
    virtual HRESULT SetTrackWeight(UINT track, FLOAT weight) = 0;
    virtual HRESULT SetTrackPosition(UINT track, double position) = 0;
    virtual HRESULT SetTrackEnable(UINT track, BOOL enable) = 0;
    virtual HRESULT SetTrackDesc(UINT track, const D3DXTRACK_DESC* desc) = 0;
    virtual HRESULT GetTrackDesc(UINT track, D3DXTRACK_DESC* desc) = 0;
    virtual HRESULT SetPriorityBlend(FLOAT blendWeight) = 0;
    virtual FLOAT GetPriorityBlend() = 0;
    virtual D3DXEVENTHANDLE KeyTrackSpeed(UINT track, FLOAT newSpeed, double startTime, double duration,
                                          D3DXTRANSITION_TYPE transition) = 0;
    virtual D3DXEVENTHANDLE KeyTrackWeight(UINT track, FLOAT newWeight, double startTime, double duration,
                                           D3DXTRANSITION_TYPE transition) = 0;
    virtual D3DXEVENTHANDLE KeyTrackPosition(UINT track, double newPosition, double startTime) = 0;
    virtual D3DXEVENTHANDLE KeyTrackEnable(UINT track, BOOL newEnable, double startTime) = 0;
    virtual HRESULT UnkeyEvent(D3DXEVENTHANDLE event) = 0;
    virtual HRESULT UnkeyAllTrackEvents(UINT track) = 0;
    virtual HRESULT CloneAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                             ID3DXAnimationController** clone) = 0;
};

HRESULT D3DXCreateAnimationController(UINT maxOutputs, UINT maxSets, UINT maxTracks, UINT maxEvents,
                                      ID3DXAnimationController** controller);
HRESULT D3DXCreateKeyframedAnimationSet(LPCSTR name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                        UINT animations, UINT callbackKeys, const D3DXKEY_CALLBACK* callbacks,
                                        ID3DXKeyframedAnimationSet** set);
HRESULT D3DXCreateCompressedAnimationSet(LPCSTR name, double ticksPerSecond, D3DXPLAYBACK_TYPE playback,
                                         ID3DXBuffer* compressedData, UINT callbackKeys,
                                         const D3DXKEY_CALLBACK* callbacks,
                                         ID3DXCompressedAnimationSet** set);
// Registers the transformation matrix of every named frame of the tree as an output of the controller.
HRESULT D3DXFrameRegisterNamedMatrices(D3DXFRAME* root, ID3DXAnimationController* controller);
