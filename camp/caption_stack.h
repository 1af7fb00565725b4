// The camp's text handler: the caption stack the screens push their captions onto through the game-state
// view.
#pragma once

#include "data/CampIo.h"

#include <memory>
#include <vector>

namespace quillon::camp {

// Each open screen pushes its caption (a battle text id) with itself as owner; a closed screen's caption goes
// lazily at the next request, so the screen below shows its own again.
class caption_stack_t : public camp_io_t::text_handler_t {
  public:
    // (caption id, owner, reset): reset empties the stack first; an empty owner only resets; otherwise the
    // caption is pushed when it is not 0 or when resetting, and the shown caption becomes the top one.
    void show(int32_t caption, std::shared_ptr<void> owner, int32_t reset) override;

    // The caption shown now (0: none).
    int32_t shown() const { return shown_; }
    size_t depth() const { return entries_.size(); }

  private:
    struct entry_t {
        int32_t caption;
        std::weak_ptr<void> owner;
    };
    std::vector<entry_t> entries_;
    int32_t shown_ = 0;
};

} // namespace quillon::camp
