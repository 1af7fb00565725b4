#include "battle/interface/puppet/model_t.h"

#include "app/D3DTexture.h"
#include "app/Settings.h"
#include "battle/interface/puppet/implement_t.h"
#include "battle/interface/puppet/locater_t.h"
#include "battle/interface/puppet/puppet_loader.h"
#include "graphics/field/FieldMap.h"
#include "graphics/mesh/Model.h"
#include "graphics/text/XFileExtend.h"
#include "qlib/FileName.h"
#include "qlib/log.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace quillon::puppet {

namespace {

constexpr double kModelTSmallest = DBL_MIN; // the smallest positive normal double
constexpr float kModelTPi = 3.14159265358979f;
constexpr float kModelTTwoPi = 6.28318530717959f;
constexpr float kModelTSnap = 0.0017453292f; // 0.1 degree

// The mip-level count of textures loaded while it lives: 3 with "MipMap", else 1.
class mip_levels_scope_t {
  public:
    mip_levels_scope_t() { TextureMipLevels = g_settings.mipMap ? 3 : 1; }
    ~mip_levels_scope_t() { TextureMipLevels = saved_; }

  private:
    int32_t saved_ = TextureMipLevels;
};

// "mesh\<name>" canonicalised; the part below the mesh folder, or false when the name leaves it.
bool mesh_relative_name(const wide_t& name, std::u16string& out) {
    const std::u16string joined = std::u16string(u"mesh\\") + name.c_str();
    WCHAR canonical[MAX_PATH];
    if (!PathCanonicalizeW(canonical, joined.c_str()))
        return false;
    static constexpr char16_t prefix[] = u"mesh\\";
    for (size_t i = 0; i < 5; ++i) {
        char16_t c = canonical[i];
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c - u'A' + u'a');
        if (c != prefix[i])
            return false;
    }
    out = canonical + 5;
    return !out.empty();
}

// Hashes a mesh's whole pointer (FNV-1a over its bytes).
struct pointer_hash_t {
    size_t operator()(const D3DObject* p) const noexcept {
        const uintptr_t value = reinterpret_cast<uintptr_t>(p);
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < sizeof value; ++i) {
            h ^= uint32_t((value >> (8 * i)) & 0xFF);
            h *= 16777619u;
        }
        return h;
    }
};

// The alpha last applied to each mesh, shared by the holders that draw it.
std::unordered_map<const D3DObject*, std::weak_ptr<int32_t>, pointer_hash_t>& mesh_alpha_table() {
    static std::unordered_map<const D3DObject*, std::weak_ptr<int32_t>, pointer_hash_t> table;
    return table;
}

int apply_alpha(D3DObject*, D3DFrame*, D3DMesh* container, void* alpha) {
    D3DMesh::SetAlpha(container, *static_cast<const int32_t*>(alpha));
    return 1;
}

// The signed shortest angle from `from` to `to`, in [-pi, pi].
float shortest_angle(float from, float to) {
    auto wrap = [](float a) {
        a = std::fmod(a, kModelTTwoPi);
        return a < 0.0f ? a + kModelTTwoPi : a;
    };
    float d = wrap(to) - wrap(from);
    if (d > kModelTPi)
        d -= kModelTTwoPi;
    else if (d < -kModelTPi)
        d += kModelTTwoPi;
    return d;
}

void set_play_mode(D3DObject* object, uint32_t mode) {
    object->flags =
        (object->flags & ~(0xFu << D3DObject::kPlayModeShift)) | (mode << D3DObject::kPlayModeShift);
}

bool model_t_same(float a, float b) {
    return a == b; // NaN never equals
}

} // namespace

CModel* load_model(const wide_t& name, int32_t load_flag, uint32_t options) {
    mip_levels_scope_t mips;
    std::u16string relative;
    if (!mesh_relative_name(name, relative)) {
        log_print_w(u"error: puppet model \"%s\" is not inside the mesh folder", name.c_str());
        return nullptr;
    }
    const std::u16string path = CreateFileName(20, relative.c_str());
    if (path.empty())
        return nullptr;
    std::unique_ptr<CXFileExtend> extend = CreateXFileExtend(path.c_str());

    std::shared_ptr<load_accelerator_storage_t> storage = load_accelerator_storage_t::lock();
    if (storage && storage->in_use)
        storage.reset(); // a load inside a load goes through a loader of its own
    CFieldMap* map = nullptr;
    if (storage) {
        if (!storage->loader)
            storage->loader = new CFieldMap();
        storage->in_use = true;
        map = storage->loader;
    } else {
        map = new CFieldMap();
    }
    CModel* model = map->Load(path.c_str(), extend.get(), nullptr, 0, load_flag == 1 ? 1 : 0, options);
    if (model) {
        model->AddRef();
        model->flags &= uint8_t(~(CModel::kDrawn | CModel::kUpdated));
    }
    if (storage) {
        if (map->model)
            FieldModels().ReleaseModel(map->model);
        map->model = nullptr;
        map->name.clear();
        storage->in_use = false;
    } else {
        map->Release();
    }
    return model;
}

