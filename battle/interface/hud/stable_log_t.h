// The battle log's history window: a scrolling list of every line reported in the battle so far, in action
// order, under a title that counts them. Cancelling closes it.
#pragma once

#include "battle/interface/hud/hud_support.h"
#include "qlib/basic_string.h"
#include "scene/pre_shared.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace quillon::Interface {

// One reported line: the ordering key the caller gave (the serial of the action it came from) and its text.
struct log_entry_t {
    uint64_t serial = 0;
    wstring_t text;
};

class stable_log_t : public has_menu_t, public pre_shared::enable_pre_shared_from_this<stable_log_t> {
  public:
    static constexpr int32_t input_priority = int32_t(0x80000005u);
    static constexpr int32_t draw_priority = 0x7FFF800F;

    // Mode > 0 puts the cursor on the first entry. `on_close` runs when the window closes itself.
    stable_log_t(const std::shared_ptr<stable_log_t>& self, core::core_t* scene, int32_t mode,
                 std::function<void()> on_close, const std::vector<log_entry_t>& history);
    ~stable_log_t() override;

    void on_suicide(bool destroying) override;

    std::function<void()> on_close;
};

} // namespace quillon::Interface
