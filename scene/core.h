// The scene core: the runtime of one interactive scene (the camp, the battle) owned by a process body. It
// keeps the per-frame node lists, the input summary and the developer overlay, scales and subdivides the
// frame time, dispatches input, advances its nodes and draws its draw list (or hands it to its 3D layer).
// Every live core shares one state record (time scale, hold tokens, focus bookkeeping).
#pragma once

#include "platform/windows.h"
#include "qlib/noncopyable.h"
#include "scene/devoverlay.h"
#include "scene/input_info.h"
#include "scene/nodes.h"
#include "scene/pre_shared.h"
#include "scene/suicider.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class CProcess;

namespace quillon::core {

class has_3d_t;
class has_adv_t;

namespace TAKE_ALONG_HOLDER {

// Kept values that live as long as what they watch (the battle actors' holders).
class holder_i {
  public:
    virtual ~holder_i() = default;
    // No pair left.
    virtual bool empty() = 0;
    // Drops watched pairs whose object expired, from the back.
    virtual void update() = 0;
};

class implement_i {
  public:
    virtual ~implement_i() = default;
    virtual bool check() = 0;
};

class implement_t;

} // namespace TAKE_ALONG_HOLDER

// The busy tokens a derived scene counts: the draw reports busy while any of them lives.
struct busy_tokens_t {
    int32_t compact_at = 8;
    std::vector<std::weak_ptr<void>> tokens;
};

class core_t : noncopyable, public pre_shared::enable_pre_shared_from_this<core_t> {
  public:
    class state_maker_t;
    class advance_booster_t;

    struct subscriber_t {
        std::weak_ptr<void> owner;
        std::function<void()> callback;
    };
    struct timed_keep_alive_t {
        double seconds; // NaN: released by the next step
        std::shared_ptr<void> object;
    };

    // `self` comes from the pre-shared factory; the battle passes its 3D layer and adventure link.
    core_t(const std::shared_ptr<core_t>& self, has_3d_t* has_3d, has_adv_t* has_adv);
    virtual ~core_t();

    // Attaches the 3D layer and refreshes the input state (cleared while a dialog box is up).
    virtual void activate();
    virtual void deactivate();
    virtual void on_boost_changed(bool boosted);
    // The factor of a step's time while the fast-forward input is held.
    virtual double boost_factor();

    void step(CProcess* body, bool hold, double dt);
    // True while any busy token lives.
    bool draw(CProcess* body);
    // True for every message (the process body hands the shell "not consumed").
    bool window_message(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    // The next step's input is inactive and stale for 0.25 s; a running step's fresh input is cleared.
    void swallow_input();
    std::shared_ptr<TAKE_ALONG_HOLDER::implement_t>
    take_along(const std::shared_ptr<TAKE_ALONG_HOLDER::holder_i>& holder);
    // Keeps the booster alive for at least that long: steps are cut into substeps of at most 1/59 s.
    void boost(double seconds);

    has_3d_t* has_3d;
    has_adv_t* has_adv;
    CProcess* process = nullptr;
    std::shared_ptr<state_maker_t> state;
    std::unique_ptr<busy_tokens_t> busy_tokens;
    std::unique_ptr<suicider::owner_list_t> owned;
    std::unique_ptr<draw::container_t> drawers;
    std::unique_ptr<advancer::container_t> advancers;
    std::unique_ptr<inputter::container_t> inputters;
    std::unique_ptr<input_info::input_inf_t> input_summary;
    std::shared_ptr<devoverlay::debug_t> overlay;
    std::weak_ptr<advance_booster_t> booster;
    double created_at = 0.0;
    bool vsync_off = false;
    std::vector<subscriber_t> subscribers;
    bool boosted = false;
    bool stepped_since_draw = false;
    bool running = true;
    bool repeat_requested = false;
    bool draw_below = false;
    std::vector<std::shared_ptr<void>> pending_release;
    std::vector<timed_keep_alive_t> timed_keep_alives;
    std::vector<std::shared_ptr<void>> kept;

  private:
    static void system_menu_listener(int opened, void* data);
    // One advance pass; true when the adventure link started a label.
    bool advance_pass(inputter::state_t& state);
    void input_pass(inputter::state_t& state);
    void extra_input_poll();
    // The adventure hook of a step that accepts input.
    void adventure_hook(inputter::state_t& state);
    void release_pending();
    void draw_list(int band);
    void prepare_list();
    void teardown();
};

// The state all live cores share.
class core_t::state_maker_t {
  public:
    // The shared record, made when no core holds one.
    static std::shared_ptr<state_maker_t> get_or_create();

    // While the token lives, fast-forward is off for every core.
    void hold_boost(const std::shared_ptr<void>& token);
    // True while any hold token lives.
    bool boost_held();

    double time_scale = 1.0;
    bool skip_next_dt = true;
    bool interrupted = false;
    bool foreground = false;
    bool boosted_reported = false;
    double input_block = 0.0;
    int32_t last_poll_stamp = 0;
    std::weak_ptr<void> input_lock;
    std::deque<std::weak_ptr<void>> hold_tokens;
    inputter::state_t* current = nullptr;
};

// Counts down while the scene runs; the core's steps are cut into substeps while it lives.
class core_t::advance_booster_t : public advancer::node_t,
                                  public suicider::node_t,
                                  public std::enable_shared_from_this<advance_booster_t> {
  public:
    advance_booster_t(core_t* core, double seconds)
        : advancer::node_t(0), core(core), seconds_left(seconds) {}
    void advance(const inputter::state_t& state) override;

    core_t* core;
    double seconds_left;
};

namespace stepping {

// A core that stays busy until it is ready (the battle while it loads).
class core_t : public core::core_t {
  public:
    core_t(const std::shared_ptr<core::core_t>& self, has_3d_t* has_3d, has_adv_t* has_adv);
    ~core_t() override;

    // Releases the stepping token, takes the pointer, refreshes the input and runs the next step with zero
    // time.
    virtual void ready();
    virtual void pause() {}

    std::shared_ptr<int32_t> stepping_token;
};

} // namespace stepping

// Clears the two bar rectangles outside the 16:9 layout area after every ordinary draw node.
class letterbox_t : public draw::node_t, public suicider::node_t {
  public:
    letterbox_t(const RECT& first, const RECT& second);
    void draw(const graphic::draw_context_t& context) override;
    RECT rects[2];
};

// Puts the world transform back to the identity early in the draw list.
class restore_t : public draw::node_t, public suicider::node_t {
  public:
    restore_t();
    void draw(const graphic::draw_context_t& context) override;
};

namespace TAKE_ALONG_HOLDER {

// (noncopyable through its advance-node base)
class implement_t : public implement_i,
                    public advancer::node_t,
                    public suicider::node_t,
                    public pre_shared::enable_pre_shared_from_this<implement_t> {
  public:
    implement_t(const std::shared_ptr<implement_t>& self, std::shared_ptr<holder_i> holder);
    bool check() override { return holder != nullptr; }
    // Updates the holder and leaves the core once it is empty.
    void advance(const inputter::state_t& state) override;

    std::shared_ptr<holder_i> holder;
};

} // namespace TAKE_ALONG_HOLDER

// The root transform of every 2D draw: the layout rectangle's scale and offset, made at the first draw of
// any core (the shared identity when both are neutral).
std::shared_ptr<D3DXMATRIXA16> layout_matrix();
// Forgets it (tests that change the screen).
void reset_layout_matrix();

} // namespace quillon::core
