// The language the program runs in, read once from "localize.json" beside the executable.
#pragma once

#include "platform/windows.h"

#include <picojson.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace INTERNATIONAL {

// One item of a font list: the UTF-8 face name (pointing into the language information, valid for the run)
// and its weight.
struct font_entry {
    const char* face;
    size_t length;
    int32_t weight;
};
using font_entries = std::vector<font_entry>;

class LocalizeInfo {
  public:
    virtual ~LocalizeInfo() = default;

    std::string error; // why "localize.json" could not be used; empty when it was read
    // Keys of the chosen language whose value has the wrong type (they count as absent), for the start-up
    // log.
    std::vector<std::string> warnings;
    // Installed languages: caption and language id, sorted by caption.
    std::vector<std::pair<std::u16string, LANGID>> languages;
    std::u16string caption;
    std::u16string tag;
    LANGID langid = 0x0409;
    LCID lcid = 0x0409;
    WORD codepage = 1252;
    int32_t ui_kind = 0;      // 1 Japanese, 2 Simplified Chinese, 3 Traditional Chinese, 0 other
    std::string clocale;      // "ENU_USA.1252"
    std::string clocale_utf8; // "ENU_USA.UTF8"
    bool wrap[2] = {true, true};
    bool worddivider = true;
    bool halfwidth = false;
    bool monomessage = false;
    bool monointerfacem = false;
    bool condensedinterfacep = true;
    uint32_t density = 50;
    uint8_t charset = 0;
    int32_t consolesize = 14;
    picojson::value proportional, condensed, traditional, monospace, monospace_wo_anti, console, monostep;
};

// The ui_kind of a language id.
int32_t ui_kind_of(LANGID langid);

// The items of a font list (an array, or one item standing for a one-item list).
font_entries font_list_entries(const picojson::value& list);

class LocalizeInfoEx : public LocalizeInfo {
  public:
    // What the choice of language asks of the machine; each member may be empty.
    struct environment {
        // The "Language" setting of the section "main"; false when absent.
        std::function<bool(DWORD* value)> language_setting;
        std::function<LANGID()> user_default_langid;
        // Whether the data of a language (its folder or "<tag>.pak" beside the executable) is installed.
        std::function<bool(const std::u16string& tag)> language_installed;
    };

    // The built-in English settings with the given error text.
    explicit LocalizeInfoEx(std::string read_error);
    // Builds from the bytes of "localize.json" (a UTF-8 byte-order mark is skipped).
    LocalizeInfoEx(std::string_view json, const environment& env);

    // The one object of the run, built on first use from the file beside the executable.
    static LocalizeInfoEx& instance();
    // Test seam: the next instance() builds a new object from the file as it is then, as a new run would;
    // what was handed out of the old one stays valid.
    static void forget_instance_for_testing();

    virtual font_entries proportional_fonts() const;
    virtual font_entries condensed_fonts() const;
    virtual font_entries traditional_fonts() const;
    virtual font_entries monospace_fonts() const;
    virtual font_entries monospace_wo_anti_fonts() const;
    virtual font_entries console_fonts() const;
    virtual font_entries monostep_fonts() const;

  private:
    void apply_english();
    void build(std::string_view json, const environment& env);
};

} // namespace INTERNATIONAL
