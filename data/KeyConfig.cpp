#include "data/KeyConfig.h"

#include "app/DIApplication.h"
#include "platform/icu/icubreak.h"
#include "platform/windows.h"
#include "qlib/File.h"
#include "qlib/FileName.h"
#include "qlib/LocalizeInfo.h"
#include "qlib/SaveFile.h"
#include "data/SectionPrimitives.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace quillon::data {

namespace {

constexpr int key_file_number = 910;

// Left-hand twins of the right-hand modifier keys.
uint8_t left_twin(uint8_t key) {
    switch (key) {
    case VK_RWIN:
        return VK_LWIN;
    case VK_RSHIFT:
        return VK_LSHIFT;
    case VK_RCONTROL:
        return VK_LCONTROL;
    case VK_RMENU:
        return VK_LMENU;
    default:
        return key;
    }
}

std::u16string pad_button_name(int button) {
    if (const DIApplication* input = DIApplication::Get())
        return input->GetPadButtonName(button, 0);
    // Without the input layer: the number the layer shows when it has no text for the button.
    if (button == -1)
        return u"";
    std::string digits = std::to_string(button);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

KEYCFG::overlapable_t KEYCFG::overlapable_t::of(uint8_t key, int pad_button) {
    overlapable_t b;
    b.binding = uint32_t(left_twin(key)) | (uint32_t(uint8_t(pad_button + 1)) << 8);
    return b;
}

KEYCFG& KEYCFG::instance() {
    static KEYCFG configuration = [] {
        KEYCFG c = blank();
        c.load();
        return c;
    }();
    return configuration;
}

KEYCFG KEYCFG::blank() {
    return KEYCFG();
}

KEYCFG KEYCFG::defaults() {
    KEYCFG c;
    c.action_1 = overlapable_t::of(VK_LCONTROL, 1);
    c.action_2 = overlapable_t::of(VK_RETURN, 0);
    c.direction_keys =
        uint32_t(VK_LEFT) | uint32_t(VK_UP) << 8 | uint32_t(VK_RIGHT) << 16 | uint32_t(VK_DOWN) << 24;
    c.spare_keys = 0;
    c.action_3 = overlapable_t::of(VK_SPACE, 2);
    c.action_4 = overlapable_t::of(0, -1);
    c.action_5 = overlapable_t::of(VK_LSHIFT, 4);
    c.action_6 = overlapable_t::of(VK_TAB, 3);
    c.action_6_alt = overlapable_t::of(VK_TAB, 3);
    c.action_7 = overlapable_t::of(VK_SPACE, 2);
    c.actions_8_9.first = overlapable_t::of(VK_HOME, -1);
    c.actions_8_9.second = overlapable_t::of(VK_END, 5);
    c.actions_10_11.first = overlapable_t::of(VK_PRIOR, 6);
    c.actions_10_11.second = overlapable_t::of(VK_NEXT, -1);
    c.action_12 = overlapable_t::of(VK_INSERT, -1);
    c.action_13 = overlapable_t::of(VK_DELETE, -1);
    c.action_14 = overlapable_t::of(0, -1);
    for (int k = 0; k < 10; ++k)
        c.number_keys[k] = overlapable_t::of(uint8_t(k < 9 ? 0x31 + k : 0x30), -1);
    c.rebuild_overlaps();
    return c;
}

void KEYCFG::assign(const KEYCFG& source) {
    *this = source;
}

std::vector<KEYCFG::binding_ref_t> KEYCFG::bindings() {
    std::vector<binding_ref_t> out = {
        {1, 1, &action_1},
        {2, 1, &action_2},
        {3, 1, &action_3},
        {4, 1, &action_4},
        {5, 1, &action_5},
        {6, 1, &action_6},
        {6, 2, &action_6_alt},
        {7, 2, &action_7},
        {8, 2, &actions_8_9.first},
        {9, 2, &actions_8_9.second},
        {10, 2, &actions_10_11.first},
        {11, 2, &actions_10_11.second},
        {12, 2, &action_12},
        {13, 2, &action_13},
        {14, 2, &action_14},
    };
    for (int k = 0; k < 10; ++k)
        out.push_back({100 + k, 2, &number_keys[k]});
    return out;
}

std::vector<KEYCFG::row_t> KEYCFG::rows() {
    std::vector<row_t> out = {{-1, &direction_keys}, {-2, &spare_keys}};
    for (const binding_ref_t& b : bindings())
        out.push_back({b.id, &b.binding->binding});
    return out;
}

void KEYCFG::rebuild_overlaps() {
    std::vector<binding_ref_t> all = bindings();
    for (binding_ref_t& b : all) {
        b.binding->keyboard_overlaps.clear();
        b.binding->pad_overlaps.clear();
    }
    for (const binding_ref_t& r : all) {
        if (r.group != 1)
            continue;
        for (int device = 0; device < 2; ++device) {
            uint8_t code = device == 0 ? r.binding->key() : r.binding->pad();
            if (code == 0)
                continue;
            for (const binding_ref_t& s : all) {
                if (s.group != 2 || s.id == r.id)
                    continue;
                if ((device == 0 ? s.binding->key() : s.binding->pad()) != code)
                    continue;
                auto overlap = std::make_shared<overlapable_t::overlap_t>();
                overlap->code = code;
                (device == 0 ? r.binding->keyboard_overlaps : r.binding->pad_overlaps).push_back(overlap);
                (device == 0 ? s.binding->keyboard_overlaps : s.binding->pad_overlaps).push_back(overlap);
            }
        }
    }
}

// ---- the key screen's check ----

namespace {

// Keys the player can never assign: system and lock keys, Alt and Windows keys, the input-method keys, the
// function keys, sleep, the browser, volume and media keys, and the mouse buttons.
bool is_reserved_key(uint32_t key) {
    switch (key) {
    case VK_LBUTTON:
    case VK_RBUTTON:
    case VK_MBUTTON:
    case VK_XBUTTON1:
    case VK_XBUTTON2:
    case VK_PAUSE:
    case VK_CAPITAL:
    case 0x1E:
    case 0x1F:
    case VK_ESCAPE:
    case VK_SNAPSHOT:
    case VK_LWIN:
    case VK_RWIN:
    case VK_APPS:
    case VK_SLEEP:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_MENU:
    case VK_LMENU:
    case VK_RMENU:
        return true;
    default:
        return (key >= 0x15 && key <= 0x1A) || (key >= VK_F1 && key <= VK_F15) ||
               (key >= 0xA6 && key <= 0xB7);
    }
}

bool is_shortcut_id(int32_t id) {
    return id >= 100 && id <= 109;
}

// The binding's key (device 1) or pad button (device 2) is `code`; "none" (0) conflicts with nothing.
bool uses(const KEYCFG::overlapable_t& b, int device, uint32_t code) {
    if (code == 0)
        return false;
    if (device == 1)
        return b.key() == code;
    if (device == 2)
        return b.pad() == code;
    return false;
}

} // namespace

KEYCFG::assignment_t KEYCFG::check_key_assignment(int32_t id, uint32_t key) const {
    if (key == 0)
        return {-1, {}};
    if (is_reserved_key(key))
        return {0, {}};
    std::vector<int32_t> conflicts;
    for (int i = 0; i < 4; ++i) {
        if (((direction_keys >> (8 * i)) & 0xFF) == key)
            conflicts.push_back(50 + i);
        if (((spare_keys >> (8 * i)) & 0xFF) == key)
            conflicts.push_back(54 + i);
    }
    // Shortcuts never take the keys that close or step back through the screens.
    if (is_shortcut_id(id) && (key == VK_BACK || key == VK_ESCAPE || key == VK_SPACE))
        return {0, {}};
    conflicts_of(conflicts, 1, id, key);
    return {1, std::move(conflicts)};
}

bool KEYCFG::conflicts_of(std::vector<int32_t>& out, int device, int32_t id, uint32_t code) const {
    const bool first_only = id >= 1 && id <= 5;
    const bool second_only = (id >= 6 && id <= 14) || is_shortcut_id(id);
    if (!second_only)
        for (const binding_ref_t& b : bindings())
            if (b.group == 1 && uses(*b.binding, device, code))
                out.push_back(b.id);
    if (!first_only)
        entries_using(device, code, out);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    std::erase(out, id);
    return out.empty();
}

void KEYCFG::entries_using(int device, uint32_t code, std::vector<int32_t>& out) const {
    for (const binding_ref_t& b : bindings())
        if (b.group == 2 && uses(*b.binding, device, code))
            out.push_back(b.id);
}

std::u16string KEYCFG::file_path() {
    LPCWSTR path = CreateUserFileName(1, key_file_number);
    return path ? std::u16string(path) : std::u16string();
}

bool KEYCFG::apply(const uint8_t* data, size_t size) {
    parsed_document_t document(data, size);
    element_cursor_t columns(document.root());
    if (columns.remaining() < 3)
        return false;
    element_cursor_t ids(columns.next()), subkeys(columns.next()), values(columns.next());
    if (!ids.valid() || !subkeys.valid() || !values.valid() || ids.remaining() > subkeys.remaining() ||
        ids.remaining() > values.remaining())
        return false;
    std::map<std::pair<int32_t, uint32_t>, int32_t> stored;
    while (!ids.at_end()) {
        int32_t id = ids.next().as_int_or(0);
        uint32_t subkey = subkeys.next().as_uint_or(0);
        int32_t value = values.next().as_int_or(0);
        if (id != 0)
            stored.emplace(std::make_pair(id, subkey), value);
    }
    assign(blank());
    for (const row_t& row : rows()) {
        auto it = stored.find({row.id, 0u});
        if (it != stored.end())
            *row.word = uint32_t(it->second);
    }
    return true;
}

bool KEYCFG::load() {
    bool applied = false;
    try {
        std::u16string path = file_path();
        if (!path.empty() && FileExists(path.c_str())) {
            auto [block, size] = read_resource_file(path.c_str());
            if (block) {
                struct free_t {
                    BYTE* block;
                    ~free_t() { LocalFree(block); }
                } guard{block};
                applied = apply(block, size);
            }
        }
    } catch (const std::exception&) {
        applied = false;
    }
    if (!applied)
        assign(defaults());
    rebuild_overlaps();
    return applied;
}

tagged_bytes_t KEYCFG::encode() const {
    std::vector<row_t> all = const_cast<KEYCFG*>(this)->rows();
    auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
    {
        auto ids = root.begin_child(tagged_writer_t::array);
        for (const row_t& r : all)
            ids.write_int(r.id);
        ids.end();
    }
    {
        auto subkeys = root.begin_child(tagged_writer_t::array);
        for (size_t i = 0; i < all.size(); ++i)
            subkeys.write_uint(0u);
        subkeys.end();
    }
    {
        auto values = root.begin_child(tagged_writer_t::array);
        for (const row_t& r : all)
            values.write_int(int32_t(*r.word));
        values.end();
    }
    return root.finish();
}

bool KEYCFG::save() const {
    std::u16string path = file_path();
    if (path.empty())
        return false;
    tagged_bytes_t bytes = encode();
    return SaveFile(path.c_str(), bytes.data(), DWORD(bytes.size()), 1) != 0;
}

std::u16string KEYCFG::binding_name(uint32_t vk) {
    std::u16string name = vk == 0 ? std::u16string() : DIApplication::GetVirtualKeyName(vk);
    if (INTERNATIONAL::LocalizeInfoEx::instance().worddivider)
        return name;
    std::u16string out;
    for (char16_t c : name)
        if (!platform::icu::is_white_space(c))
            out += c;
    return out;
}

std::u16string& KEYCFG::binding_text(std::u16string& out, int kind, int32_t id,
                                     const accept_t& accept) const {
    out.clear();
    if (id == 0)
        return out;
    if (kind == 1 && id >= 50 && id <= 57) {
        uint32_t word = id < 54 ? direction_keys : spare_keys;
        out = binding_name((word >> (8 * ((id - 50) % 4))) & 0xFF);
        return out;
    }
    std::vector<std::u16string> added;
    for (const binding_ref_t& b : bindings()) {
        if (b.id != id || !accept(nullptr))
            continue;
        std::u16string name;
        if (kind == 1)
            name = binding_name(b.binding->key());
        else if (kind == 2)
            name = pad_button_name(int(b.binding->pad()) - 1);
        if (name.empty() || std::find(added.begin(), added.end(), name) != added.end())
            continue;
        added.push_back(name);
        out = out.empty() ? name : out + u" / " + name;
    }
    return out;
}

} // namespace quillon::data
