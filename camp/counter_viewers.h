// The camp's counter viewers (the money in hand, and with it the youkon pool, each with the change a
// highlighted price would bring), the full-screen flash a refine shows, and the report of what a valet
// gained.
#pragma once

#include "camp/node_t.h"
#include "camp/viewers.h"

#include <cstdint>
#include <functional>
#include <string>
#include <memory>
#include <vector>

namespace quillon::widget {
class solid_box_t;
}

namespace quillon::camp {

// Shows the money (game variable 3); a live change handle shows the amount the change would leave.
class dynamic_money_viewer_t : public base_viewer_t {
  public:
    // `currency_kind`: 0 money, 1 and 2 another currency (the screens then use their other texts).
    dynamic_money_viewer_t(system_t& system, int32_t currency_kind = 0);
    ~dynamic_money_viewer_t();

    // The money in hand.
    int32_t current_amount() const;
    // Stores the money in hand (the screens' purchases, sales and refines).
    void set_amount(int32_t amount);
    // Reads the shown figures again.
    void refresh();
    // A handle; while it lives the viewer shows the amount changed by `delta` (the newest live one).
    std::shared_ptr<void> change(int32_t delta);
    // Pushes a value shown in place of the money while the handle lives.
    std::shared_ptr<void> push_value(const std::shared_ptr<int32_t>& value, bool refresh);
    // The amount shown now and the amount the newest live change would leave (equal without one).
    void figures(int32_t& amount, int32_t& after);

    bool shown() override { return true; }
    void prepare(const graphic::draw_context_t& context) override;
    void draw(const graphic::draw_context_t& context) override;

    int32_t currency_kind;

  protected:
    // The lines shown now: the amount, and the change line while a change handle lives.
    virtual void shown_lines(std::vector<view_line_t>& out);

  private:
    struct change_t {
        int32_t delta = 0;
    };
    std::vector<std::weak_ptr<change_t>> changes_;
    std::vector<std::weak_ptr<int32_t>> values_;
    std::shared_ptr<widget::frame_box_t> box_;
};

// The money viewer that also shows the youkon pool (game variable 4) with its own change handles.
class dynamic_youkon_viewer_t : public dynamic_money_viewer_t {
  public:
    explicit dynamic_youkon_viewer_t(system_t& system);
    // The youkon pool.
    int32_t current_youkon() const;
    // A handle; while it lives the viewer shows the pool changed by `delta` (the newest live one).
    std::shared_ptr<void> change_youkon(int32_t delta);
    // The pool shown and the pool the newest live change would leave.
    void youkon_figures(int32_t& amount, int32_t& after);

  protected:
    void shown_lines(std::vector<view_line_t>& out) override;

  private:
    std::vector<std::weak_ptr<int32_t>> youkon_changes_;
};

// A valet's growth before a change (level, life, youriki rank), to report what rose afterwards.
struct growth_snapshot_t {
    explicit growth_snapshot_t(int32_t valet);
    int32_t valet;
    int32_t level;
    int32_t max_life;
    int32_t rank;
};
// The lines of what rose since the snapshot ("Level 3 -> 5" ...); empty when nothing did.
std::vector<std::u16string> growth_lines(const growth_snapshot_t& before);
// Shows one notice box with the valet's name and what rose; `on_end` runs when it is dismissed, or at once
// when nothing rose or no box could be made.
void show_growth_report(const growth_snapshot_t& before, std::function<void()> on_end);
// The same with the parts that describe the valet: the camp shows them until the report is dismissed. The
// report opens at once for a time offset of zero or less, else at the camp's next step.
void show_growth_report(const growth_snapshot_t& before, system_t* system, parts_t parts,
                        std::function<void()> on_end, double time_offset);

// A white flash over the whole screen that fades out and removes itself.
class solid_flash_t : public suicider::node_t, public advancer::node_t, public draw::node_t {
  public:
    explicit solid_flash_t(system_t& system);
    ~solid_flash_t();
    void advance(const inputter::state_t& state) override;
    void prepare(const graphic::draw_context_t& context) override;
    void draw(const graphic::draw_context_t& context) override;

    // Seconds shown so far and the whole time.
    double elapsed = 0;
    static constexpr double duration = 0.4;

  private:
    std::shared_ptr<widget::solid_box_t> box_;
};

// Shows a flash over the camp (nothing without one).
void show_solid_flash(system_t* system);

// The camp's money viewer (null when the camp has another counter viewer or none).
dynamic_money_viewer_t* money_viewer(system_t* system);

} // namespace quillon::camp
