#include "scene/devoverlay.h"

#include "app/D3DFont.h"
#include "app/DIApplication.h"
#include "app/WndProc.h"
#include "qlib/FontDesc.h"
#include "scene/render_state_guards.h"
#include "scene/screen_geometry.h"
#include "scene/system_hooks.h"

#include <algorithm>
#include <stdexcept>

namespace quillon::devoverlay {

namespace {

constexpr UINT kAppsKey = 0x5D;
constexpr int kLineHeight = 14;

bool apps_key_down() {
    const DIApplication* in = DIApplication::Get();
    return in && (in->keys_[kAppsKey] & 0x80) != 0;
}

// The device font of the panel.
class d3d_font_t : public font_t {
  public:
    explicit d3d_font_t(D3DFont* font) : font_(font) {}
    ~d3d_font_t() override { font_->Release(); }
    void draw(int x, int y, const WCHAR* text) override {
        const WCHAR* end = text;
        while (*end)
            ++end;
        font_->Draw(x, y, text, end);
    }

  private:
    D3DFont* font_;
};

std::unique_ptr<font_t> make_device_font() {
    INTERNATIONAL::font_description desc = INTERNATIONAL::message_font().records[0];
    desc.logfont.lfHeight = 13;
    D3DFont* font = nullptr;
    if (FAILED(D3DFont::CreateInstance(desc, 0, &font)) || !font) {
        if (font)
            font->Release();
        return nullptr;
    }
    font->defaultColour = font->currentColour = 0xFF00FF00;
    return std::make_unique<d3d_font_t>(font);
}

font_maker_t g_font_maker = make_device_font;

// The supplier raw_push makes: one line from a function.
class function_supplier_t : public supplier_t {
  public:
    explicit function_supplier_t(std::function<void(basic_string_t<WCHAR>&)> fill) : fill_(std::move(fill)) {}
    const WCHAR* text(int index) override {
        if (index != 0)
            return nullptr;
        if (!fill_)
            throw std::bad_function_call();
        fill_(line_);
        return line_.c_str();
    }

  private:
    std::function<void(basic_string_t<WCHAR>&)> fill_;
    basic_string_t<WCHAR> line_;
};

} // namespace

void set_font_maker(font_maker_t maker) {
    g_font_maker = maker ? maker : make_device_font;
}

void node_t::apply(bool overlay_on) {
    const bool want = overlay_on && visible;
    if (want == shown)
        return;
    shown = want;
    if (want)
        show();
    else
        hide();
}

// ---- text_draw_t ----

text_draw_t::text_draw_t(draw::container_t* drawers)
    : draw::node_t(draw::priority_id(0), 0.0f), drawers(drawers) {
    const RECT r = screen_geometry::layout_rect();
    const float l = r.left - 0.5f, t = r.top - 0.5f, rr = r.right - 0.5f, b = r.bottom - 0.5f;
    quad[0] = {l, t, 0.0f, 1.0f, 0x80000000};
    quad[1] = {rr, t, 0.0f, 1.0f, 0x80000000};
    quad[2] = {rr, b, 0.0f, 1.0f, 0x80000000};
    quad[3] = {l, b, 0.0f, 1.0f, 0x80000000};
}

void text_draw_t::show() {
    drawers->weak_list_push_pruned(shared_from_this());
}

void text_draw_t::hide() {
    drawers->remove(this);
    height = 0;
    lines.clear();
    font.reset();
}

void text_draw_t::add_supplier(const std::shared_ptr<supplier_t>& supplier) {
    if (!supplier)
        return;
    std::erase_if(suppliers, [](const std::weak_ptr<supplier_t>& s) { return s.expired(); });
    suppliers.push_back(supplier);
}

void text_draw_t::draw(const graphic::draw_context_t&) {
    if (suppliers.empty()) {
        height = 0;
        return;
    }
    lines.clear();
    std::vector<std::shared_ptr<supplier_t>> held; // keeps the lines' owners alive while they are drawn
    for (const auto& weak : suppliers) {
        std::shared_ptr<supplier_t> s = weak.lock();
        if (!s)
            continue;
        for (int i = 0;; ++i) {
            const WCHAR* line = s->text(i);
            if (!line)
                break;
            if (*line)
                lines.push_back(line);
        }
        held.push_back(std::move(s));
    }
    if (lines.empty())
        return;

    const RECT layout = screen_geometry::layout_rect();
    const int n = (int)lines.size();
    const float top = std::max((float)(layout.bottom - kLineHeight * n) - 1.5f, layout.top - 0.5f);
    quad[0].y = quad[1].y = top;
    if (IDirect3DDevice9* d = graphic::device()) {
        graphic::fvf_saver_t fvf(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        graphic::texture_stage_scope_t texture;
        d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, quad, sizeof(vertex_t));
    }

    if (!font)
        font = g_font_maker();
    int last_y = layout.bottom;
    if (font) {
        for (int i = 0; i < n; ++i) {
            last_y = layout.bottom - kLineHeight * (i + 1);
            font->draw(layout.left + 1, last_y, lines[i]);
        }
    }
    height = std::max(0, (int)layout.bottom - last_y);
}

// ---- implement_t ----

implement_t::implement_t(draw::container_t* drawers)
    : inputter::node_t((int32_t)0x80000001), text(std::make_shared<text_draw_t>(drawers)),
      code_word(ReadTypedAccessWord(u"DebugOverlayWord", "pinvoleth")) {
    std::erase_if(elements, [](const auto& e) { return e.second.expired(); });
    elements['t'] = text;
    text->apply(on);
}

void implement_t::input(const inputter::state_t& state) {
    if (!state.window_active || !apps_key_down())
        return;
    auto play = [](const WCHAR* name) { scene_system::hooks().play_sound(name); };
    if (!code_word.empty() && IsTypedWord(code_word.c_str())) {
        on = !on;
        for (auto& [key, weak] : elements)
            if (auto element = weak.lock())
                element->apply(on);
        play(on ? u"se001" : u"se002");
    }
    if (!on)
        return;
    for (auto& [key, weak] : elements) {
        std::shared_ptr<devoverlay::node_t> element = weak.lock();
        if (!element)
            continue;
        const std::string word = std::string(1, key) + "visible";
        if (IsTypedWord(word.c_str())) {
            const bool was_visible = element->visible;
            element->visible = !element->visible;
            play(was_visible ? u"se002" : u"se001");
            element->apply(on);
            return;
        }
    }
    IsTypedWord("visible"); // a word for no element empties the buffer
}

// ---- debug_t ----

std::shared_ptr<void> debug_t::raw_push(std::function<void(basic_string_t<WCHAR>&)> fill) {
    if (!fill)
        return std::make_shared<int32_t>(0);
    auto supplier = std::make_shared<function_supplier_t>(std::move(fill));
    implement->text->add_supplier(supplier);
    return supplier;
}

bool debug_t::is_active() const {
    if (!apps_key_down() || !implement)
        return false;
    auto it = implement->elements.find('t');
    if (it == implement->elements.end())
        return false;
    std::shared_ptr<devoverlay::node_t> element = it->second.lock();
    return element && element->shown;
}

} // namespace quillon::devoverlay
