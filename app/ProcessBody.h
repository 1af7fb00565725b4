// Process bodies: a scene core wrapped in a process, owned by a program-wide holder. The camp uses the
// immediate holder (updated and drawn as soon as it exists, let go when the core is done); the battle uses
// the stepping holder (kept inactive below the overlays until the battle code activates it).
//
// A core type offers: step(CProcess* body, bool hold, double dt), bool draw(CProcess* body) (true while
// busy), bool window_message(HWND, UINT, WPARAM, LPARAM) (true for every message: the body hands the shell
// "not consumed"); a stepping core also ready() (on activation) and pause().
#pragma once

#include "app/Process.h"
#include "qlib/noncopyable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quillon {
namespace process {

// What `start` needs: the factory that makes the core.
template <class Core> struct request_t { std::function<std::shared_ptr<Core>()> factory; };

namespace common {

class process_t : public quillon::noncopyable {
  public:
    explicit process_t(const char* name) : name_(name) {}
    // Drops the holder's reference on its body.
    virtual ~process_t() {
        if (body_) {
            CProcess* b = body_;
            body_ = nullptr;
            b->Release();
        }
    }
    // Called when the core's draw reports that it has finished; the result is the body's draw result.
    virtual bool on_finished() = 0;

    const char* name() const { return name_.c_str(); }
    CProcess* body() const { return body_; }

    template <class Core> class body_t : public CProcess {
      public:
        body_t(process_t* owner, std::shared_ptr<Core> core, int32_t active)
            : CProcess(owner->name()), owner_(owner), core_(std::move(core)), active_(active),
              corePtr_(core_.get()) {}
        ~body_t() override {
            if (owner_->body_ == this)
                owner_->body_ = nullptr;
            core_.reset();
        }
        bool Update(double dt) override {
            corePtr_->step(this, hold_, dt);
            return true;
        }
        bool Draw() override {
            if (corePtr_->draw(this))
                return true;
            // The holder may let this body go here: nothing of it is touched afterwards.
            return owner_->on_finished();
        }
        int WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
            return corePtr_->window_message(hwnd, msg, wParam, lParam) ? 1 : 0;
        }

        process_t* owner_;
        std::shared_ptr<Core> core_;
        int32_t active_;
        int32_t hold_ = 0;
        Core* corePtr_;
    };

  protected:
    std::string name_;
    CProcess* body_ = nullptr;
};

} // namespace common

namespace immediate {

template <class Core> class process_t : public common::process_t {
  public:
    using body_t = common::process_t::body_t<Core>;

    explicit process_t(const char* name = "Camp") : common::process_t(name) {}

    // -1 when a body exists; otherwise makes the core and its body (update and draw on, active) and
    // returns 1.
    int start(const request_t<Core>& request) {
        if (body_)
            return -1;
        std::shared_ptr<Core> core = request.factory(); // an empty factory throws std::bad_function_call
        body_ = new body_t(this, std::move(core), 1);
        return 1;
    }
    // The core is done: let the body (and with it the core) go.
    bool on_finished() override {
        if (body_) {
            CProcess* b = body_;
            body_ = nullptr;
            b->Release();
        }
        return false;
    }
};

} // namespace immediate

namespace stepping {

template <class Core> class process_t : public common::process_t {
  public:
    using body_t = common::process_t::body_t<Core>;

    explicit process_t(const char* name = "Battle") : common::process_t(name) {}

    // -1 when a body exists; otherwise makes an inactive body (update and draw off) below the overlays.
    int start(const request_t<Core>& request) {
        if (body_)
            return -1;
        std::shared_ptr<Core> core = request.factory();
        auto* body = new body_t(this, std::move(core), 0);
        body->updateEnabled_ = 0;
        body->drawEnabled_ = 0;
        body_ = body;
        suspend();
        return 1;
    }

    // Moves the body from the top down to just above the highest "Script" process and makes it inactive.
    void suspend() {
        if (!body_ || GetTopProcess() != body_)
            return;
        std::vector<CProcess*> collected;
        const auto& stack = GetProcessStack();
        for (size_t i = stack.size() - 1; i-- > 0;) {
            CProcess* p = stack[i];
            if (!p)
                continue;
            if (quillon::process_name_compare(p, "Script"))
                break;
            collected.push_back(p);
        }
        for (auto it = collected.rbegin(); it != collected.rend(); ++it)
            MoveProcessToTop(*it);
        if (active_) {
            active_ = 0;
            auto* body = static_cast<body_t*>(body_);
            body->active_ = 0;
            body->hold_ = 0;
            body->updateEnabled_ = 0;
            body->corePtr_->pause();
            if (on_left_on_top && GetTopProcess() == body_)
                on_left_on_top();
        }
    }

    // Called when suspending a running body left it on top: nothing stood between it and the script.
    std::function<void()> on_left_on_top;

    // Activation by the battle code: to the top, and running.
    bool activate() {
        if (!body_)
            return false;
        MoveProcessToTop(body_);
        if (!active_) {
            active_ = 1;
            auto* body = static_cast<body_t*>(body_);
            body->active_ = 1;
            body->hold_ = 0;
            body->updateEnabled_ = 1;
            body->corePtr_->ready();
        }
        return true;
    }

    bool on_finished() override {
        suspend();
        return true;
    }

    // Lets the body go (the core goes with its last owner); the next body starts inactive again.
    void release() {
        active_ = 0;
        if (body_) {
            CProcess* b = body_;
            body_ = nullptr;
            b->Release();
        }
    }

    bool active() const { return active_ != 0; }

  private:
    BYTE active_ = 0;
};

} // namespace stepping
} // namespace process
} // namespace quillon
