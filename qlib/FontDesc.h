// Font description sets by family, built from the current language's font lists.
#pragma once

#include "qlib/LocalizeInfo.h"
#include "platform/windows.h"

#include <string>
#include <vector>

#ifndef ANTIALIASED_QUALITY
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#endif

namespace INTERNATIONAL {

// A Windows font description and the text renderer's flags word (bit 0: no ASCII atlas; bit 1: advances
// from measured glyph widths).
struct font_description {
    LOGFONTW logfont;
    DWORD flags;
};
static_assert(sizeof(font_description) == 96, "font description layout");

// Normal and bold anti-aliased (face A), normal and bold without anti-aliasing (face B).
struct font_set {
    font_description records[4];
};

// Builds a set from the first item of one list for both faces.
font_set make_font_set(BYTE charset, BYTE pitch_and_family, DWORD flags, const font_entries& list);
// Builds a set with face A from the first item of one list and face B from the first item of another
// (face A with its weight when that list is empty).
font_set make_font_set(BYTE charset, BYTE pitch_and_family, DWORD flags, const font_entries& list_a,
                       const font_entries& list_b);

// Every set of one language, as the accessors below build them.
struct font_sets {
    font_set default_set, monospace, console, proportional, condensed, traditional;
    font_set message, interface_m, interface_p;
};
font_sets make_font_sets(const LocalizeInfoEx& info);

// The sets of the current language, each built on its first call and kept for the run.
const font_set& default_font();
const font_set& monospace_font();
const font_set& console_font();
const font_set& proportional_font();
const font_set& condensed_font();
const font_set& traditional_font();
const font_set& message_font();
const font_set& interface_font_m();
const font_set& interface_font_p();

// The "monostep" faces as wide texts, with a null-terminated array of pointers to them. The pointers point
// into the object itself, so it is filled in place and never copied.
struct face_list {
    face_list() = default;
    face_list(const face_list&) = delete;
    face_list& operator=(const face_list&) = delete;
    std::vector<std::u16string> faces;
    std::vector<const WCHAR*> pointers;
};
void make_monostep_faces(const LocalizeInfoEx& info, face_list* out);
const face_list& monostep_faces();

} // namespace INTERNATIONAL
