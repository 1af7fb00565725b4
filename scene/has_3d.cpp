#include "scene/has_3d.h"

#include "app/D3DApplication.h"
#include "app/Process.h"
#include "app/Settings.h"
#include "qlib/HResult.h"
#include "qlib/Random.h"
#include "qlib/Xorshift.h"
#include "qlib/log.h"
#include "scene/core.h"
#include "scene/screen_geometry.h"
#include "scene/shadow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace quillon::render {
int32_t container_t::push_counter = 0;
}

namespace quillon::core {

view_snapshot_t view_snapshot;

namespace {

constexpr double kUnit = 1.0 / 60.0;

const inputter::state_t& zero_state() {
    static const inputter::state_t state{};
    return state;
}

// The layer family's private random state, seeded once from a fresh random id.
Xorshift::global_state_t& private_random() {
    static Xorshift::global_state_t state = [] {
        Xorshift::global_state_t s;
        s.seed_random();
        return s;
    }();
    return state;
}

// The render-target size, taken once from the back buffer (the configured size without a device).
SIZE render_target_size() {
    static const SIZE size = screen_geometry::screen_size();
    return size;
}

int32_t next_revision(int32_t r) {
    r = (int32_t)((uint32_t)r + 1);
    return r == 0 ? 1 : r;
}

std::u16string widen(const char* text) {
    std::u16string out;
    for (const char* p = text; *p; ++p)
        out.push_back((char16_t)(unsigned char)*p);
    return out;
}

// The in-3D flag of the effect framework, set for a scope.
class in_3d_scope {
  public:
    in_3d_scope() : saved_(EffectServices().In3D()) { EffectServices().SetIn3D(1); }
    ~in_3d_scope() { EffectServices().SetIn3D(saved_); }
    in_3d_scope(const in_3d_scope&) = delete;
    in_3d_scope& operator=(const in_3d_scope&) = delete;

