// The configuration store "btConfig": the game's numeric tuning values, entry n of the data file's root
// array.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace quillon {

namespace config {
// Raised when an empty entry (a value of a kind the store does not hold) is read as a number.
class monostate_exception : public std::exception {
  public:
    const char* what() const noexcept override { return "btConfig irregular value"; }
};
} // namespace config

class btConfig {
  public:
    // One entry: empty, 32-bit signed, 32-bit unsigned, single, double or boolean (variant indexes 0 to 5).
    class entry_t {
      public:
        using value_t = std::variant<std::monostate, int32_t, uint32_t, float, double, bool>;
        entry_t() = default;
        explicit entry_t(value_t v) : value(std::move(v)) {}

        // These three log a failed read (line 120, or 122 for other exceptions) and give the default.
        int32_t as_int(int32_t def) const;
        float as_float(float def) const;
        double as_double(double def) const;
        // Raises config::monostate_exception for an empty entry.
        uint32_t as_uint() const;
        // The alternative's index, -1 for an entry without a value.
        int index() const { return value.valueless_by_exception() ? -1 : int(value.index()); }

        value_t value;
    };

    // The entry, loading and checking the store first when it is not loaded; null past the last entry.
    static const entry_t* at(uint32_t number);
    // An entry's value, or the default past the last entry; an empty entry logs a failed read and gives the
    // default.
    static int32_t get_int_or(uint32_t number, int32_t def);
    static float get_float_or(uint32_t number, float def);
    static double get_double_or(uint32_t number, double def);
    // An entry's value when it holds one, else the default: a missing or empty entry is no failed read.
    static int32_t held_int_or(uint32_t number, int32_t def);
    static double held_double_or(uint32_t number, double def);
    // The game-state reset: the next read loads the file again.
    static void reset();

    // The entries that must hold the marker, in checker order.
    static constexpr uint32_t checker_entries[17] = {84,  101, 106, 116, 126, 144, 154, 160, 164,
                                                     181, 185, 192, 204, 223, 226, 231, 235};
    // The value the data file stores at every checker entry.
    static constexpr uint32_t marker = 0x62436667;

    static constexpr const char16_t* name = u"btConfig";
    static constexpr bool lower_case_keys = false;
    static constexpr bool throw_on_error = false;

  private:
    static void load();
    static void check();
};

// Writes an entry's value: integers in decimal, reals as a stream writes them, booleans as 1 or 0; a
// failure as "{" its text "}".
void print(std::u16string& out, const btConfig::entry_t& entry);

} // namespace quillon
