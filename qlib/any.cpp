// Deep copy and destruction of dynamic values.
#include "qlib/any.h"

namespace any {

CAny::CAny(const CAny& other) : type_(other.type_), unused_(0) {
    std::memset(payload_, 0, sizeof payload_);
    void* source = other.pointer();
    void* copy = nullptr;
    switch (type_) {
    case STRING:
        if (source)
            copy = new std::u16string(*static_cast<const std::u16string*>(source));
        break;
    case ARRAY:
        if (source) {
            const array_t& items = *static_cast<const array_t*>(source);
            array_t* fresh = new array_t();
            try {
                fresh->reserve(items.size());
                for (const CAny& item : items)
                    fresh->push_back(item);
            } catch (...) {
                delete fresh;
                throw;
            }
            copy = fresh;
        }
        break;
    case MAP:
        if (source) {
            const map_t& entries = *static_cast<const map_t*>(source);
            map_t* fresh = new map_t();
            try {
                fresh->max_load_factor(entries.max_load_factor());
                fresh->rehash(entries.bucket_count());
                for (const auto& entry : entries)
                    fresh->emplace(entry.first, entry.second);
            } catch (...) {
                delete fresh;
                throw;
            }
            copy = fresh;
        }
        break;
    case OBJECT:
        if (source)
            copy = static_cast<const detail::any_body_t<void>*>(source)->clone();
        break;
    default:
        std::memcpy(payload_, other.payload_, sizeof payload_);
        return;
    }
    std::memcpy(payload_, &copy, sizeof copy);
}

void CAny::destroy() noexcept {
    void* p = pointer();
    if (!p)
        return;
    switch (type_) {
    case STRING:
        delete static_cast<std::u16string*>(p);
        break;
    case ARRAY:
        delete static_cast<array_t*>(p);
        break;
    case MAP:
        delete static_cast<map_t*>(p);
        break;
    case OBJECT:
        delete static_cast<detail::any_body_t<void>*>(p);
        break;
    default:
        return;
    }
    type_ = EMPTY;
    std::memset(payload_, 0, sizeof payload_);
}

} // namespace any
