#include "data/SectionCodecs.h"

#include "data/DropTables.h"
#include "data/GameState.h"
#include "data/MasterTables.h"
#include "data/SectionPrimitives.h"
#include "platform/win32/wstring.h"
#include "qlib/SystemTimer.h"
#include "qlib/HookRegistry.h"

#include <cstdio>
#include <cstdlib>

namespace quillon::data {

namespace {

using reader = section_reader_t;

// A document whose root is an array written by `fill`.
template <class F> void encode_array(tagged_bytes_t& out, F fill) {
    auto root = tagged_writer_t::begin_root(tagged_writer_t::array);
    fill(root);
    out = root.finish();
}

int32_t next_int(element_cursor_t& c, int32_t def) {
    return c.at_end() ? def : c.next().as_int_or(def);
}
// The next element read as an integer, when it converts (the element is consumed either way).
std::optional<int32_t> next_int_opt(element_cursor_t& c) {
    if (c.at_end())
        return std::nullopt;
    auto r = c.next().as_int();
    if (!r.valid)
        return std::nullopt;
    return r.value;
}
std::optional<uint32_t> next_uint_opt(element_cursor_t& c) {
    if (c.at_end())
        return std::nullopt;
    auto r = c.next().as_uint();
    if (!r.valid)
        return std::nullopt;
    return r.value;
}

// ---- ivalue, fvalue, svalue ----

void decode_ivalue(const tagged_value_t& root, std::vector<int32_t>& v) {
    element_cursor_t c(root);
    v.reserve(c.remaining());
    while (!c.at_end())
        v.push_back(c.next().as_int_or(0));
}
void encode_ivalue(const std::vector<int32_t>& v, tagged_bytes_t& out) {
    encode_array(out, [&](tagged_writer_t& w) {
        for (int32_t x : v)
            x == 0 ? w.write_null() : w.write_int(x);
    });
}

void decode_fvalue(const tagged_value_t& root, std::vector<double>& v) {
    element_cursor_t c(root);
    v.reserve(c.remaining());
    while (!c.at_end())
        v.push_back(c.next().as_double_or(0.0));
}
void encode_fvalue(const std::vector<double>& v, tagged_bytes_t& out) {
    encode_array(out, [&](tagged_writer_t& w) {
        for (double x : v)
            x == 0.0 ? w.write_null() : w.write_double(x);
    });
}

using wide_t = basic_string_t<char16_t>;
void decode_svalue(const tagged_value_t& root, std::vector<wide_t>& v) {
    element_cursor_t c(root);
    v.reserve(c.remaining());
    while (!c.at_end())
        v.push_back(c.next().as_wstring().value);
}
void encode_svalue(const std::vector<wide_t>& v, tagged_bytes_t& out) {
    encode_array(out, [&](tagged_writer_t& w) {
        for (const wide_t& s : v) {
            std::string utf8 = Utf16ToUtf8(s.c_str(), size_t(s.size()));
            w.put_utf8(utf8.data(), utf8.size());
        }
    });
}

// ---- pc ----

void decode_pc(const tagged_value_t& root, level_t& v) {
    element_cursor_t c(root);
    v.level = next_int(c, 1);
    v.best = next_int(c, 1);
    v.experience = next_int(c, 0);
}
void encode_pc(const level_t& v, tagged_bytes_t& out) {
    encode_array(out, [&](tagged_writer_t& w) {
        w.write_int(v.level);
        w.write_int(v.best);
        w.write_int(v.experience);
        w.write_int(0);
    });
}

// ---- sets and maps of ints ----

void decode_set(const tagged_value_t& root, int_set_t& v) {
    element_cursor_t c(root);
    while (!c.at_end())
        if (std::optional<int32_t> id = next_int_opt(c); id && *id != 0)
            v.insert(*id);
}
void encode_set(const int_set_t& v, tagged_bytes_t& out) {
    encode_array(out, [&](tagged_writer_t& w) {
        for (int32_t id : v)
            w.write_int(id);
    });
}

void decode_map(const tagged_value_t& root, int_map_t& v) {
    element_cursor_t c(root);
    while (c.remaining() >= 2) {
        std::optional<int32_t> key = next_int_opt(c);
        int32_t value = next_int(c, 0);
        if (key && *key != INT32_MIN)
            v[*key] = value;
    }
}
void encode_map(const int_map_t& v, tagged_bytes_t& out) {
    encode_array(out, [&](tagged_writer_t& w) {
        for (const auto& [key, value] : v) {
            w.write_int(key);
            w.write_int(value);
        }
    });
}

// ---- dvalet ----

void decode_dvalet(const tagged_value_t& root, std::map<int32_t, valet_t>& v) {
    element_cursor_t columns(root);
    element_cursor_t column[7];
    for (int k = 0; k < 7 && !columns.at_end(); ++k)
        column[k] = element_cursor_t(columns.next());
    while (!column[0].at_end()) {
        std::optional<int32_t> id = next_int_opt(column[0]);
        std::optional<int32_t> fields[6];
        for (int k = 1; k < 7; ++k)
            fields[k - 1] = next_int_opt(column[k]);
        if (!id || *id == 0)
            continue;
        auto [it, made] = v.try_emplace(*id);
        valet_t& valet = it->second;
        if (made) {
            valet.unit = *id;
            std::optional<info::unitinf_t> row = info::unit_row(*id);
            valet.transient = row && row->transient() ? 1 : 0;
        }
        int32_t* targets[6] = {&valet.level.level,      &valet.level.best,       &valet.level.experience,
                               &valet.youkon_points[1], &valet.youkon_points[2], &valet.youkon_points[3]};
        for (int k = 0; k < 6; ++k)
            if (fields[k])
                *targets[k] = *fields[k];
    }
}
void encode_dvalet(const std::map<int32_t, valet_t>& v, tagged_bytes_t& out) {
    encode_array(out, [&](tagged_writer_t& w) {
        for (int k = 0; k < 7; ++k) {
            auto column = w.begin_child(tagged_writer_t::array);
            for (const auto& [id, valet] : v) {
                const int32_t values[7] = {id,
                                           valet.level.level,
                                           valet.level.best,
                                           valet.level.experience,
                                           valet.youkon_points[1],
                                           valet.youkon_points[2],
                                           valet.youkon_points[3]};
                column.write_int(values[k]);
            }
            column.end();
        }
    });
}

// ---- rdrp ----

void decode_rdrp(const tagged_value_t& root, std::array<streak_rng_t, 2>& v) {
    element_cursor_t c(root);
    for (streak_rng_t& s : v) {
        if (c.at_end())
            break;
        if (std::optional<bool> b = reader::read_bool(c.next()))
            s.last = *b;
        if (std::optional<int32_t> streak = next_int_opt(c))
            s.streak = *streak;
        if (!c.at_end())
            if (std::optional<uint64_t> state = reader::read_uint64(c.next()))
                s.state.set_state(*state);
    }
}
void encode_rdrp(const std::array<streak_rng_t, 2>& v, tagged_bytes_t& out) {
    encode_array(out, [&](tagged_writer_t& w) {
        for (const streak_rng_t& s : v) {
            w.write_bool(s.last);
            w.write_int(s.streak);
            w.write_uint(s.state.state());
        }
    });
}

// ---- item lists ----

void decode_item_list(const tagged_value_t& root, item_list_t& list) {
    element_cursor_t c(root);
    if (!c.valid())
        return;
    if (c.at_end() || c.peek().is_array())
        list.limit = 0;
    else
        list.limit = c.next().as_uint_or(0);
    list.items.reserve(c.remaining());
    while (!c.at_end()) {
        const tagged_value_t& element = c.next();
        if (element.is_array())
            list.items.push_back(read_item(element));
    }
}
void decode_delivery(const tagged_value_t& root, item_list_t& list) {
    decode_item_list(root, list);
    list.limit = 0xFFFFFFFFu;
}
void encode_item_list(const item_list_t& list, tagged_bytes_t& out) {
    encode_array(out, [&](tagged_writer_t& w) {
        w.write_uint(list.limit);
        for (const item_t& item : list.items)
            if (item.id != 0)
                item.write(w);
    });
}

// ---- build ----

int32_t leading_number(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    int64_t value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > int64_t(INT32_MAX) + 1)
            return 0;
    }
    value = negative ? -value : value;
    return (value < INT32_MIN || value > INT32_MAX) ? 0 : int32_t(value);
}

