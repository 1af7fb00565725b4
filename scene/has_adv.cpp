#include "scene/has_adv.h"

#include "app/Process.h"

namespace quillon::core {

namespace {
bool on_top(CProcess* body) {
    const auto& stack = GetProcessStack();
    return !stack.empty() && stack.back() == body;
}
} // namespace

has_adv_t::has_adv_t(core_t* owner) : owner_core(owner) {
    queue.defaultScript = GetScenarioScriptPath();
    ScriptHost().CollectGarbage();
}

has_adv_t::~has_adv_t() {
    if (queue.currentFinish) {
        std::function<void()> callback = std::move(queue.currentFinish);
        queue.currentFinish = nullptr;
        callback();
    }
    token.reset();
    ScriptHost().CollectGarbage();
    // Queued requests go from the back to the front, their callbacks never called.
    while (!queue.pending.empty())
        queue.pending.pop_back();
}

void has_adv_t::make_token(busy_tokens_t& busy) {
    token = std::make_shared<int32_t>(1);
    busy.tokens.push_back(token);
}

bool has_adv_t::on_step(CProcess* body, const inputter::state_t& state, busy_tokens_t& busy) {
    if (!state.accepts_input)
        return false;
    if (!queue.pending.empty() && !token)
        make_token(busy);
    const bool battle_on_top = on_top(body);
    if (queue.currentFinish) {
        std::function<void()> callback = std::move(queue.currentFinish);
        queue.currentFinish = nullptr;
        callback();
    }
    if (!queue.pending.empty() && battle_on_top)
        return process_requests();
    return false;
}

void has_adv_t::on_draw(CProcess* body, busy_tokens_t& busy) {
    if (!queue.pending.empty()) {
        if (!token)
            make_token(busy);
        return;
    }
    if (token && on_top(body)) {
        token.reset();
        if (owner_core)
            owner_core->swallow_input();
    }
}

bool has_adv_t::process_requests() {
    return RunNextQueuedCall(queue);
}

} // namespace quillon::core