void wrap_loop_start(double& start, int32_t& count, double period) {
    if (period > 0.0 && std::isfinite(period)) {
        if (!(start < DBL_MAX)) {
            start = period;
            count = 0;
        } else {
            // A start many periods on skips all but the last few at once, so a count from the data ends in
            // bounded time; the last ones go one by one.
            const double whole = std::floor(start / period);
            if (count > 64 && whole > 64) {
                const double skipped = std::min(whole, double(count)) - 64;
                start -= skipped * period;
                count -= int32_t(skipped);
            }
            while (count > 0 && start >= period) {
                start -= period;
                --count;
            }
        }
    } else {
        start = 0.0;
    }
    if (count < 0)
        count = 0;
}

model_t::model_t(const wide_t& name, bool fast_turn, int32_t load_flag, implement_t* owner)
    : load_flag(load_flag), displayed_facing(std::numeric_limits<float>::quiet_NaN()),
      turn_rate(fast_turn ? 10.0f : 5.0f) {
    model = load_model(name, load_flag, 0x110);
    if (model && owner) {
        model->SetDrawCallback(&implement_t::model_render_hook, owner);
    }
}

model_t::~model_t() {
    if (mesh_alpha) {
        const D3DObject* key = model ? model->object : nullptr;
        mesh_alpha.reset();
        auto& table = mesh_alpha_table();
        auto it = table.find(key);
        if (it != table.end() && it->second.expired())
            table.erase(it);
    }
    history.clear();
    if (model) {
        if (model->object && model->object->eventUser == this) {
            model->object->eventCallback = nullptr;
            model->object->eventUser = nullptr;
        }
        model->SetDrawCallback(nullptr, nullptr);
        model->Release();
    }
}

void model_t::collect(std::vector<std::shared_ptr<const void>>& out) {
    if (!model)
        return;
    model->AddRef();
    out.push_back(std::shared_ptr<const void>(
        model, [](const void* p) { const_cast<CModel*>(static_cast<const CModel*>(p))->Release(); }));
}

void model_t::reset_facing() {
    displayed_facing = std::numeric_limits<float>::quiet_NaN();
}

