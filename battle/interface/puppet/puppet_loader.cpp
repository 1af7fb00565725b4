#include "battle/interface/puppet/puppet_loader.h"

#include "battle/interface/puppet/TStringWriter.h"
#include "battle/interface/puppet/event_t.h"
#include "graphics/field/FieldMap.h"
#include "qlib/qdlDiagnostics.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

namespace quillon::puppet {

namespace {

using data::tagged_value_t;

constexpr const char* kPuppetLoaderSource = "battle/interface/puppet/puppet_loader.cpp";

// ---- scalar reads ----

bool puppet_loader_is_number(const tagged_value_t& v) {
    if (!v.is_scalar() || !v.tag() || !(v.tag() < v.limit()))
        return false;
    const unsigned code = data::tag_code(*v.tag());
    return code == data::tag_int || code == data::tag_uint || code == data::tag_real;
}

// The number a text spells (its leading part, as the C library reads it); not valid when nothing of it reads.
template <class T, class Parse> data::result_t<T> from_text(const tagged_value_t& v, Parse parse) {
    auto text = v.to_text();
    if (!text.valid)
        return {};
    const char* begin = reinterpret_cast<const char*>(text.value.c_str());
    char* end = nullptr;
    const auto value = parse(begin, &end);
    if (end == begin)
        return {};
    return {T(value), true};
}

long long clamp_long(long long v) {
    return std::clamp<long long>(v, INT32_MIN, INT32_MAX);
}

// Numbers convert as the document's getters convert them; texts are read as the numbers they spell.
data::result_t<double> read_double(const tagged_value_t& v) {
    if (!v.is_scalar())
        return {};
    if (v.is_text())
        return from_text<double>(v, [](const char* b, char** e) { return std::strtod(b, e); });
    return data::to_double(v.tag(), v.limit(), v.pool());
}

data::result_t<float> puppet_loader_read_float(const tagged_value_t& v) {
    if (!v.is_scalar())
        return {};
    if (v.is_text()) {
        auto r = read_double(v);
        if (std::isfinite(r.value) && std::fabs(r.value) > double(FLT_MAX))
            r.value = r.value > 0 ? HUGE_VAL : -HUGE_VAL;
        return {float(r.value), r.valid};
    }
    return data::to_float(v.tag(), v.limit(), v.pool());
}

data::result_t<int32_t> puppet_loader_read_int(const tagged_value_t& v) {
    if (!v.is_scalar())
        return {};
    if (v.is_text())
        return from_text<int32_t>(v,
                                  [](const char* b, char** e) { return clamp_long(std::strtoll(b, e, 10)); });
    return v.as_int();
}

data::result_t<uint32_t> puppet_loader_read_uint(const tagged_value_t& v) {
    if (!v.is_scalar())
        return {};
    if (v.is_text())
        return from_text<uint32_t>(
            v, [](const char* b, char** e) { return clamp_long(std::strtoll(b, e, 10)); });
    return v.as_uint();
}

data::result_t<narrow_t> read_narrow(const tagged_value_t& v) {
    auto r = v.as_string();
    return {r.value, r.valid};
}

// Narrow text of the ANSI code page as a wide string; empty when the conversion fails.
wide_t puppet_loader_widen(const char* text, int32_t length) {
    wide_t out;
    string_detail::TStringWriter<char16_t> writer(out);
    TRANS_CODE::to_wide_writer(CP_ACP, text, length, writer);
    return out;
}

// A cursor over an array's elements: each typed read takes the element under it and moves on, converted or
// not; a text read that takes only texts moves only when it took one.
class puppet_loader_cursor_t {
  public:
    puppet_loader_cursor_t(const tagged_value_t& array, size_t start)
        : array_(array), at_(start), size_(array.size()) {}

    bool more() const { return at_ < size_; }
    double real(double def) {
        auto r = next_value(&read_double);
        return r.valid ? r.value : def;
    }
    float single(float def) {
        auto r = next_value(&puppet_loader_read_float);
        return r.valid ? r.value : def;
    }
    uint32_t unsigned_int(uint32_t def) {
        auto r = next_value(&puppet_loader_read_uint);
        return r.valid ? r.value : def;
    }
    int32_t integer(int32_t def) {
        auto r = next_value(&puppet_loader_read_int);
        return r.valid ? r.value : def;
    }
    bool boolean(bool def) {
        if (!more())
            return def;
        return element(at_++).as_bool_or(def);
    }
    // Takes the element only when it is a text.
    bool text(tagged_value_t& out) {
        if (!more() || !element(at_).is_text())
            return false;
        out = element(at_++);
        return true;
    }
    template <class T> bool optional(data::result_t<T> (*read)(const tagged_value_t&), T& out) {
        if (!more())
            return false;
        auto r = read(element(at_++));
        if (r.valid)
            out = r.value;
        return r.valid;
    }

