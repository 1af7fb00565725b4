// Reading "localize.json": the list of installed languages, the choice among them and its settings.
#include "qlib/LocalizeInfo.h"

#include "qlib/Json.h"
#include "qlib/RegistrySettings.h"

#include "platform/win32/codepage.h"
#include "platform/win32/locale.h"
#include "platform/win32/paths.h"
#include "platform/win32/printf.h"
#include "platform/win32/wstring.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace INTERNATIONAL {

namespace {

// A failure with its own text for the error field.
struct localize_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A JSON number converted toward zero; values beyond 64 bits give 0.
int64_t number_of(const picojson::value& v) {
    if (v.is<int64_t>())
        return v.get<int64_t>();
    double d = v.get<double>();
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        return 0;
    return static_cast<int64_t>(std::trunc(d));
}

const picojson::value* member(const picojson::object& o, const char* key) {
    auto it = o.find(key);
    return it == o.end() ? nullptr : &it->second;
}

// While the chosen language is read: where a key of the wrong type is noted.
thread_local std::vector<std::string>* t_type_notes = nullptr;

// A key that is there but of another type counts as absent, and is noted.
bool typed(const picojson::value* v, bool right, const char* key, const char* type) {
    if (v && !right && t_type_notes)
        t_type_notes->push_back(std::string("\"") + key + "\" is not " + type + "; its default is used");
    return v && right;
}

bool read_bool(const picojson::object& o, const char* key, bool fallback) {
    const picojson::value* v = member(o, key);
    return typed(v, v && v->is<bool>(), key, "a boolean") ? v->get<bool>() : fallback;
}

int64_t read_number(const picojson::object& o, const char* key, int64_t fallback) {
    const picojson::value* v = member(o, key);
    return typed(v, v && v->is<double>(), key, "a number") ? number_of(*v) : fallback;
}

std::string read_string(const picojson::object& o, const char* key, const char* fallback) {
    const picojson::value* v = member(o, key);
    return typed(v, v && v->is<std::string>(), key, "a text") ? v->get<std::string>() : std::string(fallback);
}

// The locale base name is kept in code page 1252.
std::string to_cp1252(const std::string& utf8) {
    std::u16string wide = Utf8ToUtf16(utf8);
    if (wide.empty() || wide.size() > 0x10000)
        return std::string();
    int n = WideCharToMultiByte(1252, 0, wide.data(), (int)wide.size(), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out((size_t)n, '\0');
    WideCharToMultiByte(1252, 0, wide.data(), (int)wide.size(), out.data(), n, nullptr, nullptr);
    return out;
}

// The member that a language id names, following one alias; null when there is none.
const picojson::value* lookup_language(const picojson::object& root, long id) {
    const picojson::value* v = member(root, std::to_string(id).c_str());
    if (!v)
        return nullptr;
    if (v->is<std::string>())
        return member(root, v->get<std::string>().c_str());
    if (v->is<double>())
        return member(root, std::to_string(number_of(*v)).c_str());
    return v;
}

} // namespace

int32_t ui_kind_of(LANGID langid) {
    switch (langid) {
    case 0x0411:
        return 1;
    case 0x0804:
    case 0x1004:
        return 2;
    case 0x0404:
    case 0x0C04:
    case 0x1404:
    case 0x7C04:
        return 3;
    default:
        return 0;
    }
}

font_entries font_list_entries(const picojson::value& list) {
    font_entries out;
    auto add = [&](const picojson::value& item) {
        if (item.is<std::string>()) {
            const std::string& face = item.get<std::string>();
            out.push_back({face.c_str(), face.size(), 400});
        } else if (item.is<picojson::object>()) {
            const picojson::object& o = item.get<picojson::object>();
            const picojson::value* face = member(o, "face");
            if (!face || !face->is<std::string>())
                return;
            const std::string& f = face->get<std::string>();
            out.push_back({f.c_str(), f.size(), static_cast<int32_t>(read_number(o, "weight", 400))});
        }
    };
    if (list.is<picojson::array>()) {
        for (const picojson::value& item : list.get<picojson::array>())
            add(item);
    } else {
        add(list);
    }
    return out;
}

LocalizeInfoEx::LocalizeInfoEx(std::string read_error) {
    apply_english();
    error = std::move(read_error);
}

LocalizeInfoEx::LocalizeInfoEx(std::string_view json, const environment& env) {
    try {
        build(json, env);
    } catch (const std::exception& e) {
        std::string what = e.what();
        apply_english();
        error = what.empty() ? std::string("Unspecified error") : what;
    } catch (...) {
        apply_english();
        error = "Unspecified error";
    }
}

void LocalizeInfoEx::apply_english() {
    caption = u"English";
    tag = u"en-US";
    langid = 0x0409;
    lcid = 0x0409;
    codepage = 1252;
    ui_kind = 0;
    wrap[0] = wrap[1] = true;
    worddivider = true;
    halfwidth = false;
    density = 50;
    clocale = "ENU_USA.1252";
    clocale_utf8 = "ENU_USA.UTF8";
    monomessage = false;
    monointerfacem = false;
    condensedinterfacep = true;
    charset = 0;
    consolesize = 14;
    proportional = picojson::value("Trebuchet MS");
    condensed = picojson::value("Segoe UI");
    traditional = picojson::value("Georgia");
    monospace = picojson::value("Lucida Console");
    console = picojson::value("Consolas");
    monospace_wo_anti = picojson::value();
    monostep = picojson::value();
}

void LocalizeInfoEx::build(std::string_view json, const environment& env) {
    if (json.size() >= 3 && (unsigned char)json[0] == 0xEF && (unsigned char)json[1] == 0xBB &&
        (unsigned char)json[2] == 0xBF)
        json.remove_prefix(3);
    picojson::value root_value;
    std::string parse_error;
    if (!quillon::ParseJson(json, root_value, &parse_error))
        throw localize_error(parse_error);
    if (!root_value.is<picojson::object>())
        throw localize_error("Root is not object.");
    const picojson::object& root = root_value.get<picojson::object>();

    // Listing the installed languages.
    for (const auto& [name, value] : root) {
        if (!value.is<picojson::object>())
            continue;
        const picojson::object& o = value.get<picojson::object>();
        int16_t id = static_cast<int16_t>(read_number(o, "langid", 0xFFFF));
        std::u16string cap = Utf8ToUtf16(read_string(o, "caption", ""));
        std::u16string t = Utf8ToUtf16(read_string(o, "tag", ""));
        if (id >= 1 && !cap.empty() && !t.empty() && env.language_installed && env.language_installed(t))
            languages.emplace_back(cap, static_cast<LANGID>(id));
    }
    std::stable_sort(languages.begin(), languages.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    // Choosing one.
    const picojson::value* chosen = nullptr;
    if (root.size() == 1) {
        chosen = &root.begin()->second;
    } else {
        DWORD setting = 0;
        if (env.language_setting && env.language_setting(&setting) && setting >= 1 && setting <= 0xFFFF)
            chosen = lookup_language(root, static_cast<long>(setting));
        if (!chosen && env.user_default_langid)
            chosen = lookup_language(root, env.user_default_langid());
        if (!chosen)
            chosen = lookup_language(root, 0x0409);
        if (!chosen)
            chosen = lookup_language(root, 0x0411);
        if (!chosen) {
            if (root.empty())
                throw localize_error("Localaize data not found.");
            chosen = &root.begin()->second;
        }
    }
    if (!chosen->is<picojson::object>())
        throw localize_error("Localaize data is not object.");
    const picojson::object& o = chosen->get<picojson::object>();
    // The chosen language's keys of the wrong type are noted for the start-up log.
    struct notes_scope {
        explicit notes_scope(std::vector<std::string>* notes) { t_type_notes = notes; }
        ~notes_scope() { t_type_notes = nullptr; }
    } scope(&warnings);

    caption = Utf8ToUtf16(read_string(o, "caption", "English"));
    tag = Utf8ToUtf16(read_string(o, "tag", "en-US"));
    langid = static_cast<LANGID>(read_number(o, "langid", 1033));
    codepage = static_cast<WORD>(read_number(o, "codepage", 1252));
    wrap[0] = wrap[1] = true;
    if (const picojson::value* w = member(o, "wrap")) {
        if (w->is<bool>()) {
            wrap[0] = wrap[1] = w->get<bool>();
        } else if (w->is<picojson::array>()) {
            const picojson::array& a = w->get<picojson::array>();
            for (size_t i = 0; i < 2 && i < a.size(); ++i)
                if (typed(&a[i], a[i].is<bool>(), "wrap", "an array of booleans"))
                    wrap[i] = a[i].get<bool>();
        } else {
            typed(w, false, "wrap", "a boolean or an array of booleans");
        }
    }
    worddivider = read_bool(o, "worddivider", true);
    halfwidth = read_bool(o, "halfwidth", false);
    density = static_cast<uint32_t>(read_number(o, "density", 50));
    std::string clocale_base = to_cp1252(read_string(o, "clocale", "ENU_USA"));

    picojson::object font;
    if (const picojson::value* f = member(o, "font");
        typed(f, f && f->is<picojson::object>(), "font", "an object"))
        font = f->get<picojson::object>();
    monomessage = read_bool(font, "monomessage", false);
    monointerfacem = read_bool(font, "monointerfacem", false);
    condensedinterfacep = read_bool(font, "condensedinterfacep", true);
    charset = static_cast<uint8_t>(read_number(font, "charset", 0));
    consolesize = static_cast<int32_t>(read_number(font, "consolesize", 14));
    auto list = [&](const char* key) {
        const picojson::value* v = member(font, key);
        return v ? *v : picojson::value();
    };
    proportional = list("proportional");
    condensed = list("condensed");
    traditional = list("traditional");
    monospace = list("monospace");
    monospace_wo_anti = list("monospace_wo_anti");
    console = list("console");
    monostep = list("monostep");

    lcid = langid;
    ui_kind = ui_kind_of(langid);
    clocale = FormatA("%s.%d", clocale_base.c_str(), (int)codepage);
    clocale_utf8 = FormatA("%s.UTF8", clocale_base.c_str());

    auto empty = [](const picojson::value& v) { return font_list_entries(v).empty(); };
    if (charset == 0) {
        if (empty(condensed))
            condensed = picojson::value("Segoe UI");
        if (empty(proportional))
            proportional = picojson::value("Trebuchet MS");
        if (empty(traditional))
            traditional = picojson::value("Georgia");
        if (empty(monospace))
            monospace = picojson::value("Lucida Console");
    }
    if (empty(console))
        console = empty(monospace_wo_anti) ? monospace : monospace_wo_anti;
}

namespace {

// Reads "localize.json" whole; returns the error text, empty on success.
std::string read_localize_file(const std::string& host_path, std::string* bytes) {
    if (host_path.empty())
        return "The parameter is incorrect.";
    std::error_code ec;
    std::uintmax_t size = std::filesystem::file_size(host_path, ec);
    if (ec)
        return ec.message();
    if (size >= 0xFFFFFFFFull)
        return "File size is too large.";
    std::ifstream in(host_path, std::ios::binary);
    if (!in)
        return std::error_code(errno, std::generic_category()).message();
    bytes->assign(static_cast<size_t>(size), '\0');
    in.read(bytes->data(), static_cast<std::streamsize>(size));
    if (static_cast<std::uintmax_t>(in.gcount()) != size)
        return "The file could not be read to the end.";
    return std::string();
}

std::u16string program_folder() {
    return GamePathFromHostPath(ProgramFolder());
}

bool language_installed(const std::u16string& tag) {
    // The tag names a folder or a "<tag>.pak" archive beside the executable; it must be a plain name.
    if (tag.find_first_of(u"\\/:") != std::u16string::npos || tag == u"." || tag == u"..")
        return false;
    std::error_code ec;
    std::string folder = HostPathFromGamePath(program_folder() + u"\\" + tag);
    if (std::filesystem::is_directory(folder, ec))
        return true;
    std::string archive = HostPathFromGamePath(program_folder() + u"\\" + tag + u".pak");
    return std::filesystem::exists(archive, ec) && !std::filesystem::is_directory(archive, ec);
}

bool language_setting(DWORD* value) {
    DWORD v = 0, size = 0;
    if (!RegReadValue(u"main", u"Language", &v, sizeof v, &size) || size != sizeof v)
        return false;
    *value = v;
    return true;
}

LocalizeInfoEx* make_instance() {
    std::string bytes;
    std::string error =
        read_localize_file(HostPathFromGamePath(program_folder() + u"\\localize.json"), &bytes);
    if (!error.empty())
        return new LocalizeInfoEx(error);
    LocalizeInfoEx::environment env;
    env.language_setting = language_setting;
    env.user_default_langid = [] { return GetUserDefaultLangID(); };
    env.language_installed = language_installed;
    return new LocalizeInfoEx(bytes, env);
}

// Kept for the whole run, also past static destruction (texts handed out point into it).
std::atomic<LocalizeInfoEx*> g_instance{nullptr};
std::mutex g_instance_mutex;

} // namespace

LocalizeInfoEx& LocalizeInfoEx::instance() {
    if (LocalizeInfoEx* info = g_instance.load(std::memory_order_acquire))
        return *info;
    std::lock_guard<std::mutex> lock(g_instance_mutex);
    LocalizeInfoEx* info = g_instance.load(std::memory_order_relaxed);
    if (!info) {
        info = make_instance();
        g_instance.store(info, std::memory_order_release);
    }
    return *info;
}

void LocalizeInfoEx::forget_instance_for_testing() {
    std::lock_guard<std::mutex> lock(g_instance_mutex);
    g_instance.store(nullptr, std::memory_order_release); // the old object is kept
}

font_entries LocalizeInfoEx::proportional_fonts() const {
    return font_list_entries(proportional);
}
font_entries LocalizeInfoEx::condensed_fonts() const {
    return font_list_entries(condensed);
}
font_entries LocalizeInfoEx::traditional_fonts() const {
    return font_list_entries(traditional);
}
font_entries LocalizeInfoEx::monospace_fonts() const {
    return font_list_entries(monospace);
}
font_entries LocalizeInfoEx::monospace_wo_anti_fonts() const {
    return font_list_entries(monospace_wo_anti);
}
font_entries LocalizeInfoEx::console_fonts() const {
    return font_list_entries(console);
}
font_entries LocalizeInfoEx::monostep_fonts() const {
    return font_list_entries(monostep);
}

} // namespace INTERNATIONAL