void decode_build(const tagged_value_t& root, std::map<int32_t, valet_build_t>& v) {
    for_each_member(root, [&](std::string_view key, const tagged_value_t& value) {
        int32_t race = leading_number(key);
        element_cursor_t c(value);
        if (race == 0 || !c.valid())
            return;
        valet_build_t b;
        b.youriki = next_int(c, 0);
        b.youriki_rank = next_int(c, 0);
        for (int32_t& y : b.youkon)
            y = next_int(c, 0);
        b.best_exp = next_int(c, 0);
        v.emplace(race, b);
    });
}
void encode_build(const std::map<int32_t, valet_build_t>& v, tagged_bytes_t& out) {
    auto root = tagged_writer_t::begin_root(tagged_writer_t::object);
    for (const auto& [race, b] : v) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", int(race));
        root.put_string(key);
        auto row = root.begin_child(tagged_writer_t::array);
        row.write_int(b.youriki);
        row.write_int(b.youriki_rank);
        for (int32_t y : b.youkon)
            row.write_int(y);
        row.write_int(b.best_exp);
        row.end();
    }
    out = root.finish();
}

// ---- shortcut, result ----

void decode_shortcut(const tagged_value_t& root, shortcuts_t& v) {
    element_cursor_t c(root);
    if (c.at_end())
        return;
    element_cursor_t row(c.next());
    for (auto& slot : v) {
        int64_t word = row.at_end() ? 0 : reader::int64_or(row.next(), 0);
        slot = {int32_t(uint32_t(uint64_t(word))), int32_t(uint32_t(uint64_t(word) >> 32))};
    }
}
void encode_shortcut(const shortcuts_t& v, tagged_bytes_t& out) {
    encode_array(out, [&](tagged_writer_t& w) {
        auto row = w.begin_child(tagged_writer_t::array);
        for (const auto& [first, second] : v)
            row.write_int(int64_t((uint64_t(uint32_t(second)) << 32) | uint32_t(first)));
        row.end();
    });
}

