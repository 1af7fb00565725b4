#include "data/ParamSets.h"

#include "data/MasterTables.h"
#include "qlib/qdlDiagnostics.h"

#include <charconv>
#include <cmath>

namespace quillon::data {

namespace {

std::unique_ptr<btparam_store_t> param_sets_installed;

bool is_number(const tagged_value_t& node) {
    return section_reader_t::is_number(node);
}

} // namespace

btparam_store_t::~btparam_store_t() {
    // The document's values point into the block: drop them first.
    sets_.clear();
    document_.reset();
    if (block_)
        LocalFree(block_);
}

std::unique_ptr<btparam_store_t> btparam_store_t::load() {
    auto store = std::make_unique<btparam_store_t>();
    size_t size = 0;
    store->block_ = read_data_file(u"btParam", size);
    if (!store->block_ || size == 0)
        return store;
    store->document_ = std::make_unique<parsed_document_t>(static_cast<const uint8_t*>(store->block_), size);
    for_each_member(store->document_->root(), [&](std::string_view key, const tagged_value_t& value) {
        if (!value.is_object())
            return;
        int32_t id = param_key_id(key);
        if (id != 0)
            store->sets_.emplace(id, value); // the first member of an id wins
    });
    return store;
}

const tagged_value_t* btparam_store_t::find(int32_t id) const {
    auto it = sets_.find(id);
    return it == sets_.end() ? nullptr : &it->second;
}

std::vector<int32_t> btparam_store_t::ids() const {
    std::vector<int32_t> out;
    for (const auto& [id, set] : sets_)
        out.push_back(id);
    return out;
}

const tagged_value_t& btparam_entry(int32_t id) {
    static const tagged_value_t empty_set;
    if (!param_sets_installed)
        param_sets_installed = btparam_store_t::load();
    const tagged_value_t* set = param_sets_installed->find(id);
    return set ? *set : empty_set;
}

void set_btparam_store_for_testing(std::unique_ptr<btparam_store_t> store) {
    param_sets_installed = std::move(store);
}

void drop_btparam_store() {
    param_sets_installed.reset();
}

int32_t param_key_id(std::string_view key) {
    size_t at = 0;
    bool negative = false;
    if (at < key.size() && (key[at] == '+' || key[at] == '-'))
        negative = key[at++] == '-';
    int64_t value = 0;
    bool digits = false;
    for (; at < key.size() && key[at] >= '0' && key[at] <= '9'; ++at) {
        digits = true;
        value = value * 10 + (key[at] - '0');
        if (value > int64_t(INT32_MAX) + 1)
            return 0; // beyond 32 bits: ignored like a key of 0
    }
    if (!digits)
        return 0;
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX)
        return 0;
    return int32_t(value);
}

double param_key_weight(std::string_view key) {
    const char* first = key.data();
    const char* last = key.data() + key.size();
    if (first != last && *first == '+')
        ++first;
    double value = 0;
    auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error != std::errc() || end == first || !std::isfinite(value))
        return 0;
    return value;
}

double param_number(const tagged_value_t& set, std::string_view key, double def) {
    tagged_value_t value = find_member(set, key);
    if (is_number(value))
        return value.as_double_or(def);
    element_cursor_t elements(value);
    while (!elements.at_end()) {
        const tagged_value_t& element = elements.next();
        if (is_number(element))
            return element.as_double_or(def);
    }
    return def;
}

double param_number_at(const tagged_value_t& set, std::string_view key,
                       const std::function<uint32_t()>& index, double def) {
    uint32_t i = index();
    tagged_value_t value = find_member(set, key);
    if (is_number(value))
        return value.as_double_or(def);
    element_cursor_t elements(value);
    if (!elements.valid())
        return def;
    size_t count = elements.remaining();
    if (i < count) {
        for (size_t k = 0; !elements.at_end(); ++k) {
            const tagged_value_t& element = elements.next();
            if (k >= i && is_number(element))
                return element.as_double_or(def);
        }
        return def;
    }
    if (count == 0)
        return def;
    for (size_t k = 0; k + 1 < count; ++k)
        elements.skip();
    const tagged_value_t& last = elements.next();
    return is_number(last) ? last.as_double_or(def) : def;
}

info::drop_candidates_t deliverable_candidates(const tagged_value_t& set, uint32_t index, bool split) {
    info::drop_candidates_t out;
    element_cursor_t list = find_array(set, "deliverable");
    size_t count = list.remaining();
    if (count == 0)
        return out;
    tagged_value_t chosen;
    for (size_t k = 0; !list.at_end(); ++k) {
        tagged_value_t element = list.next();
        bool last = k + 1 == count;
        if (index < count ? (k >= index && element.is_object()) : (last && element.is_object())) {
            chosen = element;
            break;
        }
    }
    if (chosen.empty())
        return out;
    auto append = [&](double weight, int32_t id) {
        if (id == 0)
            return;
        out.entries.push_back({weight, id});
        out.total += weight;
    };
    for_each_member(chosen, [&](std::string_view key, const tagged_value_t& member) {
        double weight = param_key_weight(key);
        if (!(weight > 0))
            return;
        element_cursor_t ids(member);
        if (ids.remaining() > 0) {
            if (split)
                weight /= double(ids.remaining());
            while (!ids.at_end())
                append(weight, ids.next().as_int_or(0));
        } else {
            append(weight, member.as_int_or(0));
        }
    });
    return out;
}

unit_candidates_t pick_param_entries(const tagged_value_t& set, uint32_t index) {
    unit_candidates_t out;
    for (const info::drop_candidate_t& c : deliverable_candidates(set, index, false).entries) {
        if (std::optional<info::unitinf_t> row = info::unit_row(c.id)) {
            out.entries.push_back({c.weight, *row});
            out.total += c.weight;
        }
    }
    return out;
}

} // namespace quillon::data