  private:
    template <class T> data::result_t<T> next_value(data::result_t<T> (*read)(const tagged_value_t&)) {
        if (!more())
            return {};
        return read(element(at_++));
    }
    tagged_value_t element(size_t i) {
        // Elements are visited in order: walk on from the last one instead of from the start.
        if (!cached_.empty() && i == cached_index_ + 1) {
            cached_index_ = i;
            cached_ = *++cached_it_;
            return cached_;
        }
        if (!cached_.empty() && i == cached_index_)
            return cached_;
        cached_it_ = array_.begin();
        for (size_t k = 0; k < i; ++k)
            ++cached_it_;
        cached_index_ = i;
        cached_ = *cached_it_;
        return cached_;
    }

    tagged_value_t array_;
    size_t at_;
    size_t size_;
    tagged_value_t::iterator cached_it_;
    tagged_value_t cached_;
    size_t cached_index_ = 0;
};

// ---- the reader ----

class reader_t {
  public:
    explicit reader_t(kind_map_t& out) : out_(out) {}

    void read_root(const tagged_value_t& root) {
        for (tagged_value_t section : root) {
            const std::string_view key = section.key();
            if (key.size() != 1 || !section.is_object())
                continue;
            const char letter = key[0];
            int32_t kind = static_cast<unsigned char>(letter);
            if (letter == 'm')
                kind = 'M';
            else if (letter == 's')
                kind = 'S';
            for (tagged_value_t puppet : section) {
                if (!puppet.is_object())
                    continue;
                const std::string_view name = puppet.key();
                const wide_t wide = pool_name(puppet_loader_widen(name.data(), int32_t(name.size())));
                for (tagged_value_t member : puppet)
                    read_member(find_or_insert(kind, wide), letter, member);
            }
        }
    }

  private:
    puppet_data_t& find_or_insert(int32_t kind, const wide_t& name) { return out_[kind][name]; }

    wide_t pool_name(const wide_t& name) { return *names_.insert(name).first; }
    narrow_t pool_motion(narrow_t name) {
        name.make_upper();
        return *motions_.insert(name).first;
    }

    void read_member(puppet_data_t& data, char section, const tagged_value_t& member) {
        const std::string_view key = member.key();
        if (key.size() == 2 && key[0] == '.') {
            switch (key[1]) {
            case 'l':
                read_locaters(data, member);
                break;
            case 's':
                read_shadows(data, member);
                break;
            case 'a':
                read_accessories(data, member);
                break;
            case 'r':
                read_edge(data, member);
                break;
            case 'f':
                read_faces(data, member);
                break;
            default:
                break;
            }
            return;
        }
        const narrow_t name = pool_motion(narrow_t(key.data(), int32_t(key.size())));
        data.is_model = section == 'm';
        data.is_sprite = section == 's';
        if (member.is_object()) {
            for (tagged_value_t entry : member) {
                const std::string_view k = entry.key();
                if (k.size() == 2)
                    read_motion_entry(data, name, k[1], entry);
            }
            auto it = data.motions.find(name);
            if (it != data.motions.end() && it->second && it->second->source) {
                anime_source_t& s = *it->second->source;
                if (s.mark_l > 0.0) {
                    s.mark_h += s.mark_l;
                    s.mark_d += s.mark_l;
                } else if (s.mark_l < 0.0) {
                    s.mark_l = -s.mark_l;
                }
            }
        } else {
            read_motion_entry(data, name, 'A', member);
        }
    }

    anime_inf_t& motion(puppet_data_t& data, const narrow_t& name) {
        std::shared_ptr<anime_inf_t>& slot = data.motions[name];
        if (!slot)
            slot = std::make_shared<anime_inf_t>();
        if (!slot->source)
            slot->source = std::make_unique<anime_source_t>();
        return *slot;
    }

