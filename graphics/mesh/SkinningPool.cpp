#include "graphics/mesh/SkinningPool.h"

#include "graphics/mesh/D3DObject.h"
#include "qlib/Lock.h"
#include "qlib/SystemInformation.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <thread>

namespace {

struct ObjectReleaser {
    void operator()(D3DObject* object) const;
};
using Holder = std::unique_ptr<D3DObject, ObjectReleaser>;

struct Pool {
    CriticalSection lock;
    std::map<D3DMesh*, Holder> pending;
    std::set<D3DMesh*> inFlight;
    std::vector<HANDLE> idle;
    std::vector<HANDLE> work;
    std::vector<std::thread> threads;
    size_t roundRobin = 0;
    bool quit = true;
    // References whose release a worker handed back to the window thread.
    std::vector<D3DObject*> deferred;
};

Pool& ThePool() {
    static Pool* pool = new Pool();
    return *pool;
}

std::atomic<bool> g_pending{false};
int g_modelUpdateDepth = 0;
DWORD g_processors = 0;
std::atomic<SkinningHook> g_hook{nullptr};

// Runs under the pool lock (called when a holder is dropped there): the reference goes back to the window
// thread.
void ObjectReleaser::operator()(D3DObject* object) const {
    ThePool().deferred.push_back(object);
}

void Worker(size_t index) {
    Pool& pool = ThePool();
    std::vector<D3DXMATRIX> scratch;
    for (;;) {
        pool.lock.Enter();
        ResetEvent(pool.idle[index]);
        while (!pool.pending.empty()) {
            auto it = pool.pending.begin();
            while (it != pool.pending.end() && pool.inFlight.count(it->first))
                ++it;
            if (it == pool.pending.end()) {
                // Every pending container is being skinned by another worker.
                pool.lock.Leave();
                Sleep(16);
                pool.lock.Enter();
                continue;
            }
            D3DMesh* container = it->first;
            Holder holder = std::move(it->second);
            pool.pending.erase(it);
            pool.inFlight.insert(container);
            pool.lock.Leave();
            if (SkinningHook hook = g_hook.load())
                hook(container);
            container->Skin(scratch);
            pool.lock.Enter();
            pool.inFlight.erase(container);
            holder.reset();
        }
        bool quit = pool.quit;
        pool.lock.Leave();
        if (quit)
            break;
        Sleep(0);
        pool.lock.Enter();
        // A job queued while the lock was free found no idle worker to wake: take it before going idle.
        if (pool.pending.empty() && WaitForSingleObject(pool.work[index], 0) != WAIT_OBJECT_0) {
            SetEvent(pool.idle[index]);
            pool.lock.Leave();
            WaitForSingleObject(pool.work[index], INFINITE);
        } else {
            pool.lock.Leave();
        }
    }
    CriticalSectionLock lock(pool.lock);
    SetEvent(pool.idle[index]);
}

// Starts the workers; false when none could be started (jobs are then skinned at once).
bool StartPool(Pool& pool) {
    DWORD processors = g_processors;
    if (!processors) {
        SystemInformation* info = LogSystemInformation();
        processors = info ? info->logical_processors : 0;
    }
    size_t count = SkinningWorkersFor(processors);
    for (size_t i = 0; i < count; ++i) {
        HANDLE idle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE work = CreateEventW(nullptr, FALSE, TRUE, nullptr);
        if (!idle || !work) {
            if (idle)
                CloseHandle(idle);
            if (work)
                CloseHandle(work);
            break;
        }
        pool.idle.push_back(idle);
        pool.work.push_back(work);
        try {
            pool.threads.emplace_back(Worker, i);
        } catch (...) {
            pool.idle.pop_back();
            pool.work.pop_back();
            CloseHandle(idle);
            CloseHandle(work);
            break;
        }
    }
    return !pool.threads.empty();
}

void DrainDeferred() {
    Pool& pool = ThePool();
    std::vector<D3DObject*> release;
    {
        CriticalSectionLock lock(pool.lock);
        release.swap(pool.deferred);
    }
    for (D3DObject* object : release)
        object->Release();
}

// Wakes every worker for a fresh look at the pending map (under the pool lock).
void WakeAll(Pool& pool) {
    for (size_t i = 0; i < pool.threads.size(); ++i) {
        ResetEvent(pool.idle[i]);
        SetEvent(pool.work[i]);
    }
}

} // namespace

size_t SkinningWorkersFor(DWORD logicalProcessors) {
    size_t count = logicalProcessors ? logicalProcessors - 1 : 0;
    return std::clamp<size_t>(count, 2, 8);
}

void SetSkinningProcessorCount(DWORD processors) {
    g_processors = processors;
}

size_t SkinningWorkerCount() {
    Pool& pool = ThePool();
    CriticalSectionLock lock(pool.lock);
    return pool.threads.size();
}

