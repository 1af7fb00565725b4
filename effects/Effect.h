// CEffect, the base of every effect, and the one effect table: registration by mode, the update pass over
// time groups, the layered draw pass, the clear at the end of a scene, and the pass state the passes share.
// Window thread only.
#pragma once

#include "platform/d3dx9/d3dx9math.h"

#include <cstdint>
#include <memory>
#include <vector>

// ---- Pass state ----
extern double effectTimeStep;       // dt of the update pass in progress, 0 outside a pass
extern int32_t effectUpdateMask;    // time groups that advance in the next pass (all bits at start)
extern int32_t effectDrawLayer;     // layer being drawn (16 outside a draw)
extern int32_t effectDrawMask;      // mask of the draw pass in progress (all bits at start)
extern uint8_t effectInterfaceFlag; // effects made while set join the interface time group
extern int32_t effectVolumeContext; // percent applied to effect sounds; 100 outside an effect's update

// Update masks in use.
constexpr int32_t kEffectMaskAll = -1;
constexpr int32_t kEffectMaskNoInterface = ~2;
constexpr int32_t kEffectMaskScenario = static_cast<int32_t>(0x80000000u); // only group -1 advances

// Time groups.
constexpr int32_t kEffectGroupNormal = 1;
constexpr int32_t kEffectGroupInterface = 2;
constexpr int32_t kEffectGroupAll = -1;

// Flags of CEffect::flags.
constexpr uint32_t EFFECT_REGISTERED = 1;
constexpr uint32_t EFFECT_UPDATED = 2;
constexpr uint32_t EFFECT_KEEP = 4;

constexpr int kEffectLayerCount = 17; // layers 0 to 16; 16 is never drawn
constexpr int kEffectLogicLayer = 16;

// A screen rectangle of an effect's billboard.
struct EffectRect {
    float left, top, right, bottom;
};

class CEffect {
  public:
    // Register mode 0 leaves the effect outside the table; other modes go to Register. While
    // effectInterfaceFlag is set, any time group but -1 becomes 2.
    CEffect(int layer, int timeGroup, int drawMask, double startTime, int registerMode);
    // Leaves the table when registered; deletes nothing else.
    virtual ~CEffect();
    CEffect(const CEffect&) = delete;
    CEffect& operator=(const CEffect&) = delete;

    virtual void SetPosition(const D3DXVECTOR3* position) { (void)position; }
    virtual void SetScale(float scale) { (void)scale; }
    virtual void SetColor(D3DCOLOR color) { (void)color; }
    virtual void SetAlpha(int alpha) { (void)alpha; }
    virtual void SetEmit(bool on, int unused) { (void)on, (void)unused; }
    virtual void Notify(int a, int b) { (void)a, (void)b; }
    // One step of the effect's own clock; false means finished.
    virtual bool Update(double dt) = 0;
    virtual bool Draw() { return true; }
    virtual int Query(int what) {
        (void)what;
        return 1;
    }
    // Appends the screen rectangle of every live billboard (effect test harness).
    virtual void CollectRects(std::vector<EffectRect>* rects) { (void)rects; }

    // Modes: 1 reuse the last freed slot, else append; 2 insert at the front (renumbering); 3 append; 4
    // layers 1 and 2 as 2, others as 1; 5 layers 1 and 2 as 3, others as 1. Other modes register nothing.
    void Register(int mode);
    void Unregister();

    // One effect, one pass; true while it lives.
    static bool UpdateOne(CEffect* effect);
    // The update pass: camera work, every table entry, the recently played sounds. Returns true.
    static bool UpdateAll(double dt);
    static void DrawOne(CEffect* effect);
    static void DrawTable(unsigned count);
    // The draw pass of one layer with its render states. Returns true.
    static bool DrawLayer(int layer, int drawMask);
    // Deletes every effect (kept ones too) and resets the framework.
    static void ClearAll();

    int32_t slot = -1;
    int32_t layer;
    uint32_t flags = 0;
    int32_t timeGroup;
    int32_t drawMask;
    int32_t volume;
    double time;

  private:
    template <class T> friend class EffectRef;
    // The cell weak handles share; emptied when the effect is destroyed.
    std::shared_ptr<CEffect*> handle_;
};

// A weak handle to an effect: reads null once the effect is deleted (by the table, its owner or ClearAll).
template <class T = CEffect> class EffectRef {
  public:
    EffectRef() = default;
    EffectRef(T* effect) {
        if (effect) {
            if (!effect->handle_)
                effect->handle_ = std::make_shared<CEffect*>(effect);
            cell_ = effect->handle_;
        }
    }
    T* get() const { return cell_ && *cell_ ? static_cast<T*>(*cell_) : nullptr; }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { cell_.reset(); }
    // Deletes the effect when it still exists and forgets it.
    void destroy() {
        delete get();
        cell_.reset();
    }

  private:
    std::shared_ptr<CEffect*> cell_;
};

// The program-wide effect table.
class CEffectTable {
  public:
    static CEffectTable& Get();

    // Entries, null where an effect left; live effects = entries - free slots.
    std::vector<CEffect*> entries;
    // Free slot indices; the back is the last freed and the first reused.
    std::vector<int32_t> freeSlots;
    int32_t layerCounts[kEffectLayerCount] = {};

    size_t Count() const { return entries.size(); }
    size_t LiveCount() const { return entries.size() - freeSlots.size(); }
    CEffect* At(size_t i) const { return i < entries.size() ? entries[i] : nullptr; }
};

namespace quillon::core {
// The effect pass as battle actors and the interface presentation call it.
void advance_effects(double dt);
} // namespace quillon::core
