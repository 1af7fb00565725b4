// X-file fixtures: a text X file rewritten in the binary encoding, and either compressed (tzip, bzip).
#pragma once

#include <string>

namespace xfiletest {

// The same templates and data objects as binary tokens ("xof 0303bin 0032"): numbers become integer and float
// lists, names, strings and identifiers their records, punctuation and keywords their tokens.
std::string TextToBinary(const std::string& text);

// A text or binary X file compressed in MSZIP chunks of at most `chunk` bytes ("tzip" or "bzip").
std::string Compress(const std::string& file, size_t chunk = 32768);

} // namespace xfiletest