void SetSkinningHook(SkinningHook hook) {
    g_hook = hook;
}

int& ModelUpdateDepth() {
    return g_modelUpdateDepth;
}

bool SkinningPending() {
    return g_pending.load();
}

HRESULT WaitAllWorkersIdle() {
    Pool& pool = ThePool();
    std::vector<HANDLE> idle;
    {
        CriticalSectionLock lock(pool.lock);
        idle = pool.idle;
    }
    if (idle.empty())
        return S_OK;
    DWORD result = WaitForMultipleObjects(DWORD(idle.size()), idle.data(), TRUE, INFINITE);
    return result == WAIT_FAILED ? E_FAIL : S_OK;
}

HRESULT WaitSkinning() {
    Pool& pool = ThePool();
    {
        CriticalSectionLock lock(pool.lock);
        WakeAll(pool);
    }
    HRESULT hr = WaitAllWorkersIdle();
    g_pending = false;
    DrainDeferred();
    return hr;
}

void StopSkinningPool() {
    Pool& pool = ThePool();
    {
        CriticalSectionLock lock(pool.lock);
        pool.quit = true;
        WakeAll(pool);
    }
    WaitAllWorkersIdle();
    for (std::thread& thread : pool.threads)
        thread.join();
    {
        CriticalSectionLock lock(pool.lock);
        pool.threads.clear();
        for (HANDLE h : pool.idle)
            CloseHandle(h);
        for (HANDLE h : pool.work)
            CloseHandle(h);
        pool.idle.clear();
        pool.work.clear();
        pool.pending.clear();
    }
    g_pending = false;
    DrainDeferred();
}

HRESULT D3DObject::QueueSkinning(D3DMesh* container) {
    if (ModelUpdateDepth() < 1)
        return D3DMesh::SkinNow(container);
    if (!container || !container->pSkinInfo)
        return S_OK;
    Pool& pool = ThePool();
    {
        CriticalSectionLock lock(pool.lock);
        if (!pool.threads.empty() || StartPool(pool)) {
            AddRef();
            pool.pending[container] = Holder(this);
            pool.quit = false;
            g_pending = true;
            for (size_t tries = 0; tries < pool.threads.size(); ++tries) {
                pool.roundRobin = (pool.roundRobin + 1) % pool.threads.size();
                size_t i = pool.roundRobin;
                if (WaitForSingleObject(pool.idle[i], 0) == WAIT_OBJECT_0) {
                    ResetEvent(pool.idle[i]);
                    SetEvent(pool.work[i]);
                    break;
                }
            }
            return S_OK;
        }
    }
    // No worker could be started: the job is done here and now.
    return D3DMesh::SkinNow(container);
}

// ---- skinning one container ----

namespace {
CriticalSection& ImmediateLock() {
    static CriticalSection* lock = new CriticalSection();
    return *lock;
}
std::vector<D3DXMATRIX>& ImmediateScratch() {
    static auto* scratch = new std::vector<D3DXMATRIX>();
    return *scratch;
}
} // namespace

HRESULT D3DMesh::Skin(std::vector<D3DXMATRIX>& scratch) {
    if (!pSkinInfo || !bindPose || !MeshData.pMesh)
        return S_OK;
    DWORD bones = pSkinInfo->GetNumBones();
    if (scratch.size() < bones)
        scratch.resize(size_t(bones) + 64);
    for (DWORD i = 0; i < bones; ++i) {
        const D3DXMATRIX* offset = pSkinInfo->GetBoneOffsetMatrix(i);
        const D3DXMATRIX* frame = i < boneMatrices.size() ? boneMatrices[i] : nullptr;
        if (offset && frame)
            D3DXMatrixMultiply(&scratch[i], offset, frame);
        else
            D3DXMatrixIdentity(&scratch[i]);
    }
    void* source = nullptr;
    void* destination = nullptr;
    HRESULT hr = bindPose->LockVertexBuffer(D3DLOCK_READONLY, &source);
    if (FAILED(hr))
        return hr;
    DWORD flags = (MeshData.pMesh->GetOptions() & D3DXMESH_VB_DYNAMIC) ? D3DLOCK_DISCARD : 0;
    hr = MeshData.pMesh->LockVertexBuffer(flags, &destination);
    if (FAILED(hr)) {
        bindPose->UnlockVertexBuffer();
        return hr;
    }
    hr = pSkinInfo->UpdateSkinnedMesh(scratch.data(), nullptr, source, destination);
    MeshData.pMesh->UnlockVertexBuffer();
    bindPose->UnlockVertexBuffer();
    return hr;
}

HRESULT D3DMesh::SkinNow(D3DMesh* container) {
    if (SkinningPending())
        WaitSkinning();
    if (!container || !container->pSkinInfo)
        return S_OK;
    CriticalSectionLock lock(ImmediateLock());
    return container->Skin(ImmediateScratch());
}
