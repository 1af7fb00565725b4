// Composite scopes that put the device into a known state (flat 2D drawing, the 3D scene, inverted
// textures) and undo it in exact reverse order, the scene's shader-use switch, and the draw context of the
// 2D draw tree with its filter and blend changes.
#pragma once

#include "scene/render_state_guards.h"

#include <memory>
#include <optional>
#include <utility>

namespace quillon::graphic {

// The scene's shader-use switch (on at start); D3DApplication asks it once install_shader_switch ran.
extern bool shader_enabled;
void install_shader_switch();

// Flat 2D drawing of pre-transformed vertices (FVF XYZRHW | DIFFUSE, no texture, no depth test, alpha
// blending with blend-ex preset 1, the default 2D filter on sampler 0).
class flat_state_t : guard_t {
  public:
    flat_state_t();

  private:
    fvf_saver_t fvf_;
    texture_stage_scope_t texture_;
    stream_source_saver_t stream_;
    index_buffer_saver_t indices_;
    std::optional<render_state_saver_t> states_[13];
    std::optional<sampler_state_saver_t> samplers_[20];
    std::optional<blend_ex_saver_t> blend_;
};

// The 3D scene of a 3D layer: lighting and depth on, fog saved for the field to set, light 0 saved, the
// configured texture filters on sampler 0.
class scene_state_t : guard_t {
  public:
    scene_state_t();

  private:
    texture_stage_scope_t texture_;
    stream_source_saver_t stream_;
    index_buffer_saver_t indices_;
    std::optional<render_state_saver_t> states_[20];
    std::optional<sampler_state_saver_t> samplers_[12];
    std::optional<blend_ex_saver_t> blend_;
    std::optional<light_saver_t> light_;
    std::optional<light_enable_saver_t> light_enable_;
};

// Draws (1 - texture colour) x diffuse through the fixed-function stages, with the shader switch off.
class auto_invert_texture01_t : guard_t {
  public:
    auto_invert_texture01_t();
    ~auto_invert_texture01_t();

  private:
    std::optional<texture_stage_state_saver_t> stages_[14];
    bool shader_was_enabled_;
};

// The context the 2D draw tree passes down.
struct draw_context_t {
    // The root: the given layout matrix, filter (0, default 2D filter), blend (-1, 1), alpha 1.
    explicit draw_context_t(matrix_ptr layout);
    draw_context_t(matrix_ptr matrix, std::pair<DWORD, DWORD> filter, std::pair<int32_t, int32_t> blend,
                   double alpha);

    matrix_ptr matrix;
    std::pair<DWORD, DWORD> filter;    // (parent's, in force)
    std::pair<int32_t, int32_t> blend; // (parent's, in force); -1 none
    bool point;                        // the filter in force is NONE or POINT
    double alpha;
};

// Sets sampler 0's filter for a node's drawing when the chosen filter differs from the parent's and is set.
class filter_change_t : guard_t {
  public:
    explicit filter_change_t(std::pair<DWORD, DWORD> filter);

  private:
    std::unique_ptr<filter_scope_t> scope_;
};

// Applies a blend preset for a node's drawing when it differs from the parent's and is not -1.
class blend_change_t : guard_t {
  public:
    explicit blend_change_t(std::pair<int32_t, int32_t> blend);

  private:
    std::unique_ptr<blend_saver_t> scope_;
};

} // namespace quillon::graphic
