#include "camp/caption_stack.h"

namespace quillon::camp {

void caption_stack_t::show(int32_t caption, std::shared_ptr<void> owner, int32_t reset) {
    if (reset)
        entries_.clear();
    if (!owner) {
        if (reset)
            shown_ = 0;
        return;
    }
    while (!entries_.empty() && entries_.back().owner.expired())
        entries_.pop_back();
    if (reset || caption != 0)
        entries_.push_back({caption, owner});
    shown_ = entries_.empty() ? caption : entries_.back().caption;
}

} // namespace quillon::camp
