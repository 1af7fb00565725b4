// Listing and extracting ".pak" archives through the game's own archive reader.
#pragma once

#include <ostream>
#include <string>

namespace paktool {

// One line per entry: path (folders end with '\'), size, packed size. false with a message for a damaged
// archive.
bool list_archive(const std::string& archive, std::ostream& out, std::string* error);
// Writes every member below dir (with its last-write time). Names that are empty, "." or "..", or that hold
// a separator are refused, so nothing is written outside dir.
bool extract_archive(const std::string& archive, const std::string& dir, std::string* error);

} // namespace paktool
