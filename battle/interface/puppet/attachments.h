// What hangs on a puppet besides its holder: the blob shadow batched into the scene's round shadow, the
// locus trails its motions leave, and the locater of a frame of an accessory's model.
#pragma once

#include "battle/interface/puppet/implement_t.h"
#include "scene/shadow.h"

#include <array>
#include <deque>
#include <memory>
#include <vector>

namespace quillon {
namespace graphic {
class file_texture_t;
class texture_t;
} // namespace graphic
} // namespace quillon

namespace quillon::puppet {

// The dark round blob under a puppet, or under the centre of some of its locaters. It grows and darkens with
// the puppet's size, fades with its alpha, and adds its quad to the scene's one round shadow once per frame.
class alignas(16) implement_t::shadow_t {
  public:
    struct anchors_t {
        std::vector<std::unique_ptr<locater_t>> locaters;
        std::vector<D3DXVECTOR3> positions;
    };

    // The round shadow is the one alive, or a new one kept by the core and drawn by its 3D layer.
    shadow_t(core::core_t* core, const D3DXVECTOR3& offset, std::vector<std::unique_ptr<locater_t>> anchors,
             float darkness_percent, float size);
    virtual ~shadow_t();

    // The puppet's alpha, darkened by the size and drawn in as many passes as the darkness needs.
    void set_alpha(int32_t alpha);
    // Places the quad under `p` (or the anchors) at scale `k` and adds it to this frame's batch.
    void place(const D3DXVECTOR3& p, float k);

    std::shared_ptr<core::ROUND_SHADOW::shadow_t> round;
    std::unique_ptr<anchors_t> anchors;
    float darkness_percent;
    int32_t alpha_input = 0;
    float darkness_factor = 1.0f;
    D3DCOLOR colour = 0;
    int32_t passes = 1;
    D3DXVECTOR3 last_position{0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 offset;
    bool has_offset;
    float scale = 0.0f;
    float size;
    D3DXMATRIX matrix;
    int32_t revision_seen = 1;
    std::array<core::SHADOW::shadow_vertex_t, 4> vertices{};
    // Written by the puppet's preparation.
    D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
    float position_scale = 0.0f;
};

// A ribbon between two moving points of the puppet (or of an accessory), sampled while its motion plays,
// each sample fading and narrowing over time. Drawn in the 3D layer's pass 4.
class implement_t::locus_t : public render::node_t, public pre_shared::enable_pre_shared_from_this<locus_t> {
  public:
    struct sample_t {
        D3DXVECTOR3 direction; // from the first end to the second, normalised
        float length;
        double shrink;
        double fade;
        double time; // the trail's age when taken
    };
    struct vertex_t {
        float x, y, z;
        D3DCOLOR colour;
        float u, v;
    };
    static_assert(sizeof(vertex_t) == 24, "position, colour and one texture coordinate pair");

    // Registers itself in the core's render list.
    locus_t(const std::shared_ptr<locus_t>& self, core::core_t* core, std::unique_ptr<locater_t> first,
            std::unique_ptr<locater_t> second, std::shared_ptr<const locus_param_t> param,
            std::shared_ptr<graphic::texture_t> texture, int32_t uv_mode, float uv_scale);
    ~locus_t();

    // Takes a sample of the two ends (while the age is below the duration; a first sample even at time 0).
    void sample(double t);
    // Ages the samples by t; false once nothing fades any more and the duration has passed.
    bool advance(double t);
    // Every sample has faded out.
    bool faded() const { return first_live >= samples.size(); }
    void render(const render::param_t& context) override;

    std::array<std::unique_ptr<locater_t>, 2> ends;
    std::shared_ptr<const locus_param_t> param;
    std::shared_ptr<graphic::texture_t> texture;
    int32_t uv_mode;
    float uv_scale;
    double age = 0.0;
    double duration;
    std::vector<sample_t> samples;
    std::vector<vertex_t> coloured, white;
    uint32_t first_live = 0;
};

// The trails a puppet's motions started, and the trail edge's default texture.
class implement_t::locus_set_t {
  public:
    std::deque<std::shared_ptr<locus_t>> trails;
    std::shared_ptr<graphic::texture_t> default_texture;
    int32_t default_uv_mode = 0;
    float default_uv_scale = 1.0f;
    bool default_loaded = false;
};

// A trail texture by name, shared while anything uses it (none for an empty name).
std::shared_ptr<graphic::texture_t> trail_texture(const wide_t& name);

} // namespace quillon::puppet
