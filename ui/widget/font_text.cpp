#include "ui/widget/font_text.h"

#include "app/D3DTexture.h"
#include "platform/win32/printf.h"
#include "qlib/FileName.h"
#include "qlib/TextEncoding.h"
#include "qlib/log.h"
#include "scene/screen_geometry.h"
#include "ui/menu2/MenuLock.h"
#include "ui/widget/image_box.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <numbers>

namespace quillon::widget {

// ---- user icons ----

std::shared_ptr<D3DFont_UserIcon> make_user_icon(int32_t image_id) {
    std::optional<imageinf_t> row = find_image(image_id);
    if (!row)
        return {};
    const float width = row->source_right() - row->source_left();
    if (!std::isfinite(width) || width < 1.0f || width >= 257.0f) {
        log_print("make_user_icon: image %d has no usable cell count (%g)", image_id, double(width));
        return {};
    }
    const int cells = int(width);
    WCHAR wide[514];
    const std::string name = row->picture_name();
    TRANS_CODE::ansi_to_wide_path(name.c_str(), wide);
    WCHAR path[MAX_PATH * 2];
    if (FAILED(CreateFileName(path, std::size(path), 17, wide)))
        return {};
    D3DTexture* texture = nullptr;
    D3DFont_UserIconLayout layout{cells, cells, 1};
    if (SUCCEEDED(D3DFont_AcquireIconPicture(path, &texture)) && texture) {
        layout.size = std::max(1, int(texture->pictureWidth()) / cells);
    }
    return std::make_shared<D3DFont_UserIcon>(texture, layout);
}

// ---- outline kernels ----

namespace {

using offsets_t = std::vector<std::array<float, 2>>;

offsets_t ring_offsets() {
    offsets_t out;
    const double two_pi = 2.0 * std::numbers::pi;
    double r = 5.0 / 3.0, s = 1.3089970;
    while (r <= 4.0) {
        const int n = int(std::nearbyint(r * two_pi / s));
        const double delta = two_pi / n;
        for (int i = 0; i < n; ++i) {
            const double a = -delta / 2 + i * delta;
            out.push_back({float(r * std::cos(a)), float(r * std::sin(a))});
        }
        r += 2.0 / 3.0;
        s *= 1.1;
    }
    return out;
}

const offsets_t kSmall8 = {{0, -1},          {0, 1},          {-1, 0},         {1, 0},
                           {-0.71f, -0.71f}, {0.71f, -0.71f}, {-0.71f, 0.71f}, {0.71f, 0.71f}};

const outline_kernel_t& kernel_at(int index) {
    static const outline_kernel_t kernels[5] = {
        {{{-0.75f, -0.75f}, {0.9f, 0.45f}, {0.45f, 0.9f}, {0.9f, 0.9f}, {1.5f, 1.5f}},
         1.0 / std::sqrt(5.0),
         std::pow(5.0, 0.25)},
        {kSmall8, 1.5 / std::sqrt(8.0), std::pow(8.0, 0.25)},
        {{{-0.92f, -0.38f},
          {0.92f, -0.38f},
          {-0.92f, 0.38f},
          {0.92f, 0.38f},
          {-0.38f, -0.92f},
          {0.38f, -0.92f},
          {-0.38f, 0.92f},
          {0.38f, 0.92f}},
         1.0 / std::sqrt(8.0),
         std::pow(8.0, 0.25)},
        {[] {
             offsets_t o = kSmall8;
             const offsets_t more = {{-1.61f, -0.665f}, {1.61f, -0.665f}, {-1.61f, 0.665f}, {1.61f, 0.665f},
                                     {-0.665f, -1.61f}, {0.665f, -1.61f}, {-0.665f, 1.61f}, {0.665f, 1.61f}};
             o.insert(o.end(), more.begin(), more.end());
             return o;
         }(),
         1.5 / 4.0, 2.0},
        {ring_offsets(), 1.0 / std::sqrt(43.0), std::pow(43.0, 0.25)},
    };
    return kernels[index];
}

int kernel_index(int mode, int pixel_height) {
    const bool large = pixel_height >= 25;
    switch (mode) {
    case 1:
        return 0;
    case 2:
        return large ? 2 : 1;
    default:
        return large ? 4 : 3;
    }
}

int outline_key(int pixel_height) {
    const int S = std::max(1, pixel_height);
    return int(std::nearbyint(S / 24.0 * 20.0));
}

} // namespace

const outline_kernel_t& outline_kernel(int mode, int pixel_height) {
    return kernel_at(kernel_index(mode, pixel_height));
}

double outline_factor(int pixel_height) {
    const int S = std::max(1, pixel_height);
    const double shrink = std::min(2.0, std::max(1.0, 2.0 - (S - 20) * 0.25));
    return std::max(shrink, outline_key(pixel_height) / 20.0);
}

const std::vector<std::array<float, 2>>& scaled_outline(int mode, int pixel_height) {
    // Each kernel keeps its scaled lists by key; the two most recent are checked first.
    struct cache_t {
        std::map<int, offsets_t> lists;
        const offsets_t* recent[2] = {nullptr, nullptr};
        int recent_key[2] = {-1, -1};
    };
    static cache_t caches[5];
    const int index = kernel_index(mode, pixel_height);
    cache_t& c = caches[index];
    const int key = outline_key(pixel_height);
    for (int i = 0; i < 2; ++i)
        if (c.recent[i] && c.recent_key[i] == key)
            return *c.recent[i];
    auto it = c.lists.find(key);
    if (it == c.lists.end()) {
        const double factor = outline_factor(pixel_height);
        offsets_t scaled = kernel_at(index).offsets;
        for (auto& o : scaled) {
            o[0] = float(o[0] * factor);
            o[1] = float(o[1] * factor);
        }
        it = c.lists.emplace(key, std::move(scaled)).first;
    }
    c.recent[1] = c.recent[0];
    c.recent_key[1] = c.recent_key[0];
    c.recent[0] = &it->second;
    c.recent_key[0] = key;
    return it->second;
}

uint32_t outline_alpha(uint32_t text_alpha, int mode, int pixel_height) {
    const outline_kernel_t& k = outline_kernel(mode, pixel_height);
    const double A = double(text_alpha);
    const double f = text_alpha < 255 ? std::pow(A / 255.0, k.exponent) : 1.0;
    const double a = std::trunc(A * f * k.weight);
    return a <= 0 ? 0u : a >= 255 ? 255u : uint32_t(a);
}

// ---- font text ----

int32_t font_set_of_style(int32_t style) {
    switch (style) {
    case 1:
        return 1;
    case 2:
        return 3;
    case 3:
        return 5;
    case 4:
        return 6;
    case 5:
        return 7;
    case 6:
        return 8;
    default:
        return 2;
    }
}

std::shared_ptr<font_text_t::data_t> font_text_t::shared_data() {
    static std::weak_ptr<data_t>* global = new std::weak_ptr<data_t>;
    std::shared_ptr<data_t> data = global->lock();
    if (!data) {
        data = std::make_shared<data_t>();
        data->transform = graphic::identity_matrix();
        *global = data;
    }
    return data;
}

font_text_t::font_text_t(int32_t nominal_size, const D3DXVECTOR2& position, D3DCOLOR color, double alpha)
    : writable_position_t<font_text_t, D3DXVECTOR2>(position), writable_color_t<font_text_t>(color, alpha),
      data_(shared_data()), built_geometry_(unbuilt(geometry)), built_content_(unbuilt(content)),
      size_(nominal_size) {}

font_text_t& font_text_t::set_text(const basic_string_t<WCHAR>& text) {
    if (!(text == text_)) {
        text_ = text;
        touch(content);
    }
    return *this;
}

font_text_t& font_text_t::set_text(basic_string_t<WCHAR>&& text) {
    if (!(text == text_)) {
        text_ = std::move(text);
        touch(content);
    }
    return *this;
}

font_text_t& font_text_t::set_textf(const WCHAR* format, ...) {
    WCHAR buffer[4096];
    va_list args;
    va_start(args, format);
    const int n = _vsnwprintf(buffer, std::size(buffer) - 1, format, args);
    va_end(args);
    if (n < 0 && buffer[0] != 0)
        buffer[std::size(buffer) - 1] = 0;
    else if (n < 0)
        buffer[0] = 0;
    else
        buffer[std::min<size_t>(size_t(n), std::size(buffer) - 1)] = 0;
    return set_text(basic_string_t<WCHAR>(buffer));
}

font_text_t& font_text_t::set_user_icon(const std::shared_ptr<D3DFont_UserIcon>& icon) {
    if (icon != icon_) {
        icon_ = icon;
        touch(geometry);
    }
    return *this;
}

void font_text_t::update_transform(const graphic::draw_context_t& context) {
    data_t& d = *data_;
    const graphic::matrix_ptr& m = context.matrix;
    bool changed = refresh_;
    if (!changed && m.get() != d.transform.get()) {
        if (!m || !d.transform)
            changed = true;
        else
            changed = std::memcmp(&m->_11, &d.transform->_11, 16 * sizeof(float)) != 0;
    }
    if (!changed)
        return;
    d.transform = m ? m : graphic::identity_matrix();
    d.vertical_scale = 1.0f;
    refresh_ = false;
    if (!graphic::decompose(d.transform, &d.scale, &d.rotation, &d.translation))
        return;
    D3DXQuaternionNormalize(&d.rotation, &d.rotation);
    if (d.rotation.x == 0 && d.rotation.y == 0 && d.rotation.z == 0 && d.rotation.w == 1) {
        d.vertical_scale = d.scale.y;
        return;
    }
    D3DXQUATERNION inverse;
    D3DXQuaternionInverse(&inverse, &d.rotation);
    D3DXQuaternionNormalize(&inverse, &inverse);
    D3DXMATRIX rotation;
    D3DXMatrixRotationQuaternion(&rotation, &inverse);
    D3DXVECTOR3 unrotated;
    D3DXVec3TransformCoord(&unrotated, &d.scale, &rotation);
    d.vertical_scale = unrotated.y;
}

void font_text_t::choose_font() {
    const int32_t h = std::max(1, int32_t(std::nearbyint(std::fabs(double(size_) * data_->vertical_scale))));
    if (font_ && menu2::TextEngine().PixelHeight(*font_) == h)
        return;
    font_.reset();
    std::weak_ptr<D3DFont>& slot = data_->fonts[h][style][variant ? 1 : 0];
    font_ = slot.lock();
    if (!font_) {
        menu2::SFontStyle s;
        s.size = h;
        s.fontSet = font_set_of_style(style);
        s.variant1 = variant;
        s.variant2 = true;
        s.textureSize = screen_geometry::interface_scale() >= 1.35 ? 0x400 : 0x200;
        s.extraFlags = 0;
        font_ = menu2::GetFont(s);
        slot = font_;
    }
    built_geometry_ = unbuilt(geometry);
}

void font_text_t::lay_out() {
    x_offset_ = y_offset_ = width_ = 0;
    if (!font_)
        return;
    D3DFont& f = *font_;
    f.drawFlags = uint32_t(draw_flags) & ~7u;
    std::shared_ptr<D3DFont_UserIcon> previous = f.icons;
    f.icons = icon_;
    const WCHAR* b = text_.c_str();
    const SIZE size = menu2::TextEngine().Measure(f, b, b + text_.length(), nullptr);
    f.icons = previous;
    const float w = float(size.cx), h = float(size.cy);
    const float scale = std::fabs(data_->vertical_scale);
    width_ = scale > 0 ? w / scale : w;
    if (align_x() == 0)
        x_offset_ = -w / 2;
    else if (align_x() != -1)
        x_offset_ = -w;
    if (align_y() == 0)
        y_offset_ = -0.45f * h;
    else if (align_y() == 1)
        y_offset_ = -0.8f * h;
    else if (align_y() != -1)
        y_offset_ = -h;
    x_offset_ = round_half_even(x_offset_);
    y_offset_ = round_half_even(y_offset_);
}

void font_text_t::prepare(const graphic::draw_context_t& context) {
    update_transform(context);
    choose_font();
    if (built_geometry_ != counter(geometry) || built_content_ != counter(content)) {
        built_geometry_ = counter(geometry);
        built_content_ = counter(content);
        lay_out();
    }
}

void font_text_t::draw(const graphic::draw_context_t& context) {
    if (refresh_ || built_geometry_ != counter(geometry) || built_content_ != counter(content))
        prepare(context);
    const D3DCOLOR color = apply_opacity(this->color(), alpha() * context.alpha);
    if (!visible(color) || !font_)
        return;
    IDirect3DDevice9* d = graphic::device();
    graphic::fvf_saver_t fvf;
    IDirect3DBaseTexture9* bound = nullptr;
    bool texture_read = d && SUCCEEDED(d->GetTexture(0, &bound));
    D3DFont& f = *font_;
    std::shared_ptr<D3DFont_UserIcon> previous = f.icons;
    f.icons = icon_;
    D3DXVECTOR2 p = position();
    if (!is_identity(context))
        D3DXVec2TransformCoord(&p, &p, context.matrix.get());
    const int x = int(round_half_even(p.x + x_offset_));
    const int y = int(round_half_even(p.y + y_offset_));
    draw_text(x, y, color);
    f.icons = previous;
    if (texture_read) {
        d->SetTexture(0, bound);
        if (bound)
            bound->Release();
    }
}

void font_text_t::draw_text(int x, int y, D3DCOLOR color) {
    if (text_.empty() || !visible(color))
        return;
    D3DFont& f = *font_;
    const uint32_t saved_flags = f.drawFlags;
    const D3DCOLOR saved_color = f.defaultColour;
    const D3DCOLOR saved_pending = f.pendingColour;
    const WCHAR* b = text_.c_str();
    const WCHAR* e = b + text_.length();
    menu2::ITextEngine& engine = menu2::TextEngine();
    if (outline_mode >= 1 && outline_mode <= 3 && visible(outline_color)) {
        const int height = engine.PixelHeight(f);
        const uint32_t a = outline_alpha(color >> 24, outline_mode, height);
        if (a != 0) {
            const auto& offsets = scaled_outline(outline_mode, height);
            f.drawFlags = (uint32_t(draw_flags) & ~7u) | 0x300u;
            f.defaultColour = (outline_color & 0xFFFFFF) | (a << 24);
            f.pendingColour = 0;
            engine.Draw(f, x, y, b, e, reinterpret_cast<const float(*)[2]>(offsets.data()),
                        int(offsets.size()));
        }
    }
    f.drawFlags = uint32_t(draw_flags) & ~7u;
    f.defaultColour = color;
    f.pendingColour = 0;
    engine.Draw(f, x, y, b, e, nullptr, 0);
    f.drawFlags = saved_flags;
    f.defaultColour = saved_color;
    f.pendingColour = saved_pending;
}

} // namespace quillon::widget
