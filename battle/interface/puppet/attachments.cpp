// The puppet's attachments: the blob shadow, the accessories' placement and visibility, and the start of a
// locus trail with its ends and texture.
#include "battle/interface/puppet/attachments.h"

#include "app/Settings.h"
#include "battle/interface/puppet/model_t.h"
#include "graphics/mesh/D3DObject.h"
#include "graphics/mesh/Model.h"
#include "scene/core.h"
#include "scene/has_3d.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace quillon::puppet {

namespace {

// The unit quad every shadow is made from: corners at +-0.5 on the ground, uv over the whole picture.
constexpr float kQuad[4][5] = {
    {-0.5f, 0.0f, -0.5f, 0.0f, 0.0f},
    {0.5f, 0.0f, -0.5f, 1.0f, 0.0f},
    {-0.5f, 0.0f, 0.5f, 0.0f, 1.0f},
    {0.5f, 0.0f, 0.5f, 1.0f, 1.0f},
};
constexpr uint16_t kQuadIndices[6] = {0, 2, 1, 3, 1, 2};

// The round shadow alive in the process, shared by every puppet's shadow.
std::weak_ptr<core::ROUND_SHADOW::shadow_t>& live_round_shadow() {
    static std::weak_ptr<core::ROUND_SHADOW::shadow_t> round;
    return round;
}

int attachments_set_container_alpha(D3DObject*, D3DFrame*, D3DMesh* container, void* alpha) {
    D3DMesh::SetAlpha(container, *static_cast<const int32_t*>(alpha));
    return 1;
}

// A frame of an accessory's model; it keeps the accessory (and so its model) alive.
class accessory_locater_t : public model_locater_t {
  public:
    accessory_locater_t(std::shared_ptr<implement_t::accessory_t> accessory, D3DFrame* frame)
        : model_locater_t(std::shared_ptr<implement_t>(accessory, nullptr), frame),
          accessory_(std::move(accessory)), frame_(frame) {}
    std::unique_ptr<locater_t> clone() override {
        return std::make_unique<accessory_locater_t>(accessory_, frame_);
    }

  private:
    std::shared_ptr<implement_t::accessory_t> accessory_;
    D3DFrame* frame_;
};

} // namespace

// ---- the shadow ----

implement_t::shadow_t::shadow_t(core::core_t* core, const D3DXVECTOR3& offset,
                                std::vector<std::unique_ptr<locater_t>> anchor_list, float darkness_percent,
                                float size)
    : darkness_percent(darkness_percent), offset(offset), has_offset(offset != D3DXVECTOR3(0.0f, 0.0f, 0.0f)),
      size(size) {
    round = live_round_shadow().lock();
    if (!round) {
        round = std::make_shared<core::ROUND_SHADOW::shadow_t>();
        live_round_shadow() = round;
        if (core) {
            core->kept.push_back(round);
            if (core->has_3d && core->has_3d->impl)
                core->has_3d->impl->shadows.push_back(round);
        }
    }
    if (!anchor_list.empty()) {
        anchors = std::make_unique<anchors_t>();
        anchors->locaters = std::move(anchor_list);
        if (anchors->locaters.size() > 2)
            anchors->positions.resize(anchors->locaters.size());
    }
    D3DXMatrixIdentity(&matrix);
    for (size_t i = 0; i < 4; ++i)
        vertices[i] = core::SHADOW::shadow_vertex_t{
            {kQuad[i][0], kQuad[i][1], kQuad[i][2], colour}, kQuad[i][3], kQuad[i][4]};
}

implement_t::shadow_t::~shadow_t() = default;

void implement_t::shadow_t::set_alpha(int32_t alpha) {
    alpha_input = alpha;
    const int32_t a = std::max(0, int32_t(float(alpha) * darkness_factor));
    passes = a / 255 + 1;
    const D3DCOLOR c = 0x00FFFFFFu | (uint32_t(a / passes) << 24);
    if (c != colour) {
        colour = c;
        for (auto& v : vertices)
            v.diffuse = c;
    }
}

