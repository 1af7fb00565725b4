// The four records of a font set: normal and bold, with and without anti-aliasing.
#include "qlib/FontDesc.h"

#include "platform/win32/wstring.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace INTERNATIONAL {

namespace {

struct entry {
    std::u16string face; // empty: no face
    int32_t weight = 400;
};

entry first_entry(const font_entries& list) {
    entry e;
    if (!list.empty()) {
        e.face = Utf8ToUtf16(std::string_view(list[0].face, list[0].length));
        e.weight = list[0].weight;
    }
    return e;
}

// A face name longer than the field is cut to 31 units, never inside a surrogate pair.
void set_face(LOGFONTW& lf, const std::u16string& face) {
    size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
    if (n > 0 && n < face.size() && face[n - 1] >= 0xD800 && face[n - 1] <= 0xDBFF)
        --n;
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    std::memcpy(lf.lfFaceName, face.data(), n * sizeof(WCHAR));
}

font_description record(const entry& e, int32_t weight, BYTE quality, BYTE charset, BYTE pitch, DWORD flags) {
    font_description d;
    std::memset(&d, 0, sizeof d);
    d.logfont.lfWeight = weight;
    d.logfont.lfCharSet = charset;
    d.logfont.lfQuality = quality;
    d.logfont.lfPitchAndFamily = pitch;
    set_face(d.logfont, e.face);
    d.flags = flags;
    return d;
}

int32_t bold(int32_t weight) {
    return std::clamp(weight + 300, 100, 900);
}

font_set font_desc_build(BYTE charset, BYTE pitch, DWORD flags, const entry& a, const entry& b) {
    font_set s;
    s.records[0] = record(a, a.weight, ANTIALIASED_QUALITY, charset, pitch, flags);
    s.records[1] = record(a, bold(a.weight), ANTIALIASED_QUALITY, charset, pitch, flags);
    s.records[2] = record(b, b.weight, NONANTIALIASED_QUALITY, charset, pitch, flags);
    s.records[3] = record(b, bold(b.weight), NONANTIALIASED_QUALITY, charset, pitch, flags);
    return s;
}

} // namespace

font_set make_font_set(BYTE charset, BYTE pitch_and_family, DWORD flags, const font_entries& list) {
    entry a = first_entry(list);
    return font_desc_build(charset, pitch_and_family, flags, a, a);
}

font_set make_font_set(BYTE charset, BYTE pitch_and_family, DWORD flags, const font_entries& list_a,
                       const font_entries& list_b) {
    entry a = first_entry(list_a);
    entry b = first_entry(list_b);
    if (b.face.empty())
        b = a;
    return font_desc_build(charset, pitch_and_family, flags, a, b);
}

font_sets make_font_sets(const LocalizeInfoEx& info) {
    font_sets s;
    entry arial{u"Arial", 400};
    s.default_set = font_desc_build(0, 0, 0, arial, arial);
    s.monospace = make_font_set(info.charset, 48, 0, info.monospace_fonts(), info.monospace_wo_anti_fonts());
    s.console = make_font_set(info.charset, 49, 0, info.console_fonts());
    s.proportional = make_font_set(info.charset, 34, 3, info.proportional_fonts());
    s.condensed = make_font_set(info.charset, 34, 3, info.condensed_fonts());
    s.traditional = make_font_set(info.charset, 18, 3, info.traditional_fonts());
    s.message = info.monomessage ? s.monospace : s.proportional;
    s.interface_m = info.monointerfacem ? s.monospace : s.condensed;
    s.interface_p = info.condensedinterfacep ? s.condensed : s.proportional;
    return s;
}

void make_monostep_faces(const LocalizeInfoEx& info, face_list* out) {
    out->faces.clear();
    out->pointers.clear();
    for (const font_entry& e : info.monostep_fonts()) {
        std::u16string face = Utf8ToUtf16(std::string_view(e.face, e.length));
        if (!face.empty())
            out->faces.push_back(std::move(face));
    }
    for (const std::u16string& f : out->faces)
        out->pointers.push_back(f.c_str());
    out->pointers.push_back(nullptr);
}

namespace {

// What is made from the language in force: made on first use and kept for the run, also past static
// destruction (font sets and face lists handed out point into it). A new language object (a test starting
// a run of its own) gets its own.
struct language_fonts {
    const LocalizeInfoEx* info;
    font_sets sets;
    face_list monostep;
};

const language_fonts& current_fonts() {
    static std::atomic<const language_fonts*> current{nullptr};
    static std::mutex mutex;
    const LocalizeInfoEx& info = LocalizeInfoEx::instance();
    const language_fonts* fonts = current.load(std::memory_order_acquire);
    if (fonts && fonts->info == &info)
        return *fonts;
    std::lock_guard<std::mutex> lock(mutex);
    fonts = current.load(std::memory_order_relaxed);
    if (!fonts || fonts->info != &info) {
        auto* made = new language_fonts{&info, make_font_sets(info), {}};
        make_monostep_faces(info, &made->monostep);
        current.store(made, std::memory_order_release);
        fonts = made;
    }
    return *fonts;
}

const font_sets& current_sets() {
    return current_fonts().sets;
}

} // namespace

const font_set& default_font() {
    return current_sets().default_set;
}
const font_set& monospace_font() {
    return current_sets().monospace;
}
const font_set& console_font() {
    return current_sets().console;
}
const font_set& proportional_font() {
    return current_sets().proportional;
}
const font_set& condensed_font() {
    return current_sets().condensed;
}
const font_set& traditional_font() {
    return current_sets().traditional;
}
const font_set& message_font() {
    return current_sets().message;
}
const font_set& interface_font_m() {
    return current_sets().interface_m;
}
const font_set& interface_font_p() {
    return current_sets().interface_p;
}

const face_list& monostep_faces() {
    return current_fonts().monostep;
}

} // namespace INTERNATIONAL
