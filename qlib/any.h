// any::CAny: a self-contained dynamic value (nothing, a scalar, a wide string, an array, a map or an object).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace any {

namespace detail {

template <class T> struct any_body_t;

// Base of the holders of program objects.
template <> struct any_body_t<void> {
    virtual ~any_body_t() = default;
    // A new holder with a copy of the value.
    virtual any_body_t* clone() const = 0;
    // The held type.
    virtual const std::type_info& type() const = 0;
};

template <class T> struct any_body_t : any_body_t<void> {
    T value;
    explicit any_body_t(T v) : value(std::move(v)) {}
    any_body_t(const any_body_t&) = default;
    any_body_t<void>* clone() const override { return new any_body_t(*this); }
    const std::type_info& type() const override { return typeid(T); }
};

} // namespace detail

class CAny;
typedef std::vector<CAny> array_t;
typedef std::unordered_map<std::u16string, CAny> map_t;

// The value owns what it points to; a copy never shares it.
class CAny {
  public:
    enum : int32_t {
        EMPTY = 0, // 1 to 4: scalars stored in place
        STRING = 5,
        ARRAY = 6,
        MAP = 7,
        OBJECT = 8,
    };

    CAny() noexcept : type_(EMPTY), unused_(0) { std::memset(payload_, 0, sizeof payload_); }
    CAny(const CAny& other);
    CAny(CAny&& other) noexcept : type_(other.type_), unused_(0) {
        std::memcpy(payload_, other.payload_, sizeof payload_);
        other.type_ = EMPTY;
        std::memset(other.payload_, 0, sizeof payload_);
    }
    CAny& operator=(const CAny& other) {
        if (this != &other) {
            CAny copy(other);
            swap(copy);
        }
        return *this;
    }
    CAny& operator=(CAny&& other) noexcept {
        if (this != &other) {
            CAny taken(std::move(other));
            swap(taken);
        }
        return *this;
    }
    ~CAny() { destroy(); }

    // A scalar alternative (code 1 to 4) of up to 8 bytes, stored as its bytes.
    template <class T> static CAny scalar(int32_t code, T value) {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8, "scalars are up to 8 plain bytes");
        CAny a;
        a.type_ = code;
        std::memcpy(a.payload_, &value, sizeof value);
        return a;
    }
    static CAny string(std::u16string text) { return owning(STRING, new std::u16string(std::move(text))); }
    static CAny array(array_t items) { return owning(ARRAY, new array_t(std::move(items))); }
    static CAny map(map_t entries) { return owning(MAP, new map_t(std::move(entries))); }
    template <class T> static CAny object(T value) {
        return owning(OBJECT,
                      static_cast<detail::any_body_t<void>*>(new detail::any_body_t<T>(std::move(value))));
    }

    int32_t type() const noexcept { return type_; }
    template <class T> T scalar_value() const {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= 8, "scalars are up to 8 plain bytes");
        T value;
        std::memcpy(&value, payload_, sizeof value);
        return value;
    }
    // The owned object of the alternative, or null when the value holds another one.
    std::u16string* as_string() const {
        return type_ == STRING ? static_cast<std::u16string*>(pointer()) : nullptr;
    }
    array_t* as_array() const { return type_ == ARRAY ? static_cast<array_t*>(pointer()) : nullptr; }
    map_t* as_map() const { return type_ == MAP ? static_cast<map_t*>(pointer()) : nullptr; }
    detail::any_body_t<void>* as_body() const {
        return type_ == OBJECT ? static_cast<detail::any_body_t<void>*>(pointer()) : nullptr;
    }
    template <class T> T* as_object() const {
        detail::any_body_t<void>* body = as_body();
        if (!body || body->type() != typeid(T))
            return nullptr;
        return &static_cast<detail::any_body_t<T>*>(body)->value;
    }

    void swap(CAny& other) noexcept {
        std::swap(type_, other.type_);
        unsigned char tmp[8];
        std::memcpy(tmp, payload_, 8);
        std::memcpy(payload_, other.payload_, 8);
        std::memcpy(other.payload_, tmp, 8);
    }

  private:
    static CAny owning(int32_t code, void* object) {
        CAny a;
        a.type_ = code;
        std::memcpy(a.payload_, &object, sizeof object);
        return a;
    }
    void* pointer() const {
        void* p;
        std::memcpy(&p, payload_, sizeof p);
        return p;
    }
    void destroy() noexcept;

    int32_t type_;
    int32_t unused_; // not read by copies
    unsigned char payload_[8];
};
static_assert(sizeof(CAny) == 16, "type, a spare word and 8 payload bytes");

} // namespace any