void implement_t::shadow_t::place(const D3DXVECTOR3& p, float k) {
    D3DXVECTOR3 at = p;
    if (anchors) {
        std::vector<std::unique_ptr<locater_t>>& ends = anchors->locaters;
        if (ends.size() == 1) {
            at = *ends[0]->position();
        } else if (ends.size() == 2) {
            const D3DXVECTOR3 first = *ends[0]->position();
            const D3DXVECTOR3 second = *ends[1]->position();
            at = first;
            at.x = (first.x + second.x) * 0.5f;
            at.z = (first.z + second.z) * 0.5f;
        } else {
            for (size_t i = 0; i < ends.size(); ++i)
                anchors->positions[i] = *ends[i]->position();
            D3DXVECTOR3 centre;
            float radius = 0.0f;
            if (SUCCEEDED(D3DXComputeBoundingSphere(anchors->positions.data(),
                                                    DWORD(anchors->positions.size()), sizeof(D3DXVECTOR3),
                                                    &centre, &radius))) {
                at.x = centre.x;
                at.z = centre.z;
            }
        }
        at.y = std::max(p.y, 1.0f);
    }
    if (has_offset) {
        at.x += offset.x;
        at.z += offset.z;
    }
    const bool moved = at != last_position;
    if (moved)
        last_position = at;
    const bool rescaled = k != scale;
    if (rescaled) {
        scale = k;
        const float f = std::min(1.5f, std::pow(k * size, 0.33333334f));
        darkness_factor = f * darkness_percent / 100.0f;
        set_alpha(alpha_input);
    }
    if (rescaled || moved) {
        D3DXMATRIX s, t;
        D3DXMatrixScaling(&s, k * size, 0.0f, k * size);
        D3DXMatrixTranslation(&t, last_position.x, 0.2f, last_position.z);
        matrix = s * t;
        for (size_t i = 0; i < 4; ++i) {
            const D3DXVECTOR3 corner(kQuad[i][0], kQuad[i][1], kQuad[i][2]);
            D3DXVECTOR3 out;
            D3DXVec3TransformCoord(&out, &corner, &matrix);
            vertices[i].x = out.x;
            vertices[i].y = out.y + (has_offset ? offset.y : 0.0f);
            vertices[i].z = out.z;
        }
    }
    if ((colour >> 24) > 8 && round && round->draw_count != revision_seen) {
        revision_seen = round->draw_count;
        const uint16_t base = uint16_t(round->vertices.size());
        for (int32_t pass = 0; pass < passes; ++pass)
            for (uint16_t index : kQuadIndices)
                round->indices.push_back(uint16_t(base + index));
        round->vertices.insert(round->vertices.end(), vertices.begin(), vertices.end());
    }
}

void implement_t::set_shadow(const D3DXVECTOR3& offset, float size, float darkness_percent) {
    if (!(size > 0.0f) || !core) {
        shadow.reset();
        return;
    }
    std::vector<std::unique_ptr<locater_t>> anchors;
    for (int32_t index : record->shadow_anchors)
        if (index >= 0 && size_t(index) < record->locater_names.size())
            if (std::unique_ptr<locater_t> found = find_locater(record->locater_names[size_t(index)]))
                anchors.push_back(std::move(found));
    shadow = std::make_unique<shadow_t>(core, offset, std::move(anchors), darkness_percent, size);
}

// ---- accessories ----

void implement_t::place_accessories(bool visibility) {
    if (!accessories)
        return;
    for (const std::shared_ptr<accessory_t>& a : *accessories) {
        if (!a)
            continue;
        if (a->shown && a->model && a->locater) {
            D3DXMATRIX world = *a->locater->matrix();
            if (a->transform)
                world = a->transform[2] * a->transform[1] * a->transform[0] * world;
            a->model->SetMatrix(world);
            a->model->Update(0.0, nullptr);
            a->placed = true;
        }
        if (!visibility || !a->model)
            continue;
        bool shown = false;
        if (alpha >= 1) {
            while (!a->show_tokens.empty() && a->show_tokens.back().expired())
                a->show_tokens.pop_back();
            shown = !a->show_tokens.empty();
        }
        if (!shown)
            a->placed = false;
        a->shown = shown;
        if (a->model->object) {
            int32_t value = shown ? alpha : 0;
            D3DObject::ForEachMeshContainer(a->model->object, a->model->object->root,
                                            &attachments_set_container_alpha, &value);
        }
        uint8_t flags = uint8_t(a->model->flags & ~(CModel::kDrawn | CModel::kUpdated));
        if (a->shown)
            flags |= CModel::kUpdated;
        if (a->shown && a->placed)
            flags |= CModel::kDrawn;
        a->model->flags = flags;
    }
}

