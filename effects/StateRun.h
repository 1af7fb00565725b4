// The render states a run of effects of one kind shares in the table's draw pass. The pass tells the run
// which effect draws next; an effect whose draws share their states joins the run from its Draw. While a run
// is open, a state set through it reaches the device only when its value changes, and the run puts back
// every state it changed when an effect of another kind is about to draw and at the end of the pass. So a
// run of model effects sets each state once instead of setting and putting it back around every model.
// Outside a pass (an effect drawn on its own), CSharedStateGuard is a plain scope guard.
#pragma once

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <typeinfo>

enum class EStateKind : uint8_t { Render, Sampler, TextureStage };

class CStateRun {
  public:
    // The table's draw pass: runs may open between the two.
    static void BeginPass();
    static void EndPass();
    // Before an effect of the dynamic type `next` draws: an open run of another type closes.
    static void Before(const std::type_info& next);
    // From the Draw of an effect of type `kind` whose states may stay for the next one of its type; only
    // the effect the pass itself draws opens a run.
    static void Join(const std::type_info& kind);
    // While a run is open: a state the drawing effect does not set goes back to its value before the run.
    static void Restore(EStateKind kind, DWORD state);
    // While a run is open: `Mark` notes that the states an effect has just set through the run are the ones
    // named by `key`; `Holds` tells whether they still stand as set then (the run has changed no state
    // since), so the next effect that would set the same values through the run can leave its guards out.
    static void Mark(uint64_t key);
    static bool Holds(uint64_t key);
};

// Sets a state for its lifetime; inside an open run it sets it through the run, which puts it back.
class CSharedStateGuard {
  public:
    CSharedStateGuard(EStateKind kind, DWORD state, DWORD value);
    ~CSharedStateGuard();
    CSharedStateGuard(const CSharedStateGuard&) = delete;
    CSharedStateGuard& operator=(const CSharedStateGuard&) = delete;

  private:
    static constexpr DWORD kUnavailable = 0x7FFFFFFF;
    EStateKind kind_;
    DWORD state_;
    DWORD saved_ = 0;
};
