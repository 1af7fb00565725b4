#include "battle/logic/range_table.h"

#include "battle/unit/unit_t.h"
#include "data/GameState.h"
#include "data/MasterRows.h"
#include "qlib/qdlDiagnostics.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <tuple>

namespace quillon::battle::logic {

namespace {

struct range_store_t {
    rangeinf_t::table_t table;
    // Entries by id, then by volume (signed order), for the volume walk and the modifier raise.
    std::map<int32_t, std::map<int32_t, rangeinf_t*>> by_id;
};

std::unique_ptr<range_store_t>& store_slot() {
    static std::unique_ptr<range_store_t> store;
    return store;
}

void index_store(range_store_t& store) {
    store.by_id.clear();
    for (auto& [key, entry] : store.table)
        store.by_id[key.id][key.volume] = &entry;
}

range_store_t& store() {
    std::unique_ptr<range_store_t>& slot = store_slot();
    if (!slot) {
        slot = std::make_unique<range_store_t>();
        data::load_request_t request{u"btRange", false, false};
        data::run_guarded_load(request, [&] {
            data::load_result_t file = data::load_tagged_file(request);
            if (file.block) {
                slot->table = rangeinf_t::read_table(
                    static_cast<const uint8_t*>(static_cast<void*>(file.block)), file.size);
                LocalFree(file.block);
            }
        });
        index_store(*slot);
    }
    return *slot;
}

// A decimal member name as a 32-bit id (signed, or unsigned up to 0xFFFFFFFF); false for anything else.
bool parse_key(std::string_view text, int32_t& out) {
    int64_t value = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || text.empty())
        return false;
    if (value < INT32_MIN || value > int64_t(UINT32_MAX))
        return false;
    out = int32_t(uint32_t(value));
    return true;
}

// An element of an offset array: an integer that fits, else the unset value.
int32_t offset_value(const data::tagged_value_t& value) {
    if (!value.is_scalar() || !value.tag())
        return INT32_MIN;
    const unsigned code = data::tag_code(*value.tag());
    if (code != data::tag_int && code != data::tag_uint)
        return INT32_MIN;
    data::result_t<int32_t> r = value.as_int();
    return r.valid ? r.value : INT32_MIN;
}

// A flat offset array [dx0, dy0, dx1, dy1, ...]; an odd last element is ignored, a non-array gives none.
offset_list_t read_offsets(const data::tagged_value_t& value) {
    offset_list_t out;
    if (!value.is_array())
        return out;
    out.reserve(value.size() / 2);
    bool have_x = false;
    int32_t x = 0;
    for (data::tagged_value_t element : value) {
        const int32_t v = offset_value(element);
        if (!have_x) {
            x = v;
            have_x = true;
        } else {
            out.push_back({x, v});
            have_x = false;
        }
    }
    return out;
}

// Unset coordinates stay unset under every sum and negation.
int32_t neg(int32_t v) {
    return v == INT32_MIN ? INT32_MIN : -v;
}
int32_t add(int32_t v, int32_t d) {
    if (v == INT32_MIN)
        return INT32_MIN;
    const int64_t r = int64_t(v) + d;
    return (r < INT32_MIN || r > INT32_MAX) ? INT32_MIN : int32_t(r);
}

bool on_line(const offset_t& o) {
    return o.x == 0 || o.y == 0 || std::abs(int64_t(o.x)) == std::abs(int64_t(o.y));
}

void range_table_sort_unique(offset_list_t& list) {
    std::sort(list.begin(), list.end(),
              [](const offset_t& a, const offset_t& b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

std::shared_ptr<rangeinf_t::offsets_t> copy_offsets(const rangeinf_t::offsets_t& from) {
    auto copy = std::make_shared<rangeinf_t::offsets_t>();
    if (from.per_dir)
        copy->per_dir = std::make_unique<std::array<offset_list_t, 8>>(*from.per_dir);
    copy->lists = from.lists;
    return copy;
}

struct pending_alias_t {
    rangeinf_t::key_t key;
    int32_t target_id = 0;
    int32_t target_volume = 1;
    uint32_t option = 0;
};

} // namespace

rangeinf_t::table_t& rangeinf_t::table() {
    return store().table;
}

void rangeinf_t::reset_table() {
    store_slot().reset();
}

rangeinf_t::table_t rangeinf_t::read_table(const uint8_t* bytes, size_t size) {
    table_t table;
    if (!bytes || size == 0)
        return table;
    const uint8_t* cursor = bytes;
    data::tagged_document_t document = data::deserialize(cursor, bytes + size, false);
    const data::tagged_value_t root = document.root();
    if (!root.is_object())
        return table;

    std::map<key_t, pending_alias_t> pending;
    for (data::tagged_value_t id_member : root) {
        int32_t id = 0;
        if (!id_member.is_object() || !parse_key(id_member.key(), id))
            continue;
        for (data::tagged_value_t volume_member : id_member) {
            int32_t volume = 0;
            if (!parse_key(volume_member.key(), volume))
                continue;
            const key_t key{id, volume};
            if (table.count(key) || pending.count(key))
                continue; // a repeated key keeps its first value
            if (volume_member.is_array()) {
                rangeinf_t entry;
                entry.id = id;
                entry.volume = volume;
                entry.offsets = std::make_shared<offsets_t>();
                const uint32_t n = volume_member.size();
                if (n >= 1)
                    entry.flags = volume_member.at(0).as_uint_or(0);
                if (n == 2) {
                    entry.offsets->lists[0] = read_offsets(volume_member.at(1));
                    entry.offsets->lists[1] = entry.offsets->lists[0];
                } else if (n >= 3) {
                    entry.offsets->per_dir = std::make_unique<std::array<offset_list_t, 8>>();
                    (*entry.offsets->per_dir)[0] = read_offsets(volume_member.at(1));
                    (*entry.offsets->per_dir)[1] = read_offsets(volume_member.at(2));
                }
                table.emplace(key, std::move(entry));
            } else if (volume_member.is_object()) {
                pending_alias_t alias;
                alias.key = key;
                alias.target_id = volume_member.member("id").as_int_or(0);
                alias.target_volume = volume_member.member("volume").as_int_or(1);
                alias.option = volume_member.member("option").as_uint_or(0);
                pending.emplace(key, alias);
            }
        }
    }

    // Aliases resolve in passes over their own key order; a target that never appears drops the alias.
    struct cached_t {
        std::shared_ptr<offsets_t> offsets;
        uint32_t flags = 0;
    };
    std::map<std::tuple<int32_t, int32_t, uint8_t>, cached_t> cache;
    bool resolved = true;
    while (resolved && !pending.empty()) {
        resolved = false;
        for (auto it = pending.begin(); it != pending.end();) {
            const pending_alias_t& alias = it->second;
            auto target = table.find({alias.target_id, alias.target_volume});
            if (target == table.end()) {
                ++it;
                continue;
            }
            const uint8_t option = uint8_t(alias.option);
            auto [slot, made] = cache.try_emplace({alias.target_id, alias.target_volume, option});
            if (made) {
                const offsets_t& source = *target->second.offsets;
                slot->second.offsets =
                    option == 0 ? target->second.offsets : adjusted_copy(source, option, alias.target_volume);
                slot->second.flags = target->second.flags | ((alias.option & 0x02) ? 0x02u : 0u);
            }
            rangeinf_t entry;
            entry.id = alias.key.id;
            entry.volume = alias.key.volume;
            entry.offsets = slot->second.offsets;
            entry.flags = slot->second.flags & 0xFFFFFF02u;
            table.emplace(alias.key, std::move(entry));
            it = pending.erase(it);
            resolved = true;
        }
    }
    return table;
}

std::shared_ptr<rangeinf_t::offsets_t> rangeinf_t::adjusted_copy(const offsets_t& offsets, uint32_t option,
                                                                 int32_t v) {
    std::shared_ptr<offsets_t> copy = copy_offsets(offsets);
    if (!(option & 0x01))
        return copy;
    auto covered = [v](const offset_t& o) {
        if (v <= 1)
            return o.x == 0 && o.y == 0;
        return o.x >= 0 && o.x < v && o.y >= 0 && o.y < v;
    };
    auto strip = [&](offset_list_t& list) { std::erase_if(list, covered); };
    if (copy->per_dir)
        for (offset_list_t& list : *copy->per_dir)
            strip(list);
    for (offset_list_t& list : copy->lists)
        strip(list);
    return copy;
}

rangeinf_t::offsets_t& rangeinf_t::offsets_for(int32_t index) {
    if (!offsets)
        offsets = std::make_shared<offsets_t>();
    if (index != 1)
        return *offsets;
    if (!line_cache) {
        line_cache = copy_offsets(*offsets);
        auto keep_lines = [](offset_list_t& list) {
            std::erase_if(list, [](const offset_t& o) { return !on_line(o); });
        };
        if (line_cache->per_dir)
            for (offset_list_t& list : *line_cache->per_dir)
                keep_lines(list);
        offset_list_t& line_list = line_cache->lists[1];
        const bool had_any = !line_list.empty();
        keep_lines(line_list);
        if (had_any && line_list.empty())
            line_list.push_back(range_marker);
    }
    return *line_cache;
}

void rangeinf_t::append_cells(rangeinf_t& entry, int32_t index, int32_t direction, offset_list_t& out) {
    offsets_t& source = entry.offsets_for(index);
    if (!source.per_dir) {
        const offset_list_t& list = source.lists[index == 1 ? 1 : 0];
        out.insert(out.end(), list.begin(), list.end());
        return;
    }
    if (direction < 0 || direction > 7)
        return;
    std::array<offset_list_t, 8>& per_dir = *source.per_dir;
    offset_list_t& list = per_dir[size_t(direction)];
    if (list.empty() && direction >= 2) {
        const offset_list_t& from = per_dir[size_t(direction & 1)];
        const int32_t v = entry.volume;
        offset_list_t made;
        made.reserve(from.size());
        if ((entry.flags & range_mirrored) && (direction & 1)) {
            for (offset_t o : from) {
                if (direction == 3 || direction == 5)
                    o.y = add(neg(o.y), v - 1);
                if (direction == 5 || direction == 7)
                    o.x = add(neg(o.x), v - 1);
                made.push_back(o);
            }
        } else {
            const int32_t q = direction / 2;
            const int32_t shift = v > 1 ? v - 1 : 0;
            for (const offset_t& o : from) {
                offset_t r = o;
                if (q == 1)
                    r = {add(neg(o.y), shift), o.x};
                else if (q == 2)
                    r = {add(neg(o.x), shift), add(neg(o.y), shift)};
                else if (q == 3)
                    r = {o.y, add(neg(o.x), shift)};
                made.push_back(r);
            }
        }
        list = std::move(made);
    }
    out.insert(out.end(), list.begin(), list.end());
}

offset_list_t rangeinf_t::cells(rangeinf_t* entry, int32_t index, int32_t direction) {
    offset_list_t out;
    if (!entry)
        return out;
    append_cells(*entry, index, direction, out);
    range_table_sort_unique(out);
    return out;
}

offset_list_t rangeinf_t::all_cells(rangeinf_t* entry, int32_t index) {
    if (!entry)
        return {};
    if (!entry->offsets)
        entry->offsets = std::make_shared<offsets_t>();
    offset_list_t& list = entry->offsets->lists[index == 1 ? 1 : 0];
    if (list.empty()) {
        offset_list_t merged;
        for (int32_t d = 0; d < 8; ++d)
            append_cells(*entry, index, d, merged);
        if (merged.empty())
            merged.push_back(range_marker);
        else
            range_table_sort_unique(merged);
        list = std::move(merged);
    }
    if (list.size() == 1 && list[0] == range_marker)
        return {};
    return list;
}

namespace {

// The entry of an id with the largest volume from 1 up to v.
rangeinf_t* lookup(range_store_t& s, int32_t id, int32_t v) {
    if (v < 1)
        return nullptr;
    auto by_id = s.by_id.find(id);
    if (by_id == s.by_id.end())
        return nullptr;
    auto it = by_id->second.upper_bound(v);
    if (it == by_id->second.begin())
        return nullptr;
    --it;
    return it->first >= 1 ? it->second : nullptr;
}

} // namespace

rangeinf_t* find_range_entry(int32_t range_id, int32_t v) {
    unit::range_request_t request;
    request.range_id = range_id;
    return find_range_entry(request, v);
}

namespace {

// The lookup without modifiers: the entry, replaced by its variant for the number of active valets.
rangeinf_t* lookup_variant(range_store_t& s, int32_t id, int32_t v) {
    rangeinf_t* e = lookup(s, id, v);
    if (e && (e->flags & range_by_valets)) {
        const int64_t n = int64_t(data::sections().avalet.get().size());
        if (n != 1) {
            const int64_t variant_id = int64_t(id) + (n == 0 ? 2 : n) - 1;
            if (variant_id <= INT32_MAX)
                if (rangeinf_t* variant = lookup(s, int32_t(variant_id), v))
                    e = variant;
        }
    }
    return e;
}

} // namespace

rangeinf_t* find_range_entry(const unit::range_request_t& request, int32_t v) {
    range_store_t& s = store();
    rangeinf_t* e = lookup_variant(s, request.range_id, v);
    if (!e)
        return nullptr;
    if ((e->flags & range_modified) && !request.modifiers.empty()) {
        // The largest raised id (id + 1 .. id + s) that has an entry up to v; only ids the table holds are
        // tried, so a large sum costs no more than a small one.
        int64_t sum = 0;
        for (const auto& [passive, count] : request.modifiers) {
            if (!passive.row)
                continue;
            sum += int64_t(info::passiveinf_t(passive.row).target()) * int64_t(count);
            sum = std::clamp<int64_t>(sum, -(int64_t(1) << 40), int64_t(1) << 40);
        }
        if (sum >= 1) {
            const int64_t highest = std::min<int64_t>(int64_t(request.range_id) + sum, INT32_MAX);
            auto it = s.by_id.upper_bound(int32_t(highest));
            while (it != s.by_id.begin()) {
                --it;
                if (it->first <= request.range_id)
                    break;
                if (lookup(s, it->first, v)) {
                    e = lookup_variant(s, it->first, v);
                    break;
                }
            }
        }
    }
    return e;
}

void install_range_services() {
    data::set_reset_hook(data::reset_hook_t::free_range_table, [] { rangeinf_t::reset_table(); });
}

} // namespace quillon::battle::logic