    void read_motion_entry(puppet_data_t& data, const narrow_t& name, char which,
                           const tagged_value_t& value) {
        switch (which) {
        case 'A': {
            auto parts = read_parts(value);
            if (parts)
                motion(data, name).source->parts = std::move(parts);
            break;
        }
        case 'E': {
            std::multimap<double, std::unique_ptr<event_t>> events;
            if (read_events(value, events))
                motion(data, name).events = std::move(events);
            break;
        }
        case 'L':
        case 'H':
        case 'D': {
            if (!puppet_loader_is_number(value))
                break;
            const double mark = value.as_double_or(0.0);
            anime_source_t& source = *motion(data, name).source;
            if (which == 'L') {
                source.mark_l = mark;
            } else if (which == 'H') {
                source.mark_h = mark;
                source.has_marks = true;
            } else {
                source.mark_d = mark;
                source.has_marks = true;
            }
            break;
        }
        case 'P': {
            if (!puppet_loader_is_number(value))
                break;
            auto r = puppet_loader_read_float(value);
            motion(data, name).forward_override = r.valid ? r.value : std::numeric_limits<float>::quiet_NaN();
            break;
        }
        default:
            break;
        }
    }

    std::shared_ptr<std::vector<anime_part_t>> read_parts(const tagged_value_t& value) {
        if (!value.is_array())
            return nullptr;
        auto parts = std::make_shared<std::vector<anime_part_t>>();
        for (tagged_value_t element : value) {
            if (!element.is_array() || element.size() == 0)
                continue;
            auto flags = puppet_loader_read_uint(element.at(0));
            if (!flags.valid)
                continue;
            anime_part_t part;
            part.flags = flags.value & ~part_end;
            puppet_loader_cursor_t c(element, 1);
            if (part.flags & part_timed)
                part.time = c.real(0.0);
            if (part.flags & part_counted)
                part.count = c.unsigned_int(0);
            if (part.flags & part_blend)
                part.blend = c.real(std::numeric_limits<double>::quiet_NaN());
            if (part.flags & part_start)
                part.start = c.real(0.0);
            if ((part.flags & part_animation) && c.more()) {
                narrow_t text;
                c.optional(&read_narrow, text);
                part.name = pool_motion(text);
            }
            parts->push_back(std::move(part));
        }
        if (parts->empty())
            return nullptr;
        return parts;
    }

    bool read_events(const tagged_value_t& value, std::multimap<double, std::unique_ptr<event_t>>& events) {
        if (!value.is_array())
            return false;
        for (tagged_value_t element : value) {
            if (!element.is_array() || element.size() < 2)
                continue;
            auto kind_read = puppet_loader_read_uint(element.at(0));
            const uint32_t kind = kind_read.valid ? kind_read.value : 0;
            auto time = read_double(element.at(1));
            if (!time.valid)
                continue;
            puppet_loader_cursor_t c(element, 2);
            std::unique_ptr<event_t> event = read_event(kind, c);
            if (event)
                events.emplace(time.value, std::move(event));
        }
        return !events.empty();
    }

    std::unique_ptr<event_t> read_event(uint32_t kind, puppet_loader_cursor_t& c) {
        switch (kind) {
        case 0: {
            auto e = std::make_unique<sound_t>();
            tagged_value_t text;
            if (c.text(text))
                e->name = text.as_wstring().value;
            e->volume = c.single(1.0f);
            return e;
        }
        case 1: {
            auto e = std::make_unique<callback_t>();
            e->id = c.unsigned_int(0);
            e->value = c.real(0.0);
            return e;
        }
        case 2: {
            auto e = std::make_unique<smoke_t>();
            e->locater = c.unsigned_int(0xFFFFFFFF);
            e->size = c.single(0.0f);
            e->variant = c.boolean(false);
            return e;
        }
        case 4: {
            auto e = std::make_unique<show_accessory_t>();
            e->slot = c.unsigned_int(0xFFFFFFFF);
            e->translation.x = c.single(0.0f);
            e->translation.y = c.single(0.0f);
            e->translation.z = c.single(0.0f);
            e->rotation.x = c.single(0.0f);
            e->rotation.y = c.single(0.0f);
            e->rotation.z = c.single(0.0f);
            e->scale.x = c.single(1.0f);
            e->scale.y = c.single(1.0f);
            e->scale.z = c.single(1.0f);
            return e;
        }
        case 5: {
            auto e = std::make_unique<hide_accessory_t>();
            e->slot = c.unsigned_int(0xFFFFFFFF);
            return e;
        }
        case 6: {
            auto e = std::make_unique<begin_locus_t>();
            e->slot = c.unsigned_int(0xFFFFFFFF);
            e->param = read_locus(c);
            return e;
        }
        default:
            return nullptr;
        }
    }