namespace {

bool ascii(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

bool ends_with(const char* name, const char* suffix, size_t n) {
    const size_t length = std::strlen(name);
    if (n > length)
        return false;
    const char* tail = name + length - n;
    if (ascii(tail, n) && ascii(suffix, n)) {
        for (size_t i = 0; i < n; ++i) {
            char a = tail[i], b = suffix[i];
            if (a >= 'A' && a <= 'Z')
                a = char(a - 'A' + 'a');
            if (b >= 'A' && b <= 'Z')
                b = char(b - 'A' + 'a');
            if (a != b)
                return false;
        }
        return true;
    }
    return lstrcmpiA(tail, suffix) == 0;
}

// The first frame in pre-order (a frame before its children, children in order) whose name ends with the
// suffix.
D3DFrame* find_frame(D3DFrame* frame, const char* suffix, size_t n) {
    for (D3DFrame* f = frame; f; f = static_cast<D3DFrame*>(f->pFrameSibling)) {
        if (ends_with(f->Name ? f->Name : "", suffix, n))
            return f;
        if (D3DFrame* found = find_frame(static_cast<D3DFrame*>(f->pFrameFirstChild), suffix, n))
            return found;
    }
    return nullptr;
}

} // namespace

D3DFrame* find_model_frame(CModel* model, const char* name) {
    if (!model || !model->object || !name)
        return nullptr;
    return find_frame(model->object->root, name, std::strlen(name));
}

std::unique_ptr<locater_t> model_t::find_locater(const std::shared_ptr<implement_t>& owner,
                                                 const char* name) {
    if (!model || !model->object || !name)
        return nullptr;
    D3DFrame* frame = find_frame(model->object->root, name, std::strlen(name));
    if (!frame)
        return nullptr;
    return std::make_unique<model_locater_t>(owner, frame);
}

void model_t::on_model_draw(CModel* drawn) {
    if (!drawn || !drawn->object)
        return;
    if (!mesh_alpha) {
        auto& slot = mesh_alpha_table()[drawn->object];
        mesh_alpha = slot.lock();
        if (!mesh_alpha) {
            mesh_alpha = std::make_shared<int32_t>(-1);
            slot = mesh_alpha;
        }
    }
    if (*mesh_alpha != alpha) {
        *mesh_alpha = alpha;
        int32_t value = alpha;
        D3DObject::ForEachMeshContainer(drawn->object, drawn->object->root, &apply_alpha, &value);
        drawn->Update(0.0, nullptr);
    }
}

model_t::lookup_t model_t::lookup_motion(const narrow_t& name) {
    lookup_t found;
    if (!model || !model->object)
        return found;
    found.index = model->object->FindAnimation(name.c_str());
    if (found.index < 0)
        return {};
    const double period = model->object->GetAnimationPeriod(found.index);
    found.period = period > 0.0 ? period : 0.0;
    return found;
}

double model_t::motion_length(const narrow_t& name) {
    return lookup_motion(name).period;
}

double model_t::exact_motion_length(const narrow_t& name) {
    return lookup_motion(name).period;
}

void model_t::update_model(double dt) {
    model->flags |= CModel::kUpdated;
    model->Update(dt, nullptr);
    model->flags &= uint8_t(~CModel::kUpdated);
}

double model_t::transition_time(const lookup_t& next) {
    D3DObject* object = model->object;
    double position = object->elapsed;
    if (object->currentSet >= 0 && object->currentPeriod > 0.0)
        position = std::fmod(position, object->currentPeriod);
    if (!history.empty())
        history.front().reached = position;
    if (position < 0.1) {
        // The current motion has barely been shown: fade from the last pose that was on screen for a while.
        for (const motion_history_entry_t& entry : history) {
            if (!(entry.reached >= 0.25))
                continue;
            object->eventCallback = nullptr;
            object->eventUser = nullptr;
            end_callback_ = nullptr;
            set_play_mode(object, entry.mode);
            if (FAILED(object->SetAnimation(0.0, entry.index)))
                continue;
            update_model(entry.reached);
            const double t = std::min(next.period, entry.period - entry.reached) * 0.9;
            return std::clamp(t, 0.0, 0.25);
        }
    }
    return std::min(0.25, 0.9 * std::min(next.period, position));
}

double model_t::blend_time(const lookup_t& next, double requested) {
    const double computed = transition_time(next);
    return std::isnan(requested) ? computed : std::min(computed, requested);
}

void model_t::on_animation_end(D3DObject*, const char*, const D3DObjEventKeyData* key, void* user) {
    if (key)
        return; // a key event, not the end
    model_t* self = static_cast<model_t*>(user);
    if (self->end_callback_)
        self->end_callback_(self);
}

void model_t::count_down(model_t* self) {
    if (--self->loop_count <= 0)
        self->stop();
}

void model_t::stop_at_end(model_t* self) {
    self->stop();
}

bool model_t::begin_motion(const lookup_t& motion, uint32_t mode, void (*end)(model_t*), double blend,
                           double start) {
    D3DObject* object = model->object;
    playing = true;
    end_callback_ = end;
    object->eventCallback = end ? &model_t::on_animation_end : nullptr;
    object->eventUser = end ? this : nullptr;
    set_play_mode(object, mode);
    last_blend = blend;
    if (FAILED(object->SetAnimation(blend, motion.index))) {
        stop();
        return false;
    }
    if (history.size() >= history_size)
        history.pop_back();
    history.push_front({motion.index, motion.period, mode, 0.0});
    current_motion = motion.index;
    update_model(std::max(start, kModelTSmallest));
    return true;
}

bool model_t::play(const narrow_t& name, double blend, bool) {
    if (!model || !model->object)
        return false;
    const lookup_t motion = lookup_motion(name);
    if (motion.index < 0)
        return false;
    return begin_motion(motion, mode_loop, nullptr, blend_time(motion, blend), kModelTSmallest);
}

bool model_t::play_range(const narrow_t& name, double blend, double start) {
    if (!model || !model->object)
        return false;
    const lookup_t motion = lookup_motion(name);
    if (motion.index < 0) {
        stop();
        return false;
    }
    double at = 0.0;
    if (motion.period > 0.0 && std::isfinite(motion.period))
        at = start < DBL_MAX ? std::fmod(start, motion.period) : motion.period;
    if (std::isnan(at))
        at = 0.0;
    return begin_motion(motion, mode_loop, nullptr, blend_time(motion, blend), at);
}

bool model_t::play_loop(const narrow_t& name, double blend, double start, int32_t count) {
    if (!model || !model->object)
        return false;
    const lookup_t motion = lookup_motion(name);
    if (motion.index < 0)
        return false;
    if (std::isnan(start))
        start = 0.0;
    wrap_loop_start(start, count, motion.period);
    const double fade = blend_time(motion, blend);
    if (count > 0 && start < motion.period) {
        loop_count = count;
        return begin_motion(motion, mode_loop, &model_t::count_down, fade, start);
    }
    return begin_motion(motion, mode_hold, &model_t::stop_at_end, fade,
                        std::nextafter(motion.period, DBL_MAX));
}

void model_t::stop() {
    if (model && model->object) {
        model->object->eventCallback = nullptr;
        model->object->eventUser = nullptr;
        end_callback_ = nullptr;
        set_play_mode(model->object, mode_hold);
        model->flags &= uint8_t(~CModel::kUpdated);
    }
    playing = false;
}

void model_t::turn(double dt) {
    if (model)
        update_model(playing ? dt : 0.0);
    if (std::isnan(target_facing))
        return; // a facing that is not a number is not taken: the body keeps the one it shows
    if (std::isnan(displayed_facing)) {
        displayed_facing = reported_facing = target_facing;
        return;
    }
    if (displayed_facing == target_facing)
        return;
    const float d = shortest_angle(displayed_facing, target_facing);
    displayed_facing += float(dt) * d * turn_rate;
    if (std::fabs(shortest_angle(displayed_facing, target_facing)) < kModelTSnap)
        displayed_facing = reported_facing = target_facing;
    else
        reported_facing = displayed_facing;
}

void model_t::update_transform(const render::param_t*, const D3DXVECTOR3& position, const D3DXVECTOR2& scale,
                               float tilt, float pivot, float, D3DCOLOR colour) {
    alpha = int32_t(colour >> 24);
    if (!model)
        return;
    if (std::isnan(displayed_facing) && !std::isnan(target_facing))
        displayed_facing = reported_facing = target_facing;
    if (model_t_same(position.x, last_position.x) && model_t_same(position.y, last_position.y) &&
        model_t_same(position.z, last_position.z) && model_t_same(scale.x, last_scale.x) &&
        model_t_same(scale.y, last_scale.y) && model_t_same(displayed_facing, last_facing) &&
        model_t_same(tilt, last_tilt) && model_t_same(pivot, last_pivot))
        return;
    last_position = position;
    last_scale = scale;
    last_facing = displayed_facing;
    last_tilt = tilt;
    last_pivot = pivot;

    const float yaw = (std::isnan(displayed_facing) ? 0.0f : displayed_facing) + kModelTPi;
    D3DXMATRIX s, r, t3, m;
    D3DXMatrixScaling(&s, scale.x, scale.y, scale.x);
    D3DXMatrixTranslation(&t3, position.x, position.y, position.z);
    if (tilt != 0.0f) {
        const float h = std::isnan(pivot) ? 0.0f : pivot * scale.y;
        D3DXMATRIX t1, t2;
        D3DXMatrixTranslation(&t1, 0.0f, h, 0.0f);
        D3DXMatrixRotationYawPitchRoll(&r, yaw, tilt, 0.0f);
        D3DXMatrixTranslation(&t2, 0.0f, -h, 0.0f);
        m = s * t1 * r * t2 * t3;
    } else {
        D3DXMatrixRotationY(&r, yaw);
        m = s * r * t3;
    }
    model->SetMatrix(m);
    model->Update(0.0, nullptr);
}

void model_t::render(const render::param_t&, int32_t puppet_alpha, render_param_t*) {
    if (!model)
        return;
    if (puppet_alpha != 0)
        model->flags |= CModel::kDrawn;
    else
        model->flags &= uint8_t(~CModel::kDrawn);
}

} // namespace quillon::puppet
