#include "tools/efftest/GameMain.h"

#include "tools/efftest/EffTest.h"

#include <vector>

namespace lumenta {

EffTestProc* EffTestHandle = nullptr;

namespace {

EffTestFactory g_factory = nullptr;

// Draws another process with this one's draw flag off, so that a backdrop drawing its own backdrop does not
// come back here.
void DrawUnder(CProcess* self, CProcess* other) {
    const bool wasOn = self->drawEnabled_ == 1;
    if (wasOn)
        self->drawEnabled_ = 0;
    other->Draw();
    if (wasOn)
        self->drawEnabled_ = 1;
}

} // namespace

void SetEffTestFactory(EffTestFactory factory) {
    g_factory = factory;
}

std::shared_ptr<CEffTest> MakeEffTest() {
    return g_factory ? g_factory() : std::make_shared<CEffTest>();
}

void CGameProcBase::DrawBackdrop(const std::string& gameName) {
    const std::vector<CProcess*>& stack = GetProcessStack();
    if (stack.empty() || !quillon::process_name_compare(stack.back(), gameName.c_str()))
        return;
    // A copy: a backdrop's drawing must not invalidate the walk.
    const std::vector<CProcess*> walk = stack;
    CProcess* other = nullptr;
    CProcess* script = nullptr;
    for (CProcess* p : walk) {
        if (!p || !p->drawEnabled_ || p == this || quillon::process_name_compare(p, "SystemMenu"))
            continue;
        if (other) {
            // The next drawable process lies under `other`: it goes first.
            DrawUnder(this, p);
            DrawUnder(this, other);
            return;
        }
        if (!quillon::process_name_compare(p, "Script"))
            other = p;
        else if (!script)
            script = p;
    }
    if (other)
        DrawUnder(this, other);
    else if (script)
        DrawUnder(this, script);
}

template <> CGameProc<CEffTest>::CGameProc() : CGameProcBase("EffTest") {
    game = MakeEffTest();
    handleSlot = &EffTestHandle;
    // The scenario player stays above the new bench until the bench begins.
    MoveProcessToTop(CProcess::Find("Script"));
}

template <> CGameProc<CEffTest>::~CGameProc() {
    if (handleSlot && *handleSlot == this)
        *handleSlot = nullptr;
    game.reset();
}

} // namespace lumenta
