// The pointer keeper: which mouse pointer shape the window shows and whether the pointer counts as the
// player's active input device. Scene cores are its owners (the newest supplies the position), scene code
// requests shapes through shared tokens, and the pointer hides after a core starts until it moves 4 pixels
// inside the layout rectangle.
#pragma once

#include "scene/nodes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace quillon::core {

class core_t;

using CSRTYPE = int32_t;

struct pointer_requests_t {
    std::map<int32_t, std::vector<std::weak_ptr<CSRTYPE>>> levels;
    float anchor_x, anchor_y; // NaN: no anchor
    bool has_anchor() const;
    void clear_anchor();
};

class pointer_keeper_t {
  public:
    struct position_t {
        float x, y;
        bool inside;
    };

    pointer_keeper_t() = default;
    pointer_keeper_t(const pointer_keeper_t&) = delete;
    pointer_keeper_t& operator=(const pointer_keeper_t&) = delete;

    // Makes a registered core the newest owner; false for null or an unregistered core.
    bool raise_owner(core_t* core);
    // The newest live owner's cursor, or the system pointer.
    position_t position();
    // A request of that shape lasting as long as the token.
    std::shared_ptr<CSRTYPE> request(CSRTYPE type);
    // Anchors the pointer where it stands and hides it until it moves.
    void hide_until_moved();
    // Decides the shape for a step of the core on top and hands it to the shell.
    void update(const inputter::state_t& state);

    std::vector<std::weak_ptr<core_t>> owners;
    std::unique_ptr<pointer_requests_t> requests;
    CSRTYPE applied = 4;
    bool in_use = false;

  private:
    void apply(CSRTYPE type);
    void hide();
};

extern pointer_keeper_t pointer_keeper;

} // namespace quillon::core
