// Conversion between JSON text and tagged-value documents, for the tagc tool and the test fixtures.
//
// JSON numbers go through the writer's real rule (integral values become integers, other values the
// narrowest real that holds them). Forms JSON cannot say directly are one-member objects:
//   {"$uint": N}  an unsigned integer (N a number or a decimal string)
//   {"$int": "N"} a signed integer beyond 2^53
//   {"$float": x} a single real as written by write_float
//   {"$real": "nan" | "inf" | "-inf"}
//   {"$binary": "hex digits"} a byte string
// Decoding writes what the reader gives in the same forms; a value that does not convert is
// {"$invalid": its debugging rendering}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tagctool {

// JSON text to a document; false with a message in `error` for bad JSON or a root that is not an
// array or an object.
bool encode_json(const std::string& json, std::vector<uint8_t>& out, std::string& error, bool pool = false);

// A document read through the reader to JSON text. False with a message when it does not read (json empty),
// and also when it reads only in part: cut short, nested beyond the reader's bound, or holding values or keys
// that do not convert; json then holds what the reader gave.
bool decode_to_json(const uint8_t* data, size_t size, std::string& json, std::string& error);

} // namespace tagctool
