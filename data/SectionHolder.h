// The save-section holder: a section's decoded value and its encoded tagged document side by side, decoded
// on first use after a load and re-encoded only when changed.
#pragma once

#include "qlib/qdlDeserialize.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

namespace quillon::data {

// Reads `bytes` as one tagged document and hands its root to `decode`; a non-empty buffer that does not read
// as a document writes one warning naming the section and decodes nothing.
void decode_section_bytes(const char* key, const tagged_bytes_t& bytes,
                          const std::function<void(const tagged_value_t& root)>& decode);

template <class T> class section_t {
  public:
    using decode_fn = void (*)(const tagged_value_t& root, T& value);
    using encode_fn = void (*)(const T& value, tagged_bytes_t& out);
    using reset_fn = void (*)(T& value);

    explicit section_t(const char* section_key, reset_fn reset_value = nullptr)
        : key(section_key), reset(reset_value) {}
    section_t(const section_t&) = delete;
    section_t& operator=(const section_t&) = delete;

    T value{};
    int32_t decoded = 0;
    tagged_bytes_t bytes;
    int32_t bytes_valid = 0;

    const char* key;
    reset_fn reset;              // the section's empty value; null: T{}
    decode_fn decoder = nullptr; // null: the empty value stays
    encode_fn encoder = nullptr; // null: an empty document

    // The decoded value (decoded from the bytes on first access).
    T& get() {
        if (decoded)
            return value;
        reset_value();
        if (bytes_valid && decoder)
            decode_section_bytes(key, bytes, [this](const tagged_value_t& root) { decoder(root, value); });
        decoded = 1;
        return value;
    }
    // get(), and the section counts as changed.
    T& edit() {
        T& v = get();
        bytes_valid = 0;
        return v;
    }
    // The encoded document, re-encoded first when the value changed.
    const tagged_bytes_t& encoded() {
        if (bytes_valid)
            return bytes;
        const T& v = get();
        tagged_bytes_t fresh;
        if (encoder)
            encoder(v, fresh);
        bytes = std::move(fresh);
        bytes_valid = 1;
        return bytes;
    }
    // Takes loaded bytes: valid, not yet decoded.
    void load(const uint8_t* first, size_t size) {
        bytes = tagged_bytes_t::copy_of(first, size);
        bytes_valid = 1;
        decoded = 0;
    }
    // The new-game form: the empty value, decoded and changed.
    void set_empty() {
        reset_value();
        decoded = 1;
        bytes_valid = 0;
    }
    // Program-start form: nothing decoded, nothing cached.
    void clear() {
        reset_value();
        bytes.clear();
        decoded = 0;
        bytes_valid = 0;
    }

  private:
    void reset_value() {
        if (reset)
            reset(value);
        else if constexpr (std::is_move_assignable_v<T>)
            value = T{};
    }
};

} // namespace quillon::data
