// One-shot effects placed on units' bodies ("btSingly" rows): the body sizes they are sized by, the spots the
// command maker places, the quiet effect passes the one-shot effects share, and the white screen flash.
#pragma once

#include "battle/interface/interface_t.h"
#include "battle/stratum/grid.h"
#include "data/PresentationRows.h"
#include "platform/d3dx9/d3dx9math.h"
#include "scene/nodes.h"
#include "scene/suicider.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillon {
namespace core {
class core_t;
}
namespace widget {
class solid_box_t;
}
} // namespace quillon

namespace quillon::Interface {

// The body of a unit for sizing one-shot effects; the default stands for a unit whose size is unknown.
struct rs_volume_t {
    float width = 2.5f;
    float height = 7.5f;
};

// One place a singly command spawns at: a world position and a size.
struct singly_spot_t {
    D3DXVECTOR3 position;
    float size;
};
static_assert(sizeof(singly_spot_t) == 16);

// The "btSingly" row of an id, or none.
std::optional<singlyinf_t> singly_row(int32_t id);

// The sizing function over the presentation's unit sizes: 2^(1/4) / 4 of the scaled body width and
// 2^(3/4) / 2 of the scaled body height.
sizing_t actor_volume(implement_t* implement);

// The spots of a row for n places, in the order given. Draws the scatter from the maker's own generator.
std::vector<singly_spot_t> place_singly_spots(const singlyinf_t& row, const stratum::grid_rect& origin,
                                              size_t n, const int32_t* keys, size_t key_stride,
                                              const stratum::grid_rect* rects, size_t rect_stride,
                                              const sizing_t& sizing);
// Seeds the spot generator (tests); otherwise it is seeded once from a fresh random id on first use.
void seed_singly_random(uint32_t seed);

// How the effects of a one-shot command are heard: at the current effect-sound level, silent, or at half
// volume; the quiet kinds give what they spawned one effect pass at once.
enum class sound_pass_t { plain, silent, half };
// Runs `spawn` at the pass's effect-sound level (restored afterwards), followed for a quiet pass by one
// effect pass with no time step.
void spawn_with_pass(sound_pass_t pass, const std::function<void()>& spawn);
// One effect pass with no time step: the view captured, the effect lights applied, every listed effect
// updated, the view left invalid.
void immediate_effect_pass();

// Spawns the spots of a row's effect on a core (flashes for 0x10000, nothing for 0x10001 and 0x10002);
// `sized` gives each effect its spot's size, otherwise size 1.
void spawn_singly_spots(core::core_t* core, int32_t effect, const std::vector<singly_spot_t>& spots,
                        bool sized);

// ---- the white screen flash ----

enum ScreenFlashSpeed : int32_t { ScreenFlashSlow = 0, ScreenFlashNormal = 1, ScreenFlashInstant = 2 };

// A full-screen white box that fades in, holds and fades out, kept by the core until it is done.
class white_t : public suicider::node_t, public advancer::node_t {
  public:
    white_t(core::core_t* core, ScreenFlashSpeed speed, double fade_out);
    ~white_t() override;
    void advance(const inputter::state_t& step) override;

    ScreenFlashSpeed speed;
    double fade_out;
    int32_t state = 0; // 1 fade-in, 2 hold, 3 fade-out, 4 done
    double elapsed = 0.0;
    double step_duration = 0.0;
    std::shared_ptr<widget::solid_box_t> box;
};

// Starts one white flash on the core.
void playScreenFlash(core::core_t* core, ScreenFlashSpeed speed, double fade_out);

} // namespace quillon::Interface
