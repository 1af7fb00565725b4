// The background skinning pool: while models update, skinned mesh containers are skinned in software by 2 to
// 8 worker threads; anything that reads or rebuilds meshes waits for the pending jobs first. Workers touch
// only the meshes' system-memory vertices, never the device.
#pragma once

#include "platform/windows.h"

#include <vector>

class D3DObject;
struct D3DMesh;

// True while jobs were queued and not yet waited for.
bool SkinningPending();
// Returns once every worker is idle with no job pending; then the objects whose last reference a job held are
// released here, on the calling (window) thread.
HRESULT WaitSkinning();
HRESULT WaitAllWorkersIdle();
// Stops the workers (the first step of ShutdownMeshObjects); a later job starts a new pool.
void StopSkinningPool();

// Depth of model updates in progress: jobs go to the pool only while it is at least 1.
int& ModelUpdateDepth();

// The number of workers a pool starts with for a number of logical processors: one less, at least 2, at
// most 8.
size_t SkinningWorkersFor(DWORD logicalProcessors);
// Test hooks: the processor count the next pool is sized by (0 = the system's), the workers running now, and
// a function each worker calls with the container it is about to skin.
void SetSkinningProcessorCount(DWORD processors);
size_t SkinningWorkerCount();
using SkinningHook = void (*)(D3DMesh* container);
void SetSkinningHook(SkinningHook hook);