    std::shared_ptr<const locus_param_t> read_locus(puppet_loader_cursor_t& c) {
        auto p = std::make_shared<locus_param_t>();
        p->duration = c.real(DBL_MAX);
        p->colour = c.unsigned_int(0xFFFFFFFF);
        p->alpha = c.single(1.0f);
        p->fade_easing = c.unsigned_int(20);
        p->fade_time = c.real(0.5);
        p->shrink_easing = c.unsigned_int(20);
        p->shrink_time = c.real(0.5);
        p->end_width = c.single(1.0f);
        p->sample_rate = c.unsigned_int(60);
        if (int32_t(p->sample_rate) <= 0)
            p->sample_rate = 1;
        tagged_value_t text;
        if (c.text(text)) {
            const narrow_t narrow = text.as_string().value;
            p->texture = puppet_loader_widen(narrow.c_str(), -1);
        }
        int32_t uv_mode = 0;
        if (c.optional(&puppet_loader_read_int, uv_mode)) {
            p->uv_mode = uv_mode & 3;
            p->has_uv_mode = true;
        }
        float uv_scale = 1.0f;
        if (c.optional(&puppet_loader_read_float, uv_scale)) {
            p->uv_scale = uv_scale;
            p->has_uv_scale = true;
        }
        const double a = double(p->alpha) * 255.0 + 0.5;
        const uint32_t byte = a >= 255.0 ? 255u : a >= 1.0 ? uint32_t(a) : 0u; // NaN counts as 0
        p->colour = (p->colour & 0x00FFFFFF) | (byte << 24);
        return p;
    }

    void read_locaters(puppet_data_t& data, const tagged_value_t& value) {
        auto add = [&](const tagged_value_t& v) {
            auto r = read_narrow(v);
            if (r.valid)
                data.locater_names.push_back(r.value);
        };
        if (value.is_array())
            for (tagged_value_t e : value)
                add(e);
        else
            add(value);
    }

    void read_shadows(puppet_data_t& data, const tagged_value_t& value) {
        auto add = [&](const tagged_value_t& v) {
            auto r = puppet_loader_read_int(v);
            if (r.valid)
                data.shadow_anchors.push_back(r.value);
        };
        if (value.is_array())
            for (tagged_value_t e : value)
                add(e);
        else
            add(value);
    }

    void read_accessories(puppet_data_t& data, const tagged_value_t& value) {
        std::vector<int32_t> anchors;
        if (value.is_array()) {
            for (tagged_value_t e : value) {
                auto r = puppet_loader_read_int(e);
                anchors.push_back(r.valid ? r.value : -1);
            }
            while (!anchors.empty() && anchors.back() == -1)
                anchors.pop_back();
        } else {
            auto r = puppet_loader_read_int(value);
            if (r.valid && r.value != -1)
                anchors.push_back(r.value);
        }
        if (anchors.empty())
            return;
        data.accessory_anchors = std::make_unique<std::vector<int32_t>>(std::move(anchors));
    }

    void read_edge(puppet_data_t& data, const tagged_value_t& value) {
        if (!value.is_array())
            return;
        std::vector<int32_t> ends;
        puppet_loader_cursor_t c(value, 0);
        for (int i = 0; i < 2 && c.more(); ++i)
            ends.push_back(c.integer(-1));
        while (!ends.empty() && ends.back() == -1)
            ends.pop_back();
        if (ends.size() < 2)
            return;
        auto edge = std::make_unique<locus_edge_t>();
        edge->first = ends[0];
        edge->second = ends[1];
        if (value.size() > 2) {
            tagged_value_t text;
            if (c.text(text)) {
                const narrow_t narrow = text.as_string().value;
                edge->texture = puppet_loader_widen(narrow.c_str(), -1);
            }
            edge->uv_mode = c.integer(0);
        }
        data.locus_edge = std::move(edge);
    }

