// The one JSON reader of the program and its tools: picojson values, read with bounds that keep hostile text
// harmless (no deep recursion, no exception). It sits at the bottom so that every layer (the Live2D runtime
// included) reads JSON the same way.
#pragma once

#include <picojson.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

// Arrays and objects nested deeper than this are refused before the reader descends into them.
constexpr size_t kJsonMaxDepth = 100;

// Reads one JSON value from the start of text; a leading UTF-8 byte-order mark is skipped. Never throws.
// Refused (false, out null, a message with the line in error): bad syntax, containers nested deeper than
// kJsonMaxDepth, a number beyond the range of a double. rest (may be null) receives the text after the value;
// callers that want the value alone check that it holds only white space (JsonRestIsBlank).
bool ParseJson(std::string_view text, picojson::value& out, std::string* error = nullptr,
               std::string_view* rest = nullptr);

// Whether the text after a value holds nothing but JSON white space.
bool JsonRestIsBlank(std::string_view rest);

} // namespace quillon
