#include "effects/StateRun.h"

#include "effects/RenderStateGuard.h"

#include <vector>

namespace {

HRESULT GetState(IDirect3DDevice9Ex* device, EStateKind kind, DWORD state, DWORD* value) {
    switch (kind) {
    case EStateKind::Render:
        return device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
    case EStateKind::Sampler:
        return device->GetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(state), value);
    case EStateKind::TextureStage:
        return device->GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(state), value);
    }
    return D3DERR_INVALIDCALL;
}

void SetState(IDirect3DDevice9Ex* device, EStateKind kind, DWORD state, DWORD value) {
    switch (kind) {
    case EStateKind::Render:
        device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
        break;
    case EStateKind::Sampler:
        device->SetSamplerState(0, static_cast<D3DSAMPLERSTATETYPE>(state), value);
        break;
    case EStateKind::TextureStage:
        device->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(state), value);
        break;
    }
}

// The pass and its open run: each state the run touched, with its value before the run and its value now.
// A state whose value could not be read is left alone, as the scope guards leave it.
struct SStateRun {
    struct Entry {
        EStateKind kind;
        DWORD state;
        DWORD before;
        DWORD now;
        bool readable;
    };
    bool inPass = false;
    const std::type_info* drawing = nullptr; // the type of the effect the pass draws now
    const std::type_info* owner = nullptr;   // the type of the open run's effects; null while none is open
    std::vector<Entry> entries;
    // The key of the states last marked, while no state of the run has changed since.
    bool marked = false;
    uint64_t markKey = 0;

    Entry* Find(EStateKind kind, DWORD state) {
        for (Entry& e : entries)
            if (e.kind == kind && e.state == state)
                return &e;
        return nullptr;
    }
    void Set(IDirect3DDevice9Ex* device, EStateKind kind, DWORD state, DWORD value) {
        Entry* e = Find(kind, state);
        if (e == nullptr) {
            DWORD before = 0;
            const bool readable = SUCCEEDED(GetState(device, kind, state, &before));
            entries.push_back({kind, state, before, before, readable});
            e = &entries.back();
        }
        if (e->readable && e->now != value) {
            SetState(device, kind, state, value);
            e->now = value;
            marked = false;
        }
    }
    void Close() {
        marked = false;
        if (owner == nullptr)
            return;
        owner = nullptr;
        if (IDirect3DDevice9Ex* device = EffectDevice())
            for (const Entry& e : entries)
                if (e.readable && e.now != e.before)
                    SetState(device, e.kind, e.state, e.before);
        entries.clear();
    }
};

SStateRun& Run() {
    static SStateRun run;
    return run;
}

} // namespace

void CStateRun::BeginPass() {
    Run().Close();
    Run().inPass = true;
}

void CStateRun::EndPass() {
    Run().Close();
    Run().inPass = false;
    Run().drawing = nullptr;
}

void CStateRun::Before(const std::type_info& next) {
    SStateRun& run = Run();
    if (run.owner && *run.owner != next)
        run.Close();
    run.drawing = &next;
}

void CStateRun::Join(const std::type_info& kind) {
    SStateRun& run = Run();
    // Only the effect the pass draws: a model drawn inside another effect's Draw keeps its own guards.
    if (!run.inPass || run.drawing == nullptr || *run.drawing != kind)
        return;
    run.owner = &kind;
}

void CStateRun::Restore(EStateKind kind, DWORD state) {
    SStateRun& run = Run();
    if (run.owner == nullptr)
        return;
    SStateRun::Entry* e = run.Find(kind, state);
    IDirect3DDevice9Ex* device = EffectDevice();
    if (e && e->readable && e->now != e->before && device) {
        SetState(device, kind, state, e->before);
        e->now = e->before;
        run.marked = false;
    }
}

void CStateRun::Mark(uint64_t key) {
    SStateRun& run = Run();
    if (run.owner == nullptr)
        return;
    run.marked = true;
    run.markKey = key;
}

bool CStateRun::Holds(uint64_t key) {
    const SStateRun& run = Run();
    return run.owner && run.marked && run.markKey == key;
}

CSharedStateGuard::CSharedStateGuard(EStateKind kind, DWORD state, DWORD value) : kind_(kind), state_(state) {
    IDirect3DDevice9Ex* device = EffectDevice();
    if (device == nullptr) {
        state_ = kUnavailable;
    } else if (Run().owner) {
        Run().Set(device, kind, state, value);
        state_ = kUnavailable; // the run puts it back
    } else if (FAILED(GetState(device, kind, state, &saved_))) {
        state_ = kUnavailable;
    } else {
        SetState(device, kind, state, value);
    }
}

CSharedStateGuard::~CSharedStateGuard() {
    // Inside a run (most guards of a busy frame) the run puts the state back, and there is nothing to do.
    if (state_ == kUnavailable)
        return;
    if (IDirect3DDevice9Ex* device = EffectDevice())
        SetState(device, kind_, state_, saved_);
}
