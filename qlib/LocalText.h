// Localised text groups from "local.json": indexed groups, the keyed "keyboard" group and the built-in key
// names, each falling back text by text to a built-in default list; plus the safe ways to use a translated
// text as a format or inside a regular expression.
#pragma once

#include "platform/windows.h"
#include "qlib/SystemTextIds.h"

#include <picojson.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace INTERNATIONAL {

// A built-in default list: count entries (null entries allowed); the count includes a final null pointer
// except for "app".
struct default_list {
    const WCHAR* const* texts;
    uint32_t count;
};

// Entry states.
constexpr int8_t ENTRY_UNDECODED = 0;
constexpr int8_t ENTRY_TEXT = 1;
constexpr int8_t ENTRY_NO_TEXT = 2;
constexpr int8_t ENTRY_ERROR = -1;

// Group states: not loaded yet, loaded, unavailable for the run.
constexpr int32_t GROUP_NOT_LOADED = 0;
constexpr int32_t GROUP_LOADED = 1;
constexpr int32_t GROUP_UNAVAILABLE = -1;

// Decodes one text element: 0 text, 1 no text (null), negative error (the text is then empty).
HRESULT decode_text_element(const picojson::value& element, std::u16string* text);

// The parsed "local.json", read and parsed once on first need and kept for the run.
class LocalJson {
  public:
    // Reads the file whole; false when nothing could be read.
    using reader_t = std::function<bool(std::string* bytes)>;
    // Whether every pack archive's index is ready (must not wait).
    using ready_t = std::function<bool()>;

    LocalJson(reader_t reader, ready_t archives_ready);
    LocalJson(const LocalJson&) = delete;
    LocalJson& operator=(const LocalJson&) = delete;

    bool archives_ready() const { return !ready_ || ready_(); }
    // The root object, or null when the file is missing, unparsable or not an object (logged once).
    const picojson::object* root();

    // The program's file: "local.json" of the data folder of the current language.
    static LocalJson& program();
    // Test seam: the program's file and groups are read again on their next use, as in a new run; what was
    // handed out stays valid.
    static void forget_program_for_testing();

  private:
    reader_t reader_;
    ready_t ready_;
    std::once_flag once_;
    picojson::value value_;
    bool valid_ = false;
};

// What every group of "local.json" shares: its name and file, its load state and the loading of its member
// of the file's root.
class LocalTextGroup {
  public:
    LocalTextGroup(const LocalTextGroup&) = delete;
    LocalTextGroup& operator=(const LocalTextGroup&) = delete;

    // Loads the group once every archive index is ready; does nothing once the state is not 0.
    void load();
    int32_t state() const;
    const std::string& name() const { return name_; }
    // Test seam: the group reads its file again on its next use; texts handed out stay valid.
    void forget_for_testing();

  protected:
    // source null: the program's file.
    LocalTextGroup(const char* name, LocalJson* source);
    ~LocalTextGroup() = default;

    // Reads the group's member (outside the lock). Returns what stores the result under the lock, or an empty
    // function when the member is of the wrong kind: the group is then unavailable for the run.
    virtual std::function<void()> prepare(const picojson::value& member) = 0;
    // Moves what the group has read out of its way, kept for the run (texts handed out point into it).
    virtual void set_aside() = 0;
    // The entry state for a decode_text_element result.
    static int8_t entry_state(HRESULT decoded);

    mutable std::mutex lock_;
    int32_t state_ = GROUP_NOT_LOADED;

  private:
    std::string name_;
    LocalJson* source_;
};

// An indexed group ("app", "system", "saveload", "pad_dinput", "pad_xinput").
class LocalText : public LocalTextGroup {
  public:
    explicit LocalText(const char* name, LocalJson* source = nullptr);

    // The text of id: the file's when it has one, else the default, else the empty text. Never null; the
    // text stays valid for the rest of the run.
    const WCHAR* get(const default_list& defaults, uint32_t id);
    // The decoded text of entry id, or null. missing: id beyond the array, a decode error, or still
    // undecoded.
    const WCHAR* find(uint32_t id, bool* missing);

  private:
    struct entry {
        std::u16string text;
        int8_t state = ENTRY_UNDECODED;
    };
    std::function<void()> prepare(const picojson::value& member) override;
    void set_aside() override;

    std::vector<entry> entries_;
    const picojson::array* array_ = nullptr;
};

// The keyed group "keyboard": texts by 32-bit key code, named in the file by number or by key name.
class LocalKeyText : public LocalTextGroup {
  public:
    explicit LocalKeyText(const char* name, LocalJson* source = nullptr);

    // The text for the key, or null; missing is set unless a text or a null was found (also for a key that
    // the file does not name).
    const WCHAR* find(uint32_t key, bool* missing);

  private:
    struct raw_entry {
        const picojson::value* value;
        std::string member;
    };
    struct entry {
        std::u16string text;
        int8_t state = ENTRY_UNDECODED;
        bool absent = false; // the file does not name the key
    };
    std::function<void()> prepare(const picojson::value& member) override;
    void set_aside() override;

    std::unordered_map<uint32_t, raw_entry> raw_;
    std::unordered_map<uint32_t, entry> decoded_;
};

// A key name accepted as a member name of "keyboard".
struct key_name {
    const char* name;
    uint32_t value;
};
// Every VK_ name with its value and the program's aliases, ended by an entry with a null name.
extern const key_name key_names[];

// The built-in display names of keys whose names do not come from the keyboard layout.
class KeyNameTable {
  public:
    struct source_entry {
        uint32_t key;
        const WCHAR* text;
    };
    KeyNameTable(const source_entry* source, uint32_t count);
    const WCHAR* find(uint32_t key, bool* missing);
    int32_t state() const;

  private:
    mutable std::mutex lock_;
    int32_t state_ = GROUP_NOT_LOADED;
    std::unordered_map<uint32_t, const WCHAR*> map_;
    const source_entry* source_;
    uint32_t count_;
};

// A group with its default list, as callers hold them.
struct LocalTextRef {
    LocalText* group;
    const default_list* defaults;
    const WCHAR* get(uint32_t id) const { return group->get(*defaults, id); }
};

// The program's groups.
extern LocalText local_app, local_system, local_saveload, local_pad_dinput, local_pad_xinput;
extern LocalKeyText local_keyboard;
extern KeyNameTable key_name_table;
extern const default_list default_app, default_system, default_saveload, default_pad_dinput,
    default_pad_xinput;
extern const LocalTextRef app_text, system_text, saveload_text, pad_dinput_text, pad_xinput_text;

// Translated texts are data: they are never handed to printf or compiled as a pattern as they stand.

// An argument of format_local.
using local_arg = std::variant<int64_t, uint64_t, double, std::u16string_view>;

// Substitutes the printf-style placeholders of a translated text, one argument each in order: %d %i %u %x
// %X %o %c %e %f %g %s %S with flags, width and precision (each at most 64). A placeholder whose argument
// is missing or of another kind shows the argument's plain text (or stays as written when none is left);
// "%%" is one '%'; %n and anything unknown stay as written. Nothing in the text is interpreted otherwise.
std::u16string format_local(std::u16string_view text, std::initializer_list<local_arg> args);

// The text with every regular-expression metacharacter escaped, so that it matches itself literally,
// also inside a bracket expression.
std::u16string regex_escape(std::u16string_view text);

} // namespace INTERNATIONAL
