// JSON documents of the runtime (model3, motion3, exp3, pose3, physics3, userdata3), read through the
// program's bounded reader. Lookups never fail: a missing member is the null value, a lookup into something
// that is not a container (or past an array's end) is the error value, and every conversion takes a default.
#pragma once

#include "platform/live2d/CubismFramework.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Live2D::Cubism::Framework::Utils {

class JsonBuilder;

class Value {
  public:
    enum class Kind { Null, Error, Boolean, Number, String, Array, Map };

    Value() = default;
    explicit Value(Kind kind) : kind_(kind) {}

    bool IsNull() const { return kind_ == Kind::Null; }
    bool IsError() const { return kind_ == Kind::Error; }
    bool IsBool() const { return kind_ == Kind::Boolean; }
    bool IsFloat() const { return kind_ == Kind::Number; }
    bool IsString() const { return kind_ == Kind::String; }
    bool IsArray() const { return kind_ == Kind::Array; }
    bool IsMap() const { return kind_ == Kind::Map; }
    // Null or error: what the readers treat as absent.
    bool IsAbsent() const { return IsNull() || IsError(); }

    // Member of a map (null when missing); anything else answers the error value.
    const Value& operator[](const char* key) const;
    const Value& operator[](const std::string& key) const { return (*this)[key.c_str()]; }
    // Element of an array (error past the end or on a non-array).
    const Value& operator[](int index) const;

    // Elements of an array or members of a map; 0 otherwise.
    int GetSize() const;
    // Keys of a map in byte order (empty otherwise).
    std::vector<std::string> GetKeys() const;

    float ToFloat(float defaultValue = 0.0f) const {
        return IsFloat() ? static_cast<float>(number_) : defaultValue;
    }
    // Numbers truncate toward zero; out-of-range numbers answer the default.
    int ToInt(int defaultValue = 0) const;
    bool ToBoolean(bool defaultValue = false) const { return IsBool() ? boolean_ : defaultValue; }
    // The string's bytes, or the default (never null for a non-null default).
    const char* GetRawString(const char* defaultValue = "") const {
        return IsString() ? text_.c_str() : defaultValue;
    }

    static const Value& Null();
    static const Value& Error();

  private:
    friend class JsonBuilder;
    Kind kind_ = Kind::Null;
    bool boolean_ = false;
    double number_ = 0.0;
    std::string text_;
    std::vector<Value> elements_;
    std::vector<std::pair<std::string, Value>> members_;
};

class CubismJson {
  public:
    // The parsed document, or null (the reason in `error` when given) for bytes that are not one JSON value.
    static std::unique_ptr<CubismJson> Create(const csmByte* buffer, csmSizeInt size,
                                              std::string* error = nullptr);
    const Value& GetRoot() const { return root_; }

  private:
    Value root_;
};

} // namespace Live2D::Cubism::Framework::Utils
