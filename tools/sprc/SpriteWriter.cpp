#include "tools/sprc/SpriteWriter.h"

#include "platform/win32/byteorder.h"
#include "qlib/Json.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace sprctool {

namespace {

constexpr uint32_t kPointListEnd = 0x7FFF7FFF;

bool IsAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c == 0 || c >= 0x80)
            return false;
    return true;
}

// ---- JSON reading ----

bool Integer(const picojson::value& v, const std::string& what, double lo, double hi, double& out,
             std::string& error) {
    if (!v.is<double>() || std::floor(v.get<double>()) != v.get<double>() || v.get<double>() < lo ||
        v.get<double>() > hi) {
        error = what + ": an integer from " + std::to_string((long long)lo) + " to " +
                std::to_string((long long)hi) + " expected";
        return false;
    }
    out = v.get<double>();
    return true;
}

template <class T>
bool Field(const picojson::object& o, const char* key, const std::string& where, T& out, std::string& error,
           bool required = false) {
    auto it = o.find(key);
    if (it == o.end()) {
        if (required)
            error = where + ": \"" + key + "\" is missing";
        return !required;
    }
    double v = 0;
    if (!Integer(it->second, where + "." + key, (double)std::numeric_limits<T>::min(),
                 (double)std::numeric_limits<T>::max(), v, error))
        return false;
    out = (T)v;
    return true;
}

bool Text(const picojson::object& o, const char* key, const std::string& where, std::string& out,
          std::string& error) {
    auto it = o.find(key);
    if (it == o.end() || !it->second.is<std::string>()) {
        error = where + ": \"" + key + "\" must be a text";
        return false;
    }
    out = it->second.get<std::string>();
    return true;
}

bool Floats(const picojson::object& o, const char* key, const std::string& where, float (&out)[3],
            std::string& error) {
    auto it = o.find(key);
    if (it == o.end())
        return true;
    if (!it->second.is<picojson::array>() || it->second.get<picojson::array>().size() != 3) {
        error = where + ": \"" + key + "\" must be three numbers";
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        const picojson::value& v = it->second.get<picojson::array>()[i];
        if (!v.is<double>()) {
            error = where + ": \"" + key + "\" must be three numbers";
            return false;
        }
        out[i] = (float)v.get<double>();
    }
    return true;
}

const picojson::array* List(const picojson::object& root, const char* key, std::string& error) {
    static const picojson::array empty;
    auto it = root.find(key);
    if (it == root.end())
        return &empty;
    if (!it->second.is<picojson::array>()) {
        error = std::string("\"") + key + "\" must be a list";
        return nullptr;
    }
    return &it->second.get<picojson::array>();
}

const picojson::object* Object(const picojson::value& v, const std::string& where, std::string& error) {
    if (!v.is<picojson::object>()) {
        error = where + ": an object expected";
        return nullptr;
    }
    return &v.get<picojson::object>();
}

} // namespace

int SpriteVersion(const std::string& magic) {
    static const char* const known[] = {"SPX0", "SPX3", "SPX4", "SPX5", "SPA2", "SPA3", "SPA4", "SPA5"};
    for (const char* k : known)
        if (magic == k)
            return k[3] - '0';
    return -1;
}

bool ParseSpriteJson(std::string_view json, SpriteSource& out, std::string& error) {
    picojson::value root;
    std::string_view rest;
    if (!quillon::ParseJson(json, root, &error, &rest))
        return false;
    if (!quillon::JsonRestIsBlank(rest)) {
        error = "text after the sprite's object";
        return false;
    }
    if (!root.is<picojson::object>()) {
        error = "the source must be one object";
        return false;
    }
    const picojson::object& o = root.get<picojson::object>();
    out = SpriteSource{};
    if (!Text(o, "magic", "sprite", out.magic, error))
        return false;
    const picojson::array* textures = List(o, "textures", error);
    const picojson::array* cells = textures ? List(o, "cells", error) : nullptr;
    const picojson::array* points = cells ? List(o, "points", error) : nullptr;
    const picojson::array* transforms = points ? List(o, "transforms", error) : nullptr;
    const picojson::array* animations = transforms ? List(o, "animations", error) : nullptr;
    if (!animations)
        return false;
    for (size_t i = 0; i < textures->size(); ++i) {
        const std::string where = "textures[" + std::to_string(i) + "]";
        const picojson::object* t = Object((*textures)[i], where, error);
        Texture texture;
        if (!t || !Text(*t, "file", where, texture.file, error) ||
            !Field(*t, "blend", where, texture.blend, error))
            return false;
        out.textures.push_back(texture);
    }
    for (size_t i = 0; i < cells->size(); ++i) {
        const std::string where = "cells[" + std::to_string(i) + "]";
        const picojson::object* c = Object((*cells)[i], where, error);
        Cell cell;
        if (!c || !Field(*c, "texture", where, cell.texture, error) ||
            !Field(*c, "frame", where, cell.frame, error, true) || !Field(*c, "x", where, cell.x, error) ||
            !Field(*c, "y", where, cell.y, error) || !Field(*c, "width", where, cell.width, error, true) ||
            !Field(*c, "height", where, cell.height, error, true) ||
            !Field(*c, "ox", where, cell.ox, error) || !Field(*c, "oy", where, cell.oy, error))
            return false;
        out.cells.push_back(cell);
    }
    for (size_t i = 0; i < points->size(); ++i) {
        const std::string where = "points[" + std::to_string(i) + "]";
        if (!(*points)[i].is<picojson::array>()) {
            error = where + ": a list of values expected";
            return false;
        }
        std::vector<uint32_t> list;
        for (const picojson::value& v : (*points)[i].get<picojson::array>()) {
            double value = 0;
            if (!Integer(v, where, 0, 4294967295.0, value, error))
                return false;
            list.push_back((uint32_t)value);
        }
        out.points.push_back(list);
    }
    for (size_t i = 0; i < transforms->size(); ++i) {
        const std::string where = "transforms[" + std::to_string(i) + "]";
        const picojson::object* t = Object((*transforms)[i], where, error);
        Transform transform;
        if (!t || !Field(*t, "frame", where, transform.frame, error, true) ||
            !Field(*t, "part", where, transform.part, error) ||
            !Floats(*t, "angle", where, transform.angle, error) ||
            !Floats(*t, "scale", where, transform.scale, error))
            return false;
        out.transforms.push_back(transform);
    }
    for (size_t i = 0; i < animations->size(); ++i) {
        const std::string where = "animations[" + std::to_string(i) + "]";
        const picojson::object* a = Object((*animations)[i], where, error);
        Animation animation;
        if (!a || !Text(*a, "name", where, animation.name, error) ||
            !Text(*a, "text", where, animation.text, error))
            return false;
        out.animations.push_back(animation);
    }
    return true;
}

