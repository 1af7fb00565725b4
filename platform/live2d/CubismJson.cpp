#include "platform/live2d/CubismJson.h"

#include "platform/win32/json.h"

#include <cmath>
#include <limits>

namespace Live2D::Cubism::Framework::Utils {

class JsonBuilder {
  public:
    // Converts without recursion past the reader's own nesting bound (the reader refused deeper text).
    static void Build(const picojson::value& from, Value& to) {
        if (from.is<picojson::null>()) {
            to.kind_ = Value::Kind::Null;
        } else if (from.is<bool>()) {
            to.kind_ = Value::Kind::Boolean;
            to.boolean_ = from.get<bool>();
        } else if (from.is<int64_t>()) {
            to.kind_ = Value::Kind::Number;
            to.number_ = static_cast<double>(from.get<int64_t>());
        } else if (from.is<double>()) {
            to.kind_ = Value::Kind::Number;
            to.number_ = from.get<double>();
        } else if (from.is<std::string>()) {
            to.kind_ = Value::Kind::String;
            to.text_ = from.get<std::string>();
        } else if (from.is<picojson::array>()) {
            to.kind_ = Value::Kind::Array;
            const picojson::array& a = from.get<picojson::array>();
            to.elements_.resize(a.size());
            for (size_t i = 0; i < a.size(); ++i) {
                Build(a[i], to.elements_[i]);
            }
        } else if (from.is<picojson::object>()) {
            to.kind_ = Value::Kind::Map;
            const picojson::object& o = from.get<picojson::object>();
            to.members_.reserve(o.size());
            for (const auto& [key, member] : o) {
                to.members_.emplace_back(key, Value());
                Build(member, to.members_.back().second);
            }
        }
    }
};

const Value& Value::Null() {
    static const Value value(Kind::Null);
    return value;
}

const Value& Value::Error() {
    static const Value value(Kind::Error);
    return value;
}

const Value& Value::operator[](const char* key) const {
    if (kind_ != Kind::Map || !key) {
        return Error();
    }
    for (const auto& [name, member] : members_) {
        if (name == key) {
            return member;
        }
    }
    return Null();
}

const Value& Value::operator[](int index) const {
    if (kind_ != Kind::Array || index < 0 || static_cast<size_t>(index) >= elements_.size()) {
        return Error();
    }
    return elements_[static_cast<size_t>(index)];
}

int Value::GetSize() const {
    if (kind_ == Kind::Array) {
        return static_cast<int>(elements_.size());
    }
    if (kind_ == Kind::Map) {
        return static_cast<int>(members_.size());
    }
    return 0;
}

std::vector<std::string> Value::GetKeys() const {
    std::vector<std::string> keys;
    for (const auto& member : members_) {
        keys.push_back(member.first);
    }
    return keys;
}

int Value::ToInt(int defaultValue) const {
    if (!IsFloat() || !std::isfinite(number_) || number_ >= 2147483648.0 || number_ <= -2147483649.0) {
        return defaultValue;
    }
    return static_cast<int>(number_);
}

std::unique_ptr<CubismJson> CubismJson::Create(const csmByte* buffer, csmSizeInt size, std::string* error) {
    if (!buffer) {
        if (error) {
            *error = "no document";
        }
        return nullptr;
    }
    picojson::value parsed;
    std::string_view rest;
    std::string reason;
    std::string_view text(reinterpret_cast<const char*>(buffer), size);
    // Loaded files carry zero bytes behind them; they end the document like white space.
    while (!text.empty() && text.back() == '\0') {
        text.remove_suffix(1);
    }
    if (!quillon::ParseJson(text, parsed, &reason, &rest)) {
        if (error) {
            *error = reason;
        }
        return nullptr;
    }
    if (!quillon::JsonRestIsBlank(rest)) {
        if (error) {
            *error = "text after the document";
        }
        return nullptr;
    }
    auto json = std::unique_ptr<CubismJson>(new CubismJson());
    JsonBuilder::Build(parsed, json->root_);
    return json;
}

} // namespace Live2D::Cubism::Framework::Utils