  private:
    uint8_t saved_;
};

} // namespace

// ---- view ----

view_t::view_t()
    : loaded(FieldServices().MakeFieldView()), working(FieldServices().MakeFieldView()),
      camera_ones(std::make_shared<graphic::raw_camera_t>(graphic::raw_camera_t{1, 1, 1, 1, 1, 1})),
      perspective_factors(std::make_shared<graphic::_FLDPERS>(graphic::_FLDPERS{1, 1, 1, 1})) {
    static graphic::raw_camera_t zero_camera{};
    static graphic::_FLDPERS zero_perspective{};
    camera = std::shared_ptr<graphic::raw_camera_t>(&zero_camera, smart_ptr::no_deleter_t());
    perspective = std::shared_ptr<graphic::_FLDPERS>(&zero_perspective, smart_ptr::no_deleter_t());
}

void update_view_snapshot() {
    IDirect3DDevice9* d = graphic::device();
    D3DApplication* app = D3DApplication::Get();
    if (!d || !app)
        return;
    view_snapshot_t& s = view_snapshot;
    d->GetViewport(&s.viewport);
    d->GetTransform(D3DTS_VIEW, &s.view);
    d->GetTransform(D3DTS_PROJECTION, &s.projection);
    D3DXMATRIX vp;
    D3DXMatrixMultiply(&vp, (const D3DXMATRIX*)&s.view, (const D3DXMATRIX*)&s.projection);
    const D3DVIEWPORT9& a = s.viewport;
    const D3DVIEWPORT9& b = s.stored_viewport;
    const bool same_viewport = a.X == b.X && a.Y == b.Y && a.Width == b.Width && a.Height == b.Height &&
                               a.MinZ == b.MinZ && a.MaxZ == b.MaxZ;
    if (std::memcmp(&vp, &s.stored_view_projection, sizeof vp) != 0 || !same_viewport) {
        s.stored_view_projection = vp;
        s.stored_viewport = a;
        s.revision = next_revision(s.revision);
    }
    s.fov = app->fov;
    s.aspect = app->aspect;
    s.zn = app->zNear;
    s.zf = app->zFar;
    s.eye = app->eye;
    s.look_at = app->lookAt;
    const D3DXVECTOR3 delta = s.look_at - s.eye;
    s.distance = D3DXVec3Length(&delta);
    s.pitch = s.distance == 0.0f ? 1.5707964f : std::asin(-delta.y / s.distance);
    s.yaw = std::atan2(delta.x, delta.z);
    s.direction = D3DXVECTOR3(0, 0, 0);
    if (s.distance > 0.0f)
        D3DXVec3Normalize(&s.direction, &delta);
    D3DXVECTOR3 flat(delta.x, 0.0f, delta.z);
    s.horizontal_direction = D3DXVECTOR3(0, 0, 0);
    if (D3DXVec3LengthSq(&flat) > 0.0f)
        D3DXVec3Normalize(&s.horizontal_direction, &flat);
}

// ---- has_3d_t ----

has_3d_t::has_3d_t() : implement(std::make_shared<implement_t>()), impl(implement.get()) {}

has_3d_t::~has_3d_t() = default;

void has_3d_t::attach(core_t& core) {
    impl->core = &core;
    core.advancers->weak_list_push_pruned(implement);
    core.inputters->weak_list_push_pruned(implement);
    if (core.overlay && core.overlay->implement)
        core.overlay->implement->text->add_supplier(implement);
}

void has_3d_t::draw(const std::function<void()>& before, const std::function<void(LAYER)>& layer) {
    impl->draw(before, layer);
    rendered.reset();
}

// ---- implement_t ----

has_3d_t::implement_t::implement_t()
    : advancer::node_t(0x7FFFFFFE), inputter::node_t((int32_t)0x80000001), view(std::make_unique<view_t>()) {}

has_3d_t::implement_t::~implement_t() {
    release_models();
    view.reset();
    if (field)
        FieldServices().ReleaseFieldMap(field);
}

void has_3d_t::implement_t::release_models() {
    IFieldServices& fields = FieldServices();
    const bool outermost = fields.BeginModelBatch();
    std::vector<CModel*> taken = std::move(models);
    models.clear();
    for (CModel* m : taken) {
        if (!m)
            continue;
        fields.ClearModelLinks(m);
        fields.ReleaseModel(m);
    }
    fields.EndModelBatch(outermost);
}

void has_3d_t::implement_t::advance(const inputter::state_t& state) {
    advance_camera(state.hold ? state.dt : state.running_dt);
    IEffectServices& effects = EffectServices();
    int32_t selector;
    if (!effect_owner.expired()) {
        effects.UpdateEffectView();
        effects.ApplyEffectLights();
        selector = 2;
    } else {
        if (field)
            FieldServices().UpdateAllModels(field, state.running_dt);
        CProcess* top = GetTopProcess();
        const bool script_above =
            top && (!core || top != core->process) && process_name_compare(top, "Script");
        selector = script_above ? 0x7FFFFFFF : -1;
        effects.UpdateEffectView();
        effects.ApplyEffectLights();
    }
    if (selector == -1) {
        effects.AdvanceEffects(state.running_dt);
    } else {
        in_3d_scope in3d;
        const int32_t saved = effects.UpdateSelector();
        effects.SetUpdateSelector(selector);
        effects.AdvanceEffects(state.running_dt);
        effects.SetUpdateSelector(saved);
    }
    if (field_request_flags[0])
        field_request_flags[0] = field_request_flags[1] = 0;
}

void has_3d_t::implement_t::advance_camera(double dt) {
    view_t& v = *view;
    field_view_t& w = *v.working;
    if (!v.goal) {
        w.StepCamera(*v.camera, dt, kUnit);
    } else {
        D3DXVECTOR3 eye = w.GetEyePosition(w.camera());
        w.StepCamera(*v.camera, dt, kUnit);
        const camera_goal_t& g = *v.goal;
        float* e = &eye.x;
        const float goal_eye[3] = {g.eye_x, g.eye_y, g.eye_z};
        const float lags[3] = {g.lag_x, g.lag_y, g.lag_z};
        bool moving = false;
        for (int i = 0; i < 3; ++i) {
            if (lags[i] <= 1.0f) {
                e[i] = goal_eye[i];
                continue;
            }
            if (dt > 0.0)
                e[i] = e[i] + (goal_eye[i] - e[i]) / (float)(1.0 + lags[i] / (dt * 60.0));
            if (std::fabs(e[i] - goal_eye[i]) > 0.01f)
                moving = true;
        }
        if (!moving) {
            eye = D3DXVECTOR3(g.eye_x, g.eye_y, g.eye_z);
            finish_camera_move();
        }
        graphic::raw_camera_t& c = w.camera();
        const D3DXVECTOR3 a(c.x, c.y, c.z);
        const D3DXVECTOR3 delta = a - eye;
        const float d = D3DXVec3Length(&delta);
        c.distance = d;
        c.yaw = std::atan2(delta.x, delta.z);
        if (d > 0.0f)
            c.pitch = std::asin(-delta.y / d);
    }
    w.StepPerspective(*v.perspective, dt, kUnit);

    const bool had_shakes = !v.shakes.empty();
    float amplitude = 0.0f;
    for (size_t i = 0; i < v.shakes.size();) {
        fade_t& f = v.shakes[i];
        f.elapsed += dt;
        if (f.elapsed >= f.duration) {
            v.shakes.erase(v.shakes.begin() + (ptrdiff_t)i);
            continue;
        }
        f.value = (float)(f.start * (1.0 - f.elapsed / f.duration));
        amplitude = std::max(amplitude, f.value);
        ++i;
    }
    if (had_shakes)
        w.shake() = amplitude;
    apply_view();
}

void has_3d_t::implement_t::apply_view() {
    field_view_t& w = *view->working;
    if (w.shake() == 0.0f) {
        w.SetupView();
    } else {
        // Shaking draws from a private state so that the program-wide random sequence is not consumed.
        std::swap(Xorshift::global_state, private_random());
        w.SetupView();
        std::swap(Xorshift::global_state, private_random());
    }
    D3DApplication* app = D3DApplication::Get();
    if (!app)
        return;
    const graphic::_FLDPERS& p = w.perspective();
    app->SetPerspective(p.fov, p.aspect, p.zn, p.zf);
    graphic::set_world_transform(graphic::identity_matrix());
    app->SetViewport(graphic::cached_screen_viewport().get());
    app->UpdateViewValues();
}

bool has_3d_t::implement_t::load_field(const loader_t& loader) {
    IFieldServices& fields = FieldServices();
    const bool outermost = fields.BeginModelBatch();
    for (CModel* m : models) {
        if (!m)
            continue;
        fields.ClearModelLinks(m);
        fields.ReleaseModel(m);
    }
    models.clear();
    CFieldMap* fresh = fields.MakeFieldMap();
    if (field)
        fields.ReleaseFieldMap(field);
    field = fresh;

    const bool result = loader ? loader(*view, field, models) : false;

    const double aspect = screen_geometry::aspect_ratio();
    if (aspect < 1.7777777777777777)
        view->loaded->perspective().fov = (float)(view->loaded->perspective().fov * (16.0 / 9.0) / aspect);
    view->working->assign(*view->loaded);
    const graphic::raw_camera_t& c = view->working->camera();
    view->camera = graphic::make_camera(c.yaw, c.pitch, c.distance, c.x, c.y, c.z);
    view->perspective = std::make_shared<graphic::_FLDPERS>(view->working->perspective());

    std::erase(models, nullptr);
    for (CModel* m : models) {
        D3DObject* mesh = fields.ModelMesh(m);
        if (!mesh || !fields.MeshHasAnimation(mesh))
            continue;
        const HRESULT hr = fields.SetAnimation(mesh, 0);
        if (FAILED(hr)) {
            const WCHAR* name = fields.MeshName(mesh);
            const std::u16string code = widen(HResultName(hr));
            log_print_w(u"%s: %s \"%s:%s\"", u"D3DObject::SetAnimation", code.c_str(),
                        name ? name : u"(no name)", u"(NULL)");
        }
    }
    fields.SetStageHook(stage_hook, this);
    fields.EndModelBatch(outermost);
    return result;
}

// ---- camera, perspective and lights ----

void has_3d_t::implement_t::set_camera_target(float x, float y, float z, const D3DXVECTOR3& lags) {
    target_lags = lags;
    set_camera_target(x, y, z);
}

void has_3d_t::implement_t::set_camera_target(float x, float y, float z, float lag) {
    set_camera_target(x, y, z, D3DXVECTOR3(lag, lag, lag));
}

void has_3d_t::implement_t::set_camera_target(float x, float y, float z) {
    graphic::raw_camera_t* c = graphic::unique_camera(view->camera);
    c->x = x;
    c->y = y;
    c->z = z;
    float* lags = view->working->camera_lags();
    lags[0] = target_lags.x;
    lags[1] = target_lags.y;
    lags[2] = target_lags.z;
}

void has_3d_t::implement_t::set_camera_angles(float yaw, float pitch, float distance, float lag_x,
                                              float lag_y, float lag_z) {
    graphic::raw_camera_t* c = graphic::unique_camera(view->camera);
    c->yaw = yaw;
    c->pitch = pitch;
    c->distance = distance;
    const D3DXVECTOR3 eye = D3DXVECTOR3(c->x, c->y, c->z) + graphic::transform_origin(yaw, pitch, -distance);
    if (!view->goal)
        view->goal = std::make_unique<camera_goal_t>();
    *view->goal = camera_goal_t{yaw, pitch, distance, eye.x, eye.y, eye.z, lag_x, lag_y, lag_z};
}

void has_3d_t::implement_t::finish_camera_move() {
    if (!view->goal)
        return;
    graphic::raw_camera_t* c = graphic::unique_camera(view->camera);
    c->yaw = view->goal->yaw;
    c->pitch = view->goal->pitch;
    c->distance = view->goal->distance;
    view->goal.reset();
}

void has_3d_t::implement_t::set_camera(const std::shared_ptr<graphic::raw_camera_t>& camera, float lag_x,
                                       float lag_y, float lag_z, float lag_angles, float lag_distance) {
    view->goal.reset();
    view->camera = camera;
    float* lags = view->working->camera_lags();
    lags[0] = lag_x;
    lags[1] = lag_y;
    lags[2] = lag_z;
    lags[3] = lag_angles;
    lags[4] = lag_angles;
    lags[5] = lag_distance;
}

void has_3d_t::implement_t::set_perspective(const std::shared_ptr<graphic::_FLDPERS>& perspective,
                                            float lag_fov, float lag_aspect, float lag_near, float lag_far) {
    view->perspective = perspective;
    float* lags = view->working->perspective_lags();
    lags[0] = lag_fov;
    lags[1] = lag_aspect;
    lags[2] = lag_near;
    lags[3] = lag_far;
}

int32_t has_3d_t::implement_t::find_free_light() {
    const int32_t* used = view->working->light_used();
    for (int32_t i = 0; i < 8; ++i)
        if (used[i] == 0)
            return i;
    return -1;
}

bool has_3d_t::implement_t::set_light(int32_t slot, const D3DLIGHT9& light) {
    if (slot < 0 || slot > 7)
        return false;
    view->working->lights()[slot] = light;
    return true;
}

void has_3d_t::implement_t::collect_meshes(std::vector<std::shared_ptr<void>>& holders) {
    IFieldServices& fields = FieldServices();
    auto meshes = std::make_shared<std::map<std::u16string, std::shared_ptr<D3DObject>>>();
    for (CModel* m : models) {
        D3DObject* mesh = m ? fields.ModelMesh(m) : nullptr;
        if (!mesh)
            continue;
        const WCHAR* name = fields.MeshName(mesh);
        std::u16string key = name ? name : u"";
        if (meshes->count(key))
            continue;
        fields.AddMeshRef(mesh);
        meshes->emplace(std::move(key), std::shared_ptr<D3DObject>(
                                            mesh, [](D3DObject* o) { FieldServices().ReleaseMesh(o); }));
    }
    holders.push_back(meshes);
}

const WCHAR* has_3d_t::implement_t::debug_text(int index) {
    if (index < 0 || index > 1)
        return nullptr;
    field_view_t& w = *view->working;
    char buffer[512];
    if (index == 0) {
        const graphic::raw_camera_t& c = w.camera();
        const D3DXVECTOR3 e =
            D3DXVECTOR3(c.x, c.y, c.z) + graphic::transform_origin(c.yaw, c.pitch, -c.distance);
        std::snprintf(buffer, sizeof buffer, "At(%f,%f,%f)  Axis:%f Angle:%f Dis:%f  Orth(%f,%f,%f)", c.x,
                      c.y, c.z, c.yaw, c.pitch, c.distance, e.x, e.y, e.z);
    } else {
        const graphic::_FLDPERS& p = w.perspective();
        std::snprintf(buffer, sizeof buffer, "Fov:%f Aspect:%f Near:%f Far:%f", p.fov, p.aspect, p.zn, p.zf);
    }
    debug_lines[index] = widen(buffer);
    return debug_lines[index].c_str();
}

int32_t has_3d_t::implement_t::invert_stage_hook(const std::weak_ptr<invert_holder_t>& holder, bool active,
                                                 int32_t stage) {
    std::shared_ptr<invert_holder_t> h = holder.lock();
    if (!h)
        return 0;
    static const int32_t kStages[] = {1, 2, 3, 8, 9, 10, 11};
    const bool inverting =
        active && std::find(std::begin(kStages), std::end(kStages), stage) != std::end(kStages);
    if (h->running) {
        h->scope.reset();
        h->running = false;
    }
    if (inverting) {
        h->scope.emplace();
        h->running = true;
    }
    return 0;
}

void has_3d_t::implement_t::hook_models_to_inversion() {
    IFieldServices& fields = FieldServices();
    for (CModel* m : models)
        if (m)
            fields.SetModelStageHook(m, &model_invert_hook, this);
}

int has_3d_t::implement_t::model_invert_hook(CModel*, int phase, int stage, int, uint32_t, void*,
                                             void* user) {
    const auto* self = static_cast<const implement_t*>(user);
    return self ? invert_stage_hook(self->invert_holder, phase != 0, stage) : 0;
}

// ---- drawing ----

void has_3d_t::implement_t::render_pass(int32_t pass) {
    renders.render_pass(render::param_t{&zero_state(), pass, frame, fog, 0});
}

void has_3d_t::implement_t::draw_pass(int blend_ex_preset, int32_t pass, int32_t effect_layer) {
    graphic::blend_ex_presets().at(blend_ex_preset)->apply();
    graphic::set_world_transform(graphic::identity_matrix());
    render_pass(pass);
    EffectServices().DrawLayer(effect_layer, -1);
}

void has_3d_t::implement_t::draw_pass_saving(int blend_ex_preset, int32_t pass, int32_t effect_layer) {
    graphic::blend_ex_saver_t blend;
    draw_pass(blend_ex_preset, pass, effect_layer);
}

void has_3d_t::implement_t::draw(const std::function<void()>& before,
                                 const std::function<void(LAYER)>& layer) {
    if (!before || !layer)
        throw std::bad_function_call();
    IDirect3DDevice9* d = graphic::device();
    IEffectServices& effects = EffectServices();
    in_3d_scope in3d;
    graphic::scene_state_t scene;
    graphic::blend_ex_saver_t blend;

    apply_view();
    field_view_t& w = *view->working;
    w.ApplyLights();
    w.ApplyAmbient();
    w.ApplyFog();
    if (d)
        d->SetRenderState(D3DRS_SPECULARENABLE, w.specular() ? TRUE : FALSE);
    update_view_snapshot();
    ++frame;

    renders.prepare_all(zero_state());
    before();

    const DWORD mip = g_settings.mipMap ? D3DTEXF_LINEAR : D3DTEXF_NONE;
    graphic::sampler_state_saver_t mip0(0, D3DSAMP_MIPFILTER, mip);
    graphic::sampler_state_saver_t mip1(1, D3DSAMP_MIPFILTER, mip);
    graphic::render_state_saver_t fog_state(D3DRS_FOGENABLE);
    fog = fog_state.valid && fog_state.saved ? 1 : 0;

    effects.UpdateEffectView();
    effects.ApplyEffectLights();

    if (field) {
        layer_callback = layer;
        FieldServices().RenderFieldMap(field, w, render_target_size());
    } else {
        graphic::world_transform_saver_t world_outer;
        graphic::blend_ex_saver_t blend_outer;
        graphic::render_state_setter_t alpha_blend(D3DRS_ALPHABLENDENABLE);
        alpha_blend.set(TRUE);
        {
            graphic::render_state_saver_t zfunc(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
            graphic::render_state_saver_t zenable(D3DRS_ZENABLE, TRUE);
            graphic::render_state_saver_t zwrite(D3DRS_ZWRITEENABLE, FALSE);
            graphic::render_state_saver_t alpha_test(D3DRS_ALPHATESTENABLE, FALSE);
            graphic::render_state_saver_t fog_enable(D3DRS_FOGENABLE, fog);
            graphic::world_transform_saver_t world;
            render_pass(0);
        }
        alpha_blend.set(FALSE);
        draw_pass(1, 1, 0);
        alpha_blend.set(TRUE);
        layer(LAYER_OPAQUE);
        graphic::blend_ex_presets()[5]->apply();
        graphic::set_world_transform(graphic::identity_matrix());
        render_pass(2);
        draw_pass(3, 3, 6);
        draw_pass(1, 4, 2);
        draw_pass(2, 5, 5);
        graphic::blend_ex_presets()[1]->apply();
        graphic::set_world_transform(graphic::identity_matrix());
        render_pass(6);
        render_pass(7);
    }
    layer(LAYER_END);
    {
        graphic::render_state_saver_t a(D3DRS_ALPHATESTENABLE, FALSE);
        graphic::render_state_saver_t b(D3DRS_ALPHABLENDENABLE, TRUE);
        graphic::render_state_saver_t c(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        graphic::render_state_saver_t e(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        graphic::render_state_saver_t f(D3DRS_FOGENABLE, FALSE);
        graphic::render_state_saver_t g(D3DRS_LIGHTING, FALSE);
        graphic::render_state_saver_t h(D3DRS_SPECULARENABLE, FALSE);
        graphic::render_state_saver_t i(D3DRS_ZENABLE, FALSE);
        graphic::render_state_saver_t j(D3DRS_ZWRITEENABLE, FALSE);
        graphic::set_world_transform(graphic::identity_matrix());
        effects.DrawLayer(8, -1);
    }
    if (field_request_flags[0])
        field_request_flags[0] = field_request_flags[1] = 0;
}

bool has_3d_t::implement_t::stage_hook(int32_t stage, uint32_t pass_bits, void* context) {
    return static_cast<implement_t*>(context)->on_field_stage(stage, pass_bits);
}

bool has_3d_t::implement_t::on_field_stage(int32_t stage, uint32_t pass_bits) {
    if (pass_bits != 0)
        return true;
    in_3d_scope in3d;
    graphic::world_transform_saver_t world;
    if ((stage == 1 || stage == 5) && stage == opaque_stage) {
        graphic::render_state_saver_t alpha_blend(D3DRS_ALPHABLENDENABLE, TRUE);
        if (!shadows.empty())
            draw_shadows(render::param_t{&zero_state(), 0, frame, fog, 0});
        graphic::blend_ex_saver_t blend(1);
        graphic::render_state_setter_t setter(D3DRS_ALPHABLENDENABLE);
        setter.set(FALSE);
        graphic::set_world_transform(graphic::identity_matrix());
        render_pass(1);
        EffectServices().DrawLayer(0, -1);
        setter.set(TRUE);
        if (layer_callback)
            layer_callback(LAYER_OPAQUE);
    } else if (stage == 6) {
        graphic::blend_ex_saver_t blend(5);
        render_pass(2);
    } else if (stage == 9) {
        draw_pass_saving(1, 4, 2);
    } else if (stage == 13) {
        draw_pass_saving(2, 5, 5);
    } else if (stage == 14) {
        draw_pass_saving(3, 3, 6);
    } else if (stage == 15) {
        graphic::blend_ex_saver_t blend(1);
        render_pass(6);
        render_pass(7);
    }
    return true;
}

void has_3d_t::implement_t::draw_shadows(const render::param_t& param) {
    graphic::blend_ex_saver_t blend_ex(3);
    graphic::blend_saver_t blend;
    if (blend.valid)
        graphic::apply_blend_preset(6);
    graphic::world_transform_saver_t world;
    graphic::render_state_saver_t a(D3DRS_ALPHABLENDENABLE, TRUE);
    graphic::render_state_saver_t b(D3DRS_ALPHATESTENABLE, FALSE);
    graphic::render_state_saver_t c(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    graphic::render_state_saver_t e(D3DRS_ZENABLE, TRUE);
    graphic::render_state_saver_t f(D3DRS_ZWRITEENABLE, FALSE);
    graphic::render_state_saver_t g(D3DRS_LIGHTING, FALSE);
    graphic::sampler_state_saver_t mip(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    for (size_t i = 0; i < shadows.size();) {
        std::shared_ptr<SHADOW::shadow_t> shadow = shadows[i].lock();
        if (!shadow) {
            shadows.erase(shadows.begin() + (ptrdiff_t)i);
            continue;
        }
        shadow->draw(param);
        ++i;
    }
}

} // namespace quillon::core