bool WriteSprite(const SpriteSource& s, std::vector<uint8_t>& out, std::string& error) {
    const int version = SpriteVersion(s.magic);
    if (version < 0) {
        error = "unknown magic \"" + s.magic + "\" (SPX0, SPX3, SPX4, SPX5, SPA2, SPA3, SPA4 or SPA5)";
        return false;
    }
    if (s.textures.size() > 256 || s.cells.size() > 32767 || s.points.size() > 32767 ||
        s.animations.size() > 32767) {
        error = "too many textures (256), cells, point lists or animations (32767)";
        return false;
    }
    if (version < 3 && !s.points.empty()) {
        error = "point lists need version 3 or later";
        return false;
    }
    if (version < 5 && !s.transforms.empty()) {
        error = "cell transforms need version 5";
        return false;
    }
    for (const Texture& t : s.textures)
        if (t.file.empty() || t.file.size() > 251 || !IsAscii(t.file)) {
            error = "texture file \"" + t.file + "\": 1 to 251 ASCII characters expected";
            return false;
        }
    for (const Animation& a : s.animations)
        if (a.name.size() > 31 || !IsAscii(a.name) || !IsAscii(a.text) || a.text.size() > 65535) {
            error =
                "animation \"" + a.name + "\": an ASCII name of at most 31 bytes and an ASCII text expected";
            return false;
        }
    for (const auto& list : s.points) {
        if (version == 3 && list.size() > 2) {
            error = "version 3 point lists hold at most two values";
            return false;
        }
        for (uint32_t v : list)
            if (version == 3 && v == kPointListEnd) {
                error = "0x7FFF7FFF ends a version 3 point list and cannot be a value";
                return false;
            }
    }

    out.clear();
    out.insert(out.end(), s.magic.begin(), s.magic.end());
    append_le_u16(out, (uint16_t)s.textures.size());
    append_le_u16(out, (uint16_t)s.cells.size());
    append_le_u16(out, (uint16_t)s.points.size());
    append_le_u16(out, (uint16_t)s.animations.size());
    const size_t directory = out.size();
    if (version == 5)
        out.resize(out.size() + 24, 0);
    auto mark = [&](int slot) {
        if (version == 5)
            put_le_u32(out.data() + directory + 4 * slot, (uint32_t)out.size());
    };

    mark(1);
    for (const Texture& t : s.textures) {
        const size_t at = out.size();
        out.resize(at + 256, 0);
        std::memcpy(out.data() + at, t.file.data(), t.file.size());
        put_le_u32(out.data() + at + 252, (uint32_t)t.blend);
    }
    mark(2);
    if (version >= 3) {
        for (const auto& list : s.points) {
            if (version == 3) {
                for (size_t i = 0; i < 2; ++i)
                    append_le_u32(out, i < list.size() ? list[i] : kPointListEnd);
            } else {
                append_le_u32(out, (uint32_t)list.size());
                for (uint32_t v : list)
                    append_le_u32(out, v);
            }
        }
    }
    mark(3);
    for (const Cell& c : s.cells) {
        append_le_u16(out, c.texture);
        append_le_u16(out, c.frame);
        for (int16_t v : {c.x, c.y, c.width, c.height, c.ox, c.oy})
            append_le_u16(out, (uint16_t)v);
    }
    if (version == 5 && !s.transforms.empty()) {
        mark(4);
        append_le_u32(out, (uint32_t)s.transforms.size());
        for (const Transform& t : s.transforms) {
            append_le_u16(out, t.frame);
            append_le_u16(out, t.part);
            for (float f : t.angle)
                append_le_f32(out, f);
            for (float f : t.scale)
                append_le_f32(out, f);
        }
    }
    mark(5);
    const size_t table = out.size();
    out.resize(table + 36 * s.animations.size(), 0);
    for (size_t i = 0; i < s.animations.size(); ++i) {
        const Animation& a = s.animations[i];
        const size_t record = table + 36 * i;
        std::memcpy(out.data() + record, a.name.data(), a.name.size());
        if (out.size() + a.text.size() > 65535) {
            error = "animation \"" + a.name + "\": its text would lie beyond 64 KiB of the file";
            return false;
        }
        put_le_u16(out.data() + record + 32, (uint16_t)out.size());
        put_le_u16(out.data() + record + 34, (uint16_t)a.text.size());
        out.insert(out.end(), a.text.begin(), a.text.end());
    }
    return true;
}

bool BuildSprite(std::string_view json, std::vector<uint8_t>& out, std::string& error) {
    SpriteSource source;
    return ParseSpriteJson(json, source, error) && WriteSprite(source, out, error);
}

} // namespace sprctool
