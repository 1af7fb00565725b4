#include "qlib/btConfig.h"

#include "qlib/qdlDiagnostics.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace quillon {

namespace {

constexpr const char* config_source = "battle/btConfig";

std::unique_ptr<std::vector<btConfig::entry_t>> entries;

// Real to integer conversions: NaN and values out of range give the most negative value.
int32_t config_trunc_i32(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0))
        return INT32_MIN;
    return int32_t(d);
}

uint32_t config_trunc_u32(double d) {
    if (!(d > -9223372036854775809.0 && d < 9223372036854775808.0))
        return 0;
    return uint32_t(int64_t(d));
}

float to_single(double d) {
    if (std::isfinite(d) && std::fabs(d) > double(FLT_MAX))
        return d > 0 ? HUGE_VALF : -HUGE_VALF;
    return float(d);
}

template <class R, class F> R guarded(R def, F read) {
    try {
        return read();
    } catch (const std::exception& e) {
        data::report_error(config_source, 120, data::wide_text(e.what()));
    } catch (...) {
        data::report_error(config_source, 122, u"exception.");
    }
    return def;
}

template <class R> R config_convert(const btConfig::entry_t::value_t& value) {
    return std::visit(
        [](const auto& v) -> R {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                throw config::monostate_exception();
            } else if constexpr (std::is_same_v<T, bool>) {
                return v ? R(1) : R(0);
            } else if constexpr (std::is_same_v<R, int32_t>) {
                if constexpr (std::is_floating_point_v<T>)
                    return config_trunc_i32(v);
                else
                    return int32_t(v);
            } else if constexpr (std::is_same_v<R, uint32_t>) {
                if constexpr (std::is_floating_point_v<T>)
                    return config_trunc_u32(v);
                else
                    return uint32_t(v);
            } else if constexpr (std::is_same_v<R, float>) {
                return to_single(double(v));
            } else {
                return double(v);
            }
        },
        value);
}

btConfig::entry_t make_entry(const data::tagged_value_t& element, uint32_t number) {
    using entry_t = btConfig::entry_t;
    if (element.is_scalar() && element.tag() < element.limit()) {
        switch (data::tag_code(*element.tag())) {
        case data::tag_int:
            return entry_t(element.as_int_or(0));
        case data::tag_uint:
            return entry_t(element.as_uint_or(0));
        case data::tag_real: {
            double d = element.as_double_or(0);
            if (std::fabs(d) <= double(FLT_MAX) && double(float(d)) == d)
                return entry_t(float(d));
            return entry_t(d);
        }
        case data::tag_false:
        case data::tag_true:
            return entry_t(element.as_bool_or(false));
        default:
            break;
        }
    }
    data::report_error(config_source, 212,
                       u"unknown config type. " + data::wide_number(number) + u":" + element.print());
    return entry_t();
}

} // namespace

int32_t btConfig::entry_t::as_int(int32_t def) const {
    return guarded(def, [&] { return config_convert<int32_t>(value); });
}

float btConfig::entry_t::as_float(float def) const {
    return guarded(def, [&] { return config_convert<float>(value); });
}

double btConfig::entry_t::as_double(double def) const {
    return guarded(def, [&] { return config_convert<double>(value); });
}

uint32_t btConfig::entry_t::as_uint() const {
    return config_convert<uint32_t>(value);
}

void print(std::u16string& out, const btConfig::entry_t& entry) {
    try {
        std::string text = std::visit(
            [](const auto& v) -> std::string {
                using T = std::decay_t<decltype(v)>;
                char buf[64];
                if constexpr (std::is_same_v<T, std::monostate>)
                    throw config::monostate_exception();
                else if constexpr (std::is_same_v<T, bool>)
                    return v ? "1" : "0";
                else if constexpr (std::is_floating_point_v<T>)
                    std::snprintf(buf, sizeof buf, "%g", double(v));
                else if constexpr (std::is_signed_v<T>)
                    std::snprintf(buf, sizeof buf, "%d", int(v));
                else
                    std::snprintf(buf, sizeof buf, "%u", unsigned(v));
                return buf;
            },
            entry.value);
        out += data::wide_text(text.c_str());
    } catch (const std::exception& e) {
        out += u"{" + data::wide_text(e.what()) + u"}";
    } catch (...) {
        out += u"exception";
    }
}

const btConfig::entry_t* btConfig::at(uint32_t number) {
    if (!entries) {
        load();
        check();
    }
    if (number >= entries->size())
        return nullptr;
    return &(*entries)[number];
}

int32_t btConfig::get_int_or(uint32_t number, int32_t def) {
    const entry_t* entry = at(number);
    return entry ? entry->as_int(def) : def;
}

float btConfig::get_float_or(uint32_t number, float def) {
    const entry_t* entry = at(number);
    return entry ? entry->as_float(def) : def;
}

double btConfig::get_double_or(uint32_t number, double def) {
    const entry_t* entry = at(number);
    return entry ? entry->as_double(def) : def;
}

namespace {
// The entry when it holds a value.
const btConfig::entry_t* held(uint32_t number) {
    const btConfig::entry_t* entry = btConfig::at(number);
    return entry && entry->index() > 0 ? entry : nullptr;
}
} // namespace

int32_t btConfig::held_int_or(uint32_t number, int32_t def) {
    const entry_t* entry = held(number);
    return entry ? entry->as_int(def) : def;
}

double btConfig::held_double_or(uint32_t number, double def) {
    const entry_t* entry = held(number);
    return entry ? entry->as_double(def) : def;
}

void btConfig::reset() {
    entries.reset();
}

void btConfig::load() {
    data::load_request_t request{name, lower_case_keys, throw_on_error};
    auto loaded = std::make_unique<std::vector<entry_t>>();
    bool ok = data::run_guarded_load(request, [&] {
        data::load_result_t file = data::load_tagged_file(request);
        // The document's scalars point into the block: it is freed when the entries are made.
        struct block_guard_t {
            HLOCAL block;
            ~block_guard_t() {
                if (block)
                    LocalFree(block);
            }
        } guard{file.block};
        data::tagged_value_t root = file.root();
        if (!root.is_array())
            throw std::runtime_error("not array");
        auto list = std::make_unique<std::vector<entry_t>>();
        list->reserve(root.size());
        uint32_t i = 0;
        for (data::tagged_value_t element : root) {
            try {
                list->push_back(make_entry(element, i));
            } catch (const std::exception& e) {
                data::raise_indexed(unsigned(i), e);
            } catch (...) {
                throw std::runtime_error("unknown.");
            }
            ++i;
        }
        loaded = std::move(list);
    });
    if (!ok)
        loaded = std::make_unique<std::vector<entry_t>>();
    entries = std::move(loaded);
}

void btConfig::check() {
    for (uint32_t i = 0; i < 17; ++i) {
        uint32_t number = checker_entries[i];
        std::u16string which =
            u"mismatch config id. #" + data::wide_number(number) + u" checker" + data::wide_number(i);
        if (number >= entries->size()) {
            data::report_error(config_source, 241, which);
            continue;
        }
        const entry_t& entry = (*entries)[number];
        bool have = false;
        uint32_t value = 0;
        try {
            value = entry.as_uint();
            have = true;
        } catch (const std::exception& e) {
            data::report_error(config_source, 105, data::wide_text(e.what()));
        } catch (...) {
            data::report_error(config_source, 107, u"exception.");
        }
        if (!have || value != marker) {
            std::u16string text = which + u" is ";
            print(text, entry);
            data::report_error(config_source, 239, text);
        }
    }
}

} // namespace quillon
