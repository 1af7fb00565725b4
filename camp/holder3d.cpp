#include "camp/holder3d.h"

#include "camp/facilities.h"
#include "camp/system_t.h"
#include "qlib/btConfig.h"
#include "scene/graphic_records.h"
#include "scene/render_state_guards.h"
#include "scene/screen_geometry.h"

namespace quillon::camp {

holder3d_view_t::holder3d_view_t(const std::shared_ptr<holder3d_view_t>& self, system_t& owner)
    : draw::node_t(draw::priority_id(int32_t(0x80000001))), system(&owner) {
    attach(owner);
    const SIZE screen = screen_geometry::screen_size();
    if (auto* named = dynamic_cast<has_bg_name_t*>(owner.facility_ptr)) {
        const std::u16string name = named->bg_name();
        if (!name.empty()) {
            std::shared_ptr<graphic::file_texture_t> file = graphic::make_file_texture(name.c_str());
            if (file && file->prepare() == 1)
                background = file->texture;
        }
    }
    if (background) {
        const float w = float(screen.cx), h = float(screen.cy);
        const float u =
            background->width() ? float(background->pictureWidth()) / float(background->width()) : 1.0f;
        const float v =
            background->height() ? float(background->pictureHeight()) / float(background->height()) : 1.0f;
        const float corners[4][4] = {{-0.5f, -0.5f, 0, 0},
                                     {w - 0.5f, -0.5f, u, 0},
                                     {w - 0.5f, h - 0.5f, u, v},
                                     {-0.5f, h - 0.5f, 0, v}};
        for (int i = 0; i < 4; ++i)
            vertices[i] = D3DTexture::ScreenVertex{corners[i][0], corners[i][1], 0.0f,         1.0f,
                                                   0xffffffff,    corners[i][2], corners[i][3]};
    }
    const float aspect = screen.cy ? float(screen.cx) / float(screen.cy) : 16.0f / 9.0f;
    auto perspective = std::make_shared<graphic::_FLDPERS>(
        graphic::_FLDPERS{btConfig::get_float_or(78, 0.4363323f), aspect, 1.0f, 2000.0f});
    impl->set_perspective(perspective, 0, 0, 0, 0);
    impl->set_camera(graphic::make_camera(0.0f, btConfig::get_float_or(79, 0.6981317f),
                                          btConfig::get_float_or(80, 70.0f), 0, 0, 0),
                     0, 0, 0, 0, 0);
    owner.drawers->weak_list_push_pruned(std::shared_ptr<draw::node_t>(self));
}

holder3d_view_t::~holder3d_view_t() = default;

void holder3d_view_t::draw_background() {
    IDirect3DDevice9Ex* d = graphic::device();
    if (!background || !d || !background->texture())
        return;
    graphic::texture_stage_scope_t texture;
    graphic::stream_source_saver_t stream;
    graphic::fvf_saver_t fvf(D3DTexture::SCREEN_VERTEX_FVF);
    graphic::render_state_saver_t z(D3DRS_ZENABLE, FALSE);
    graphic::render_state_saver_t zwrite(D3DRS_ZWRITEENABLE, FALSE);
    graphic::render_state_saver_t lighting(D3DRS_LIGHTING, FALSE);
    graphic::render_state_saver_t blend(D3DRS_ALPHABLENDENABLE, FALSE);
    graphic::render_state_saver_t cull(D3DRS_CULLMODE, D3DCULL_NONE);
    graphic::render_state_saver_t fog(D3DRS_FOGENABLE, FALSE);
    d->SetTexture(0, background->texture());
    d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, sizeof(D3DTexture::ScreenVertex));
}

void holder3d_view_t::draw(const graphic::draw_context_t&) {
    has_3d_t::draw([] {},
                   [this](LAYER layer) {
                       if (layer == LAYER_OPAQUE)
                           draw_background();
                   });
    graphic::set_world_transform(graphic::identity_matrix());
}

std::shared_ptr<camp_io_t::holder3d_t> make_holder3d(void* scene) {
    auto* system = static_cast<system_t*>(scene);
    if (!system)
        return nullptr;
    return pre_shared::make_pre_shared<holder3d_view_t>(*system);
}

} // namespace quillon::camp