void decode_result(const tagged_value_t& root, last_result_t& v) {
    element_cursor_t c(root);
    if (!c.valid())
        return;
    v.code = next_int(c, 0);
    v.value = next_int(c, 0);
    v.flags = c.at_end() ? 0u : c.next().as_uint_or(0);
    v.boss_alive = c.at_end() ? false : c.next().as_bool_or(false);
}
void encode_result(const last_result_t& v, tagged_bytes_t& out) {
    encode_array(out, [&](tagged_writer_t& w) {
        w.write_int(v.code);
        w.write_int(v.value);
        w.write_uint(v.flags);
        w.write_bool(v.boss_alive);
    });
}

// ---- conditions, status and valet states ----

void decode_conditions(element_cursor_t& c, condition_map_t& map) {
    element_cursor_t sources, passives, values;
    if (!c.at_end())
        sources = element_cursor_t(c.next());
    if (!c.at_end())
        passives = element_cursor_t(c.next());
    if (!c.at_end())
        values = element_cursor_t(c.next());
    while (!sources.at_end()) {
        std::optional<int32_t> source = next_int_opt(sources);
        int32_t passive = next_int(passives, 0);
        double value = values.at_end() ? 0.0 : values.next().as_double_or(0.0);
        if (!source || *source == 0)
            continue;
        condition_entry_t e;
        e.source = *source;
        e.passive = passive;
        e.value = value;
        int32_t kind = 0;
        auto [first, last] = info::passive_table().equal_range(*source);
        for (auto it = first; it != last; ++it)
            if ((*it).passive_id() == passive) {
                e.passive_row = (*it).data();
                kind = (*it).kind();
                break;
            }
        if (std::optional<info::conditioninf_t> condition = info::condition_row(*source))
            e.condition_row = condition->data();
        map.emplace(kind, e);
    }
}
void encode_conditions(tagged_writer_t& w, const condition_map_t& map) {
    auto sources = w.begin_child(tagged_writer_t::array);
    for (const auto& [kind, e] : map)
        sources.write_int(e.source);
    sources.end();
    auto passives = w.begin_child(tagged_writer_t::array);
    for (const auto& [kind, e] : map)
        passives.write_int(e.passive);
    passives.end();
    auto values = w.begin_child(tagged_writer_t::array);
    for (const auto& [kind, e] : map)
        values.write_double(e.value);
    values.end();
}

