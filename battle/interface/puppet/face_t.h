// The face controller of a model puppet: one material of the model shows the face texture of the running
// motion, unless a stack of face overrides says otherwise; missing faces fall back through a table of
// alternatives and finally to the material's own texture. Animated faces step frame by frame.
#pragma once

#include "app/TextureRef.h"
#include "battle/interface/puppet/implement_t.h"

#include <unordered_map>

class D3DObject;
struct D3DMesh;

namespace quillon::puppet {

// Face id to the faces shown in its place, in order.
using face_fallback_map_t = std::unordered_map<face_id, std::vector<face_id>>;

class implement_t::face_t {
  public:
    struct frame_t {
        double duration = 0.0;
        TextureRef texture;
    };
    struct entry_t {
        enum kind_t : uint8_t { texture = 0, frames = 1 };
        kind_t kind = texture;
        TextureRef picture; // kind texture; empty for no face
        std::vector<frame_t> animation;
    };

    static constexpr face_id default_face = 5;

    // Builds the faces of `table` from textures of `folder` (in the mesh folder) for the face material of
    // `mesh`; stays empty when the mesh has no such material.
    face_t(const wide_t& folder, const face_table_t& table, D3DObject* mesh,
           std::shared_ptr<const face_fallback_map_t> alternatives);
    ~face_t();
    face_t(const face_t&) = delete;
    face_t& operator=(const face_t&) = delete;

    // Whether the face material was found.
    bool usable() const { return model != nullptr; }
    // Shows the face while the token lives (the newest token wins); the same face pushed again while the
    // newest token lives returns that token.
    std::shared_ptr<const face_id> push_face(face_id face);
    // 1 changed, 0 already shown, -1 not available.
    int show(face_id face);
    // Shows the requested face, its alternatives, or the material's own texture.
    void refresh();
    void set_texture(D3DTexture* texture);
    // Steps an animated face by t: at most one frame per step.
    void step(double t);
    void collect_textures(std::vector<std::shared_ptr<const void>>& out) const;

    wide_t folder;
    std::vector<entry_t> faces;
    D3DObject* model = nullptr; // one reference
    int32_t material = -1;
    std::vector<D3DMesh*> containers;
    TextureRef default_texture;
    std::shared_ptr<const face_fallback_map_t> alternatives;
    face_id requested = default_face;
    bool exclusive = false;
    std::deque<std::weak_ptr<const face_id>> overrides; // newest at the front
    face_id shown = -1;
    D3DTexture* current = nullptr;
    const std::vector<frame_t>* animation = nullptr;
    uint32_t frame = 0;
    double remaining = 0.0;

  private:
    TextureRef load(const wide_t& name) const;
};

} // namespace quillon::puppet