void implement_t::collect_accessory_models(std::vector<std::shared_ptr<const void>>& keep) {
    if (!accessories)
        return;
    for (const std::shared_ptr<accessory_t>& a : *accessories)
        if (a && a->model) {
            a->model->AddRef();
            keep.push_back(std::shared_ptr<const void>(a->model, [](CModel* m) { m->Release(); }));
        }
}

// ---- trails ----

std::shared_ptr<graphic::texture_t> trail_texture(const wide_t& name) {
    if (name.empty())
        return nullptr;
    static std::map<std::u16string, std::weak_ptr<graphic::file_texture_t>> cache;
    std::weak_ptr<graphic::file_texture_t>& slot = cache[name.c_str()];
    std::shared_ptr<graphic::file_texture_t> texture = slot.lock();
    if (!texture) {
        texture = graphic::make_file_texture(name.c_str());
        texture->mip_levels = g_settings.mipMap ? 3 : 1;
        slot = texture;
    }
    return texture;
}

bool implement_t::begin_locus(uint32_t slot, const std::shared_ptr<const locus_param_t>& param) {
    motion_scope_t* scope = core && param && record->locus_edge ? motion_scope() : nullptr;
    if (!scope)
        return false;
    const locus_edge_t& edge = *record->locus_edge;
    std::unique_ptr<locater_t> ends[2];
    const int32_t indexes[2] = {edge.first, edge.second};
    for (int i = 0; i < 2; ++i) {
        if (indexes[i] < 0 || size_t(indexes[i]) >= record->locater_names.size())
            continue;
        const narrow_t& name = record->locater_names[size_t(indexes[i])];
        if (slot == 0xFFFFFFFFu) {
            ends[i] = find_locater(name);
        } else if (accessories && slot < accessories->size() && (*accessories)[slot] &&
                   (*accessories)[slot]->model) {
            const std::shared_ptr<accessory_t>& a = (*accessories)[slot];
            if (D3DFrame* frame = find_model_frame(a->model, name.c_str()))
                ends[i] = std::make_unique<accessory_locater_t>(a, frame);
        }
    }
    if (!locus)
        locus = std::make_unique<locus_set_t>();
    std::shared_ptr<graphic::texture_t> texture;
    int32_t uv_mode = 0;
    float uv_scale = 1.0f;
    if (!param->texture.empty()) {
        texture = trail_texture(param->texture);
    } else {
        if (!locus->default_loaded) {
            locus->default_loaded = true;
            locus->default_texture = trail_texture(edge.texture);
            locus->default_uv_mode = locus->default_texture ? edge.uv_mode : 0;
            locus->default_uv_scale = 1.0f;
        }
        texture = locus->default_texture;
        uv_mode = locus->default_uv_mode;
        uv_scale = locus->default_uv_scale;
    }
    if (param->has_uv_mode)
        uv_mode = param->uv_mode;
    if (param->has_uv_scale)
        uv_scale = param->uv_scale;
    std::shared_ptr<locus_t> trail = pre_shared::make_pre_shared<locus_t>(
        core, std::move(ends[0]), std::move(ends[1]), param, std::move(texture), uv_mode & 3, uv_scale);
    scope->locus = trail;
    locus->trails.push_back(std::move(trail));
    return true;
}

void implement_t::step_trails(double t) {
    if (!locus)
        return;
    std::shared_ptr<void> active_token = player && player->scope ? player->scope->locus.lock() : nullptr;
    locus_t* active = static_cast<locus_t*>(active_token.get());
    if (active)
        active->sample(t);
    auto& trails = locus->trails;
    for (auto it = trails.begin(); it != trails.end();) {
        locus_t& trail = **it;
        const bool alive = trail.advance(t);
        // A trail no motion samples any more leaves once its samples have faded, whatever its duration.
        if (!alive || (&trail != active && trail.faded()))
            it = trails.erase(it);
        else
            ++it;
    }
}

} // namespace quillon::puppet