void decode_valet_state(const tagged_value_t& root, valet_state_value_t& v) {
    element_cursor_t c(root);
    if (!c.at_end())
        v.hp = c.next().as_double_or(v.hp);
    decode_conditions(c, v.conditions);
    v.extra = next_int(c, v.extra);
}
void encode_valet_state(const valet_state_value_t& v, tagged_bytes_t& out) {
    encode_array(out, [&](tagged_writer_t& w) {
        w.write_double(v.hp);
        encode_conditions(w, v.conditions);
        w.write_int(v.extra);
    });
}

void decode_status(const tagged_value_t& root, status_t& v) {
    element_cursor_t c(root);
    if (!c.at_end()) {
        element_cursor_t player(c.next());
        if (!player.at_end())
            v.hp = player.next().as_double_or(v.hp);
        v.mp = next_int(player, v.mp);
        v.tp = next_int(player, v.tp);
        if (!player.at_end())
            v.carried = reader::float_or(player.next(), v.carried);
        decode_conditions(player, v.conditions);
    }
    while (!c.at_end()) {
        const tagged_value_t& element = c.next();
        element_cursor_t entry(element);
        if (!entry.valid())
            continue;
        std::optional<int32_t> id = next_int_opt(entry);
        if (!id || *id == 0)
            continue;
        byte_span_t bytes = entry.at_end() ? byte_span_t{} : reader::read_pair(entry.next());
        v.valet_state(*id).load(bytes.first, bytes.size());
    }
}
void encode_status(const status_t& v, tagged_bytes_t& out) {
    encode_array(out, [&](tagged_writer_t& w) {
        auto player = w.begin_child(tagged_writer_t::array);
        player.write_double(v.hp);
        player.write_int(v.mp);
        player.write_int(v.tp);
        player.write_float(v.carried);
        encode_conditions(player, v.conditions);
        player.end();
        for (const auto& [id, state] : v.valet_states) {
            auto entry = w.begin_child(tagged_writer_t::array);
            entry.write_int(id);
            const tagged_bytes_t& bytes = const_cast<valet_state_t&>(state).encoded();
            entry.put_binary(bytes.data(), bytes.data() + bytes.size());
            entry.end();
        }
    });
}

// ---- dungeon and its identification memory ----

void decode_identified(const tagged_value_t& root, identified_map_t& v) {
    element_cursor_t c(root);
    while (c.remaining() >= 2) {
        std::optional<int32_t> id = next_int_opt(c);
        const tagged_value_t& value = c.next();
        if (!id || *id == 0)
            continue;
        if (std::optional<int64_t> number = reader::integer_tag(value)) {
            int64_t n = *number;
            v[*id] = {uint8_t((n < 0 ? -n : n) & 0xFF), uint8_t(n < 0 ? 1 : 0)};
        } else if (std::optional<bool> flag = reader::boolean_tag(value)) {
            v[*id] = {uint8_t(*flag ? 2 : 1), 1};
        }
    }
}
void encode_identified(const identified_map_t& v, tagged_bytes_t& out) {
    encode_array(out, [&](tagged_writer_t& w) {
        for (const auto& [id, e] : v) {
            w.write_int(id);
            w.write_int(e.flag ? -int32_t(e.state) : int32_t(e.state));
        }
    });
}

// Empty: the program's clock.
std::function<double()> dungeon_clock;
QUILLON_HOOK("data", "set_dungeon_clock_for_testing", dungeon_clock, dungeon_clock = nullptr);

