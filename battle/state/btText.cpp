#include "battle/state/btText.h"

#include "data/BattleTextSource.h"
#include "qlib/Lock.h"
#include "qlib/qdlDiagnostics.h"
#include "qlib/qdlFLD.h"
#include "qlib/string_cast.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quillon::btText {

namespace {

constexpr const char* kTextSource = "battle/btText";

struct group_t {
    std::unordered_map<int32_t, entry_t> singles;
    std::unordered_map<int32_t, std::vector<entry_t>> lists;
};

struct table_t {
    std::unordered_map<int32_t, group_t> groups;
    bool needs_load = true;
};

table_t& table() {
    static table_t t;
    return t;
}

CriticalSection& table_lock() {
    static CriticalSection section;
    return section;
}
// The lock exists from start-up, before any thread may ask for it.
[[maybe_unused]] CriticalSection& early_lock = table_lock();

void assert_window_thread() {
    assert(fld_detail::on_window_thread() && "battle texts are read on the window thread");
}

// A member name as a signed decimal number: leading blanks and one sign, digits up to the first other
// character, none reads 0, clamped to 32 bits.
int32_t read_number(std::string_view name) {
    size_t i = 0;
    while (i < name.size() && (name[i] == ' ' || (name[i] >= '\t' && name[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < name.size() && (name[i] == '+' || name[i] == '-'))
        negative = name[i++] == '-';
    int64_t value = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        value = value * 10 + (name[i] - '0');
        if (value > int64_t(INT32_MAX) + 1)
            value = int64_t(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Identical texts share one string block while loading.
struct pool_t {
    struct hash_t {
        size_t operator()(const basic_string_t<char8_t>& s) const {
            return std::hash<std::u8string_view>()(std::u8string_view(s.c_str(), size_t(s.length())));
        }
    };
    struct equal_t {
        bool operator()(const basic_string_t<char8_t>& a, const basic_string_t<char8_t>& b) const {
            return std::u8string_view(a.c_str(), size_t(a.length())) ==
                   std::u8string_view(b.c_str(), size_t(b.length()));
        }
    };
    std::unordered_set<basic_string_t<char8_t>, hash_t, equal_t> texts{8};

    pool_t() { texts.max_load_factor(1.0f); }
    basic_string_t<char8_t> share(basic_string_t<char8_t> text) {
        return *texts.insert(std::move(text)).first;
    }
};

bool is_string(const data::tagged_value_t& v) {
    if (!v.is_scalar() || !v.tag())
        return false;
    const uint8_t type = *v.tag() & 0x0F;
    return type == 7 || type == 11;
}

bool is_null(const data::tagged_value_t& v) {
    return v.is_scalar() && v.tag() && (*v.tag() & 0x0F) == 1;
}

void text_warn(int line, const std::u16string& text) {
    data::report_warning(kTextSource, line, text);
}

void load_group(group_t& group, const data::tagged_value_t& members, pool_t& pool) {
    for (data::tagged_value_t member : members) {
        const int32_t id = read_number(member.key());
        if (is_string(member)) {
            group.singles[id] = entry_t(pool.share(member.to_text().value));
            continue;
        }
        if (member.is_array()) {
            const uint32_t count = member.size();
            if (count == 0)
                continue;
            group.singles[id] = entry_t(pool.share(member.at(0).to_text().value));
            if (count >= 2) {
                std::vector<entry_t>& list = group.lists[id];
                list.reserve(list.size() + count);
                for (data::tagged_value_t element : member)
                    list.emplace_back(is_null(element) ? basic_string_t<char8_t>()
                                                       : pool.share(element.to_text().value));
            }
            continue;
        }
        std::u16string text = u"btText unknown value type. ";
        const std::string_view key = member.key();
        text += std::u16string(key.begin(), key.end());
        text_warn(154, text);
    }
}

void load_locked() {
    table_t& t = table();
    const data::load_request_t request{u"btText"};
    data::load_result_t file = data::load_tagged_file(request);
    if (!file.block) {
        text_warn(165, u"btText load error.");
        return;
    }
    const data::tagged_value_t root = file.root();
    if (!root.is_object()) {
        text_warn(162, u"btText unknown root type.");
    } else {
        pool_t pool;
        for (data::tagged_value_t member : root) {
            if (!member.is_object()) {
                text_warn(158, u"btText unknown group type.");
                continue;
            }
            load_group(t.groups[read_number(member.key())], member, pool);
        }
    }
    file.document = data::tagged_document_t();
    LocalFree(file.block);
}

// ---- markup scanners ----

// "<w(...)>" gives way to the word it carries; the word runs to the first '>' and is not empty.
void replace_word_tags(std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == u'<' && i + 1 < text.size() && text[i + 1] == u'w') {
            const size_t close = text.find(u'>', i + 2);
            if (close != std::u16string::npos && close > i + 2) {
                out.append(text, i + 2, close - i - 2);
                i = close + 1;
                continue;
            }
        }
        out.push_back(text[i++]);
    }
    text.swap(out);
}

// "<d>", "<s>", "<w>", "<i>", each with at most one further character before the '>', are removed.
void remove_display_tags(std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        if (text[i] == u'<' && i + 1 < n) {
            const char16_t c = text[i + 1];
            if (c == u'd' || c == u's' || c == u'w' || c == u'i') {
                if (i + 2 < n && text[i + 2] == u'>') {
                    i += 3;
                    continue;
                }
                if (i + 3 < n && text[i + 2] != u'>' && text[i + 3] == u'>') {
                    i += 4;
                    continue;
                }
            }
        }
        out.push_back(text[i++]);
    }
    text.swap(out);
}

// Where `tag` (not empty) next starts in `text` at or after `from`, or npos. The first character is looked
// for four at a time: a lane of the xor with that character is zero where it matches, and the lowest lane
// flagged by the borrow test is always a true match.
size_t find_tag(std::u16string_view text, size_t from, std::u16string_view tag) {
    if (text.size() < tag.size())
        return std::u16string_view::npos;
    const size_t last = text.size() - tag.size();
    constexpr uint64_t kOnes = 0x0001000100010001ull, kHighs = 0x8000800080008000ull;
    const uint64_t lanes = kOnes * tag[0];
    for (size_t at = from; at <= last; ++at) {
        if (last - at >= 3) {
            uint64_t word;
            std::memcpy(&word, text.data() + at, sizeof word);
            const uint64_t x = word ^ lanes;
            const uint64_t hit = (x - kOnes) & ~x & kHighs;
            if (hit == 0) {
                at += 3;
                continue;
            }
            at += size_t(std::countr_zero(hit)) / 16;
        } else if (text[at] != tag[0]) {
            continue;
        }
        if (std::char_traits<char16_t>::compare(text.data() + at + 1, tag.data() + 1, tag.size() - 1) == 0)
            return at;
    }
    return std::u16string_view::npos;
}

// Replaces every `tag` by colour, value and colour end (no marks without a colour), in place: the text grows
// (or shrinks) once and its pieces move within it, so a message filled tag after tag keeps one buffer.
void replace_all(std::u16string& text, std::u16string_view tag, std::u16string_view value,
                 const char16_t* colour) {
    size_t at = find_tag(text, 0, tag);
    if (at == std::u16string::npos)
        return;
    std::u16string_view open = colour ? std::u16string_view(colour) : std::u16string_view();
    const std::u16string_view close = colour ? std::u16string_view(colour_end) : std::u16string_view();
    // A value or colour read out of the text itself is copied first: the text is rewritten under it.
    const auto inside = [&text](std::u16string_view part) {
        return !part.empty() && std::less_equal<>()(text.data(), part.data()) &&
               std::less<>()(part.data(), text.data() + text.size());
    };
    std::u16string own_value, own_open;
    if (inside(value)) {
        own_value.assign(value);
        value = own_value;
    }
    if (inside(open)) {
        own_open.assign(open);
        open = own_open;
    }
    // Where each tag starts in the text as it stands (tags found after a replacement's end, never inside it).
    thread_local std::vector<size_t> found;
    found.clear();
    for (; at != std::u16string::npos; at = find_tag(text, at + tag.size(), tag))
        found.push_back(at);
    const size_t piece = open.size() + value.size() + close.size();
    const size_t old_size = text.size(), count = found.size();
    const auto put = [&](char16_t* to) {
        to = std::copy(open.begin(), open.end(), to);
        to = std::copy(value.begin(), value.end(), to);
        std::copy(close.begin(), close.end(), to);
    };
    if (piece <= tag.size()) {
        // Shrinking: move each piece toward the front, first to last.
        char16_t* data = text.data();
        size_t to = found[0];
        for (size_t k = 0; k < count; ++k) {
            put(data + to);
            to += piece;
            const size_t from = found[k] + tag.size();
            const size_t end = k + 1 < count ? found[k + 1] : old_size;
            std::char_traits<char16_t>::move(data + to, data + from, end - from);
            to += end - from;
        }
        text.resize(to);
        return;
    }
    // Growing: make room at the end once, then move each piece toward the back, last to first.
    text.resize(old_size + count * (piece - tag.size()));
    char16_t* data = text.data();
    size_t end = old_size;
    for (size_t k = count; k-- > 0;) {
        const size_t from = found[k] + tag.size();
        const size_t shift = (k + 1) * (piece - tag.size());
        std::char_traits<char16_t>::move(data + from + shift, data + from, end - from);
        put(data + found[k] + k * (piece - tag.size()));
        end = found[k];
    }
}

constexpr std::u16string_view kTags[8] = {u"<unit>", u"<skill>", u"<item>", u"<item2>",
                                          u"<trap>", u"<num>",   u"<str>",  u"<col>"};

std::u16string_view text_view_of(const char16_t* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

std::u16string_view text_view_of(const basic_string_t<char16_t>& text) {
    return std::u16string_view(text.c_str() ? text.c_str() : u"", size_t(text.length()));
}

bool friendly_race(int32_t race) {
    return race == 10 || race == 20 || race == 30;
}

} // namespace

// ---- entries ----

entry_t& entry_t::operator=(const entry_t& other) {
    if (this != &other) {
        text = other.text;
        ansi_form.reset();
        wide_form.reset();
    }
    return *this;
}

const basic_string_t<char16_t>& entry_t::wide(const entry_t* entry) {
    static const basic_string_t<char16_t> empty;
    if (!entry)
        return empty;
    if (!entry->wide_form)
        entry->wide_form =
            std::make_unique<basic_string_t<char16_t>>(string_cast_t<char16_t, char8_t>::cast(entry->text));
    return *entry->wide_form;
}

const basic_string_t<char>& entry_t::ansi(const entry_t* entry) {
    static const basic_string_t<char> empty;
    if (!entry)
        return empty;
    if (!entry->ansi_form)
        entry->ansi_form =
            std::make_unique<basic_string_t<char>>(string_cast_t<char, char8_t>::cast(entry->text));
    return *entry->ansi_form;
}

// ---- the table ----

void load() {
    table_t& t = table();
    CriticalSectionLock lock(table_lock());
    if (!t.needs_load)
        return;
    t.needs_load = false;
    load_locked();
}

const entry_t* text(int32_t group, text_id id) {
    return text_at(group, id, 0);
}

const entry_t* text_at(int32_t group, text_id id, uint32_t n) {
    assert_window_thread();
    table_t& t = table();
    if (t.needs_load)
        load();
    auto g = t.groups.find(group);
    if (g == t.groups.end())
        return nullptr;
    if (n == 0) {
        auto e = g->second.singles.find(id);
        return e == g->second.singles.end() ? nullptr : &e->second;
    }
    auto l = g->second.lists.find(id);
    if (l == g->second.lists.end() || n >= l->second.size())
        return nullptr;
    return &l->second[n];
}

void reset() {
    assert_window_thread();
    CriticalSectionLock lock(table_lock());
    table_t& t = table();
    t.groups.clear();
    t.needs_load = true;
}

const basic_string_t<char16_t>& name(text_id id) {
    return entry_t::wide(text(1, id));
}

// ---- messages ----

message_t expand(text_id id, uint32_t n) {
    const basic_string_t<char16_t>& wide = entry_t::wide(text_at(2, id, n));
    message_t message{std::u16string(text_view_of(wide))};
    replace_word_tags(message.text);
    remove_display_tags(message.text);
    return message;
}

message_t& message_t::put_tag(uint32_t tag, std::u16string_view value, const char16_t* colour) {
    if (tag >= 8)
        return *this;
    std::u16string_view pattern = kTags[tag];
    if (tag == 2)
        pattern = item_uses++ == 0 ? kTags[2] : kTags[3];
    replace_all(text, pattern, value, colour);
    return *this;
}

message_t& message_t::put_tag(uint32_t tag, const char16_t* value, const char16_t* colour) {
    return put_tag(tag, text_view_of(value), colour);
}

message_t& message_t::put_tag(uint32_t tag, const basic_string_t<char16_t>& value, const char16_t* colour) {
    return put_tag(tag, text_view_of(value), colour);
}

message_t& message_t::put_unit_coloured(int32_t race, const char16_t* colour) {
    return put_tag(0, name(race), colour);
}

message_t& message_t::put_unit(int32_t race) {
    return put_unit_coloured(race, friendly_race(race) ? colour_friend : colour_foe);
}

message_t& message_t::put_skill(text_id id) {
    return put_tag(1, name(id), colour_skill);
}

message_t& message_t::put_name(text_id id) {
    coloured_text_id_name(*this, id);
    return *this;
}

message_t& message_t::put_num(int32_t value) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    char16_t wide[16];
    for (char* p = digits; p != end; ++p)
        wide[p - digits] = char16_t(*p);
    return put_tag(5, std::u16string_view(wide, size_t(end - digits)), nullptr);
}

message_t& message_t::put_col(const char16_t* colour) {
    return put_tag(7, colour, nullptr);
}

message_t& message_t::put_str(const char16_t* value) {
    return put_tag(6, value, nullptr);
}

message_t& message_t::put_str(const basic_string_t<char16_t>& value) {
    return put_tag(6, value, nullptr);
}

void coloured_text_id_name(message_t& message, text_id id) {
    const uint32_t kind = uint32_t(id) >> 24;
    if (kind == 0)
        message.put_unit(id);
    else if (kind == 1)
        message.put_tag(4, name(id), colour_trap);
    else if (kind == 0x10 || kind == 0x12)
        message.put_tag(1, name(id), colour_skill);
    else if (kind >= 2 && kind <= 8)
        message.put_tag(2, name(id), colour_item);
}

// ---- the game data's seam ----

namespace {

std::optional<std::u16string> optional_text(const entry_t* entry) {
    if (!entry)
        return std::nullopt;
    return std::u16string(text_view_of(entry_t::wide(entry)));
}

class text_source_t : public data::battle_text_source_t {
  public:
    std::optional<std::u16string> text(int32_t group, int32_t id) override {
        return optional_text(btText::text(group, id));
    }
    std::optional<std::u16string> text_at(int32_t group, int32_t id, int32_t n) override {
        if (n < 0)
            return std::nullopt;
        return optional_text(btText::text_at(group, id, uint32_t(n)));
    }
    std::optional<std::u16string> form(int32_t group, int32_t id, int32_t k) override {
        return text_at(group, id, k);
    }
    void put_tag(std::u16string& text, int32_t tag, const std::u16string& value,
                 const char16_t* colour) override {
        if (tag < 0)
            return;
        message_t message{std::move(text)};
        message.put_tag(uint32_t(tag), std::u16string_view(value), colour);
        text = std::move(message.text);
    }
    std::u16string expand(int32_t id, uint32_t n) override { return btText::expand(id, n).text; }
    void put_unit_coloured(std::u16string& text, int32_t race, const char16_t* colour) override {
        message_t message{std::move(text)};
        message.put_unit_coloured(race, colour);
        text = std::move(message.text);
    }
};

} // namespace

void install_text_source() {
    static text_source_t source;
    data::set_battle_texts(&source);
}

} // namespace quillon::btText