    void read_faces(puppet_data_t& data, const tagged_value_t& value) {
        if (!value.is_array() || value.size() == 0)
            return;
        auto table = std::make_unique<face_table_t>();
        bool first = true;
        for (tagged_value_t e : value) {
            if (first) {
                table->material = read_narrow(e).value;
                first = false;
                continue;
            }
            table->faces.push_back(read_face(e));
        }
        data.faces = std::move(table);
    }

    face_entry_t read_face(const tagged_value_t& e) {
        face_entry_t face;
        if (e.is_scalar()) {
            if (data::tag_code(*e.tag()) == data::tag_null)
                return face;
            auto r = e.as_wstring();
            if (r.valid && !r.value.empty()) {
                face.kind = face_entry_t::texture;
                face.name = r.value;
            }
            return face;
        }
        if (!e.is_array() || e.size() < 2)
            return face;
        auto anime = std::make_unique<face_anime_t>();
        const tagged_value_t names = e.at(0);
        if (names.is_array()) {
            for (tagged_value_t n : names) {
                auto r = n.as_wstring();
                if (r.valid)
                    anime->textures.push_back(r.value);
            }
        } else {
            auto r = names.as_wstring();
            if (r.valid)
                anime->textures.push_back(r.value);
        }
        const tagged_value_t groups = e.at(1);
        if (groups.is_array()) {
            for (tagged_value_t g : groups) {
                if (!g.is_array() || g.size() < 2)
                    continue;
                puppet_loader_cursor_t c(g, 0);
                const double duration = c.real(0.0);
                if (!(duration > 0.0))
                    continue;
                while (c.more())
                    anime->frames.push_back({duration, c.integer(-1)});
            }
        }
        if (anime->frames.empty())
            return face;
        face.kind = face_entry_t::animation;
        face.anime = std::move(anime);
        return face;
    }

    kind_map_t& out_;
    std::unordered_set<wide_t> names_;
    std::unordered_set<narrow_t> motions_;
};

} // namespace

kind_map_t read_puppet_data(const uint8_t* bytes, size_t size) {
    kind_map_t out;
    if (!bytes || size == 0)
        return out;
    const uint8_t* cursor = bytes;
    data::tagged_document_t document = data::deserialize(cursor, bytes + size, false);
    const tagged_value_t root = document.root();
    if (root.is_object())
        reader_t(out).read_root(root);
    return out;
}

kind_map_t load_puppet_data() {
    size_t size = 0;
    HLOCAL block = data::read_data_file(u"btPuppet", size);
    if (!block || size == 0) {
        if (block)
            LocalFree(block);
        data::report_error(kPuppetLoaderSource, __LINE__, u"can't load. btPuppet: no puppets are read");
        return {};
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    kind_map_t out;
    {
        const uint8_t* cursor = bytes;
        data::tagged_document_t document = data::deserialize(cursor, bytes + size, false);
        const tagged_value_t root = document.root();
        if (root.is_object())
            reader_t(out).read_root(root);
        else
            data::report_error(kPuppetLoaderSource, __LINE__,
                               u"can't deserialize. btPuppet: its root is not an object");
    }
    LocalFree(block);
    return out;
}

std::shared_ptr<shared_t> acquire_shared_data() {
    static std::weak_ptr<shared_t> cache;
    if (std::shared_ptr<shared_t> live = cache.lock())
        return live;
    auto made = std::make_shared<shared_t>();
    made->kinds = load_puppet_data();
    cache = made;
    return made;
}

puppet_data_t& find_record(shared_t& data, int32_t kind, const wide_t& name) {
    return data.kinds[kind][name];
}

// ---- the model loader a battle keeps ----

namespace {
std::weak_ptr<load_accelerator_storage_t>& live_storage() {
    static std::weak_ptr<load_accelerator_storage_t> storage;
    return storage;
}
} // namespace

load_accelerator_storage_t::~load_accelerator_storage_t() {
    if (loader)
        loader->Release();
}

std::shared_ptr<load_accelerator_storage_t> load_accelerator_storage_t::lock() {
    return live_storage().lock();
}

std::shared_ptr<load_accelerator_storage_t> load_accelerator_storage_t::get_or_make() {
    if (std::shared_ptr<load_accelerator_storage_t> live = live_storage().lock())
        return live;
    auto made = std::make_shared<load_accelerator_storage_t>();
    live_storage() = made;
    return made;
}

} // namespace quillon::puppet