void decode_dungeon(const tagged_value_t& root, dungeon_t& d) {
    element_cursor_t c(root);
    auto uint_field = [&](uint32_t& field) {
        if (std::optional<uint32_t> v = next_uint_opt(c))
            field = *v;
    };
    auto int_field = [&](int32_t& field) {
        if (std::optional<int32_t> v = next_int_opt(c))
            field = *v;
    };
    auto bool_field = [&](uint8_t& field) {
        if (c.at_end())
            return;
        if (std::optional<bool> b = reader::read_bool(c.next()))
            field = *b ? 1 : 0;
    };
    auto seed = [&](int k) { uint_field(d.seed[k].x); };
    auto skip = [&] { c.skip(); };
    uint32_t first = uint32_t(d.first);
    uint_field(first);
    d.first = int32_t(first);
    d.identified.set_empty();
    byte_span_t identified = c.at_end() ? byte_span_t{} : reader::read_pair(c.next());
    d.identified.load(identified.first, identified.size());
    for (int k : {1, 2, 4, 5, 6, 3, 7, 8, 9, 10, 11, 12})
        seed(k);
    bool_field(d.flag_a);
    for (int k : {13, 15, 16, 17})
        seed(k);
    int_field(d.after_seed17[0]);
    uint32_t word = uint32_t(d.after_seed17[1]);
    uint_field(word);
    d.after_seed17[1] = int32_t(word);
    int_field(d.after_seed17[2]);
    word = uint32_t(d.after_seed17[3]);
    uint_field(word);
    d.after_seed17[3] = int32_t(word);
    seed(18);
    seed(19);
    int_field(d.cell[0]);
    int_field(d.cell[1]);
    seed(20);
    seed(14);
    if (!c.at_end()) { // marks: flat triples
        element_cursor_t marks(c.next());
        while (!marks.at_end()) {
            std::optional<int32_t> key = next_int_opt(marks);
            auto [it, made] = d.marks.try_emplace(key ? *key : 0, 0xFFFFFFFFu, -1);
            if (std::optional<uint32_t> f = next_uint_opt(marks))
                it->second.first = *f;
            if (std::optional<int32_t> s = next_int_opt(marks))
                it->second.second = *s;
        }
    }
    seed(21);
    skip(); // the placeholder
    for (int k : {22, 23, 24})
        seed(k);
    int_field(d.after_seed24);
    bool_field(d.after_marks);
    seed(25);
    int_field(d.after_seed25);
    int_field(d.after_byte_b[0]);
    bool_field(d.byte_b);
    int_field(d.after_byte_b[1]);
    seed(26);
    if (!c.at_end()) { // block
        const tagged_value_t& element = c.next();
        if (reader::is_null(element)) {
            d.block.reset();
        } else {
            d.block = std::make_unique<std::array<int32_t, 8>>(dungeon_t::block_defaults);
            element_cursor_t values(element);
            for (int32_t& v : *d.block)
                if (std::optional<int32_t> x = next_int_opt(values))
                    v = *x;
        }
    }
    skip(); // the constant
    seed(27);
    seed(28);
    if (!c.at_end())
        d.value8 = c.next().as_double_or(d.value8);
    int_field(d.after_value8[1]);
    uint32_t flags = uint32_t(d.byte_flags[0]) | uint32_t(d.byte_flags[1]) << 8 |
                     uint32_t(d.byte_flags[2]) << 16 | uint32_t(d.byte_flags[3]) << 24;
    uint_field(flags);
    for (int k = 0; k < 4; ++k)
        d.byte_flags[k] = uint8_t(flags >> (8 * k));
    seed(29);
    int_field(d.counter);
    // Two loads of one save continue these two streams from slightly different points.
    double now = dungeon_clock ? dungeon_clock() : SystemTimer::now();
    uint64_t n = now > 0 && now < 1e18 ? uint64_t(now * 10.0) : 0;
    d.seed[4].discard(n % 7);
    d.seed[5].discard(n % 13);
}

void encode_dungeon(const dungeon_t& d, tagged_bytes_t& out) {
    encode_array(out, [&](tagged_writer_t& w) {
        auto seed = [&](int k) { w.write_uint(d.seed[k].x); };
        w.write_uint(uint32_t(d.first));
        const tagged_bytes_t& identified = const_cast<section_t<identified_map_t>&>(d.identified).encoded();
        w.put_binary(identified.data(), identified.data() + identified.size());
        for (int k : {1, 2, 4, 5, 6, 3, 7, 8, 9, 10, 11, 12})
            seed(k);
        w.write_bool(d.flag_a != 0);
        for (int k : {13, 15, 16, 17})
            seed(k);
        w.write_int(d.after_seed17[0]);
        w.write_uint(uint32_t(d.after_seed17[1]));
        w.write_int(d.after_seed17[2]);
        w.write_uint(uint32_t(d.after_seed17[3]));
        seed(18);
        seed(19);
        w.write_int(d.cell[0]);
        w.write_int(d.cell[1]);
        seed(20);
        seed(14);
        if (d.marks.empty()) {
            w.write_null();
        } else {
            auto marks = w.begin_child(tagged_writer_t::array);
            for (const auto& [key, value] : d.marks) {
                marks.write_int(key);
                marks.write_uint(value.first);
                marks.write_int(value.second);
            }
            marks.end();
        }
        seed(21);
        w.write_null();
        for (int k : {22, 23, 24})
            seed(k);
        w.write_int(d.after_seed24);
        w.write_bool(d.after_marks != 0);
        seed(25);
        w.write_int(d.after_seed25);
        w.write_int(d.after_byte_b[0]);
        w.write_bool(d.byte_b != 0);
        w.write_int(d.after_byte_b[1]);
        seed(26);
        if (!d.block) {
            w.write_null();
        } else {
            auto block = w.begin_child(tagged_writer_t::array);
            for (int32_t v : *d.block)
                block.write_int(v);
            block.end();
        }
        w.write_uint(0xBEEFBEEFu);
        seed(27);
        seed(28);
        w.write_double(d.value8);
        w.write_int(d.after_value8[1]);
        w.write_uint(uint32_t(d.byte_flags[0]) | uint32_t(d.byte_flags[1]) << 8 |
                     uint32_t(d.byte_flags[2]) << 16 | uint32_t(d.byte_flags[3]) << 24);
        seed(29);
        w.write_int(d.counter);
    });
}

} // namespace

