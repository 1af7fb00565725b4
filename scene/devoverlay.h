// The developer overlay of a scene core: a hidden text panel at the bottom of the layout area showing lines
// from registered suppliers, switched by holding the Applications key and typing a code word (and element
// words such as "tvisible").
#pragma once

#include "platform/d3d9/d3d9types.h"
#include "platform/windows.h"
#include "qlib/basic_string.h"
#include "qlib/noncopyable.h"
#include "scene/nodes.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillon::devoverlay {

// A switchable element: on exactly when the overlay is on and its own switch is set.
class node_t : noncopyable {
  public:
    virtual ~node_t() = default;
    virtual void show() {}
    virtual void hide() {}
    // Applies the switching rule for the overlay's state.
    void apply(bool overlay_on);

    bool shown = false;
    bool visible = true;
};

// A source of overlay lines.
class supplier_t : noncopyable {
  public:
    virtual ~supplier_t() = default;
    // Line `index` (0, 1, 2, ...) as a zero-terminated text, or null when there is no such line.
    virtual const WCHAR* text(int index) = 0;
};

// The panel's text output; the device font by default.
class font_t {
  public:
    virtual ~font_t() = default;
    virtual void draw(int x, int y, const WCHAR* text) = 0;
};
// Makes the panel's font (the message font at height 13, opaque green); null when that fails. Tests put in
// their own maker; null restores the device font.
using font_maker_t = std::unique_ptr<font_t> (*)();
void set_font_maker(font_maker_t maker);

class text_draw_t : public node_t, public draw::node_t, public std::enable_shared_from_this<text_draw_t> {
  public:
    struct vertex_t {
        float x, y, z, rhw;
        D3DCOLOR colour;
    };

    explicit text_draw_t(draw::container_t* drawers);
    void show() override;
    void hide() override;
    void draw(const graphic::draw_context_t& context) override;
    // Registers a supplier (expired ones are forgotten first).
    void add_supplier(const std::shared_ptr<supplier_t>& supplier);

    draw::container_t* drawers;
    int32_t height = 0;
    std::vector<std::weak_ptr<supplier_t>> suppliers;
    std::vector<const WCHAR*> lines;
    std::unique_ptr<font_t> font;
    vertex_t quad[4];
};

class implement_t : noncopyable, public inputter::node_t {
  public:
    explicit implement_t(draw::container_t* drawers);
    void input(const inputter::state_t& state) override;

    std::shared_ptr<text_draw_t> text;
    std::map<char, std::weak_ptr<devoverlay::node_t>> elements;
    bool on = false;
    std::string code_word;
};

// The handle a core keeps.
class debug_t {
  public:
    explicit debug_t(std::shared_ptr<implement_t> implement) : implement(std::move(implement)) {}
    // Registers a line supplier around the function; the lines show while the caller keeps the token.
    std::shared_ptr<void> raw_push(std::function<void(basic_string_t<WCHAR>&)> fill);
    // The Applications key is down and the text panel is on.
    bool is_active() const;

    std::shared_ptr<implement_t> implement;
};

} // namespace quillon::devoverlay