void set_dungeon_clock_for_testing(std::function<double()> clock) {
    dungeon_clock = std::move(clock);
}

void attach_section_codecs(game_sections_t& s) {
    s.ivalue.decoder = &decode_ivalue;
    s.ivalue.encoder = &encode_ivalue;
    s.fvalue.decoder = &decode_fvalue;
    s.fvalue.encoder = &encode_fvalue;
    s.svalue.decoder = &decode_svalue;
    s.svalue.encoder = &encode_svalue;
    s.pc.decoder = &decode_pc;
    s.pc.encoder = &encode_pc;
    for (section_t<int_set_t>* set : {&s.exist, &s.avalet, &s.kill, &s.notimport}) {
        set->decoder = &decode_set;
        set->encoder = &encode_set;
    }
    s.dvalet.decoder = &decode_dvalet;
    s.dvalet.encoder = &encode_dvalet;
    for (section_map_t* map : {&s.cvalet, &s.vyriki, &s.ryriki, &s.bexp}) {
        map->decoder = &decode_map;
        map->encoder = &encode_map;
    }
    s.rdrp.decoder = &decode_rdrp;
    s.rdrp.encoder = &encode_rdrp;
    for (item_section_t* list : {&s.items, &s.strage, &s.delivery}) {
        list->decoder = &decode_item_list;
        list->encoder = &encode_item_list;
    }
    s.delivery.decoder = &decode_delivery;
    s.build.decoder = &decode_build;
    s.build.encoder = &encode_build;
    s.shortcut.decoder = &decode_shortcut;
    s.shortcut.encoder = &encode_shortcut;
    s.result.decoder = &decode_result;
    s.result.encoder = &encode_result;
}

void attach_valet_state_codec(section_t<valet_state_value_t>& holder) {
    holder.decoder = &decode_valet_state;
    holder.encoder = &encode_valet_state;
}

void attach_identified_codec(section_t<identified_map_t>& holder) {
    holder.decoder = &decode_identified;
    holder.encoder = &encode_identified;
}

void attach_status_codec(section_t<status_t>& holder) {
    holder.decoder = &decode_status;
    holder.encoder = &encode_status;
}

void attach_dungeon_codec(section_t<dungeon_t>& holder) {
    holder.decoder = &decode_dungeon;
    holder.encoder = &encode_dungeon;
}

// ---- inline elements of the blob ----

void write_inf(tagged_writer_t& array) {
    const info::dungeon_style_t& s = info::dungeon_style();
    array.write_bool(s.maze_like > 0);
    array.write_int(s.maze_param);
    array.write_int(s.maze_like);
    array.write_int(s.style);
    array.write_bool(s.maze_flag);
}

void read_inf(const tagged_value_t& array) {
    element_cursor_t c(array);
    bool maze = c.at_end() ? false : c.next().as_bool_or(false);
    int32_t param = next_int(c, 0);
    int32_t maze_like = next_int(c, maze ? 1 : 0);
    int32_t style = next_int(c, 0);
    bool flag = c.at_end() ? false : c.next().as_bool_or(false);
    info::set_dungeon_style(style, maze_like, param, flag);
}

void write_dung2(tagged_writer_t& w, const dung2_t& d) {
    w.write_int(d.bound);
    if (d.pairs.empty()) {
        w.write_null();
    } else {
        auto pairs = w.begin_child(tagged_writer_t::array);
        pairs.write_uint(2u);
        for (const auto& [first, second] : d.pairs) {
            pairs.write_int(first);
            pairs.write_uint(second);
        }
        pairs.end();
    }
    w.write_bool(d.flag);
    w.write_int(d.count_a);
    w.write_uint(uint32_t(d.id));
    w.write_int(d.id2);
    if (d.queue.empty()) {
        w.write_null();
    } else {
        auto queue = w.begin_child(tagged_writer_t::array);
        for (int32_t v : d.queue)
            queue.write_uint(uint32_t(v));
        queue.end();
    }
    w.write_int(d.count_b);
    if (d.entries.empty()) {
        w.write_null();
    } else {
        auto entries = w.begin_child(tagged_writer_t::array);
        for (const auto& [key, value] : d.entries) {
            auto entry = entries.begin_child(tagged_writer_t::array);
            entry.write_int(key);
            entry.write_uint(value.first);
            entry.write_int(value.second);
            entry.end();
        }
        entries.end();
    }
    if (d.reservations.empty()) {
        w.write_null();
    } else {
        auto list = w.begin_child(tagged_writer_t::array);
        int32_t written_kind = 0;
        for (const auto& [kind, record] : d.reservations) {
            if (record->kind != written_kind) {
                list.write_int(record->kind);
                written_kind = record->kind;
            }
            auto values = list.begin_child(tagged_writer_t::array);
            record->write(values);
            values.end();
        }
        list.end();
    }
}

void read_dung2(const tagged_value_t& array, dung2_t& d) {
    element_cursor_t c(array);
    d.bound = next_int(c, d.bound);
    if (!c.at_end()) {
        element_cursor_t pairs(c.next());
        if (!pairs.at_end()) {
            int32_t w = next_int(pairs, 0);
            if (w >= 2) {
                // Whole records of w elements only; a width past the array leaves no record.
                while (pairs.remaining() >= size_t(w)) {
                    int32_t first = next_int(pairs, 0);
                    uint32_t second = pairs.next().as_uint_or(0xFFFFFFFFu);
                    for (int32_t k = 2; k < w; ++k)
                        pairs.skip();
                    if (first != 0 && second != 0xFFFFFFFFu)
                        d.pairs.emplace_back(first, second);
                }
            }
        }
    }
    if (!c.at_end())
        d.flag = c.next().as_bool_or(d.flag);
    d.count_a = next_int(c, d.count_a);
    if (std::optional<uint32_t> id = next_uint_opt(c))
        d.id = int32_t(*id);
    d.id2 = next_int(c, d.id2);
    if (!c.at_end()) {
        element_cursor_t queue(c.next());
        while (!queue.at_end()) {
            uint32_t v = queue.next().as_uint_or(0xFFFFFFFFu);
            if (v != 0xFFFFFFFFu)
                d.queue.push_back(int32_t(v));
        }
    }
    d.count_b = next_int(c, d.count_b);
    if (!c.at_end()) {
        element_cursor_t entries(c.next());
        while (!entries.at_end()) {
            element_cursor_t entry(entries.next());
            if (entry.at_end())
                continue;
            int32_t key = next_int(entry, 0);
            if (key == 0)
                continue;
            auto [it, made] = d.entries.try_emplace(key, 0xFFFFFFFFu, -1);
            if (std::optional<uint32_t> f = next_uint_opt(entry))
                it->second.first = *f;
            if (std::optional<int32_t> s = next_int_opt(entry))
                it->second.second = *s;
        }
    }
    if (!c.at_end()) {
        element_cursor_t list(c.next());
        int32_t kind = 0;
        while (!list.at_end()) {
            const tagged_value_t& element = list.next();
            if (!element.is_array()) {
                int32_t k = element.as_int_or(0);
                if (k >= 1 && k <= 3)
                    kind = k;
                continue;
            }
            if (kind == 0)
                continue;
            std::unique_ptr<reserve_t<0>> record = make_reserve(kind);
            element_cursor_t values(element);
            record->read(values);
            d.reservations.emplace(kind, std::move(record));
        }
    }
}

} // namespace quillon::data
