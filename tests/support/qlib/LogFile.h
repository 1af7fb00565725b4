// The program's log file as a test reads it: the first ".log" file of a folder, UTF-16 after its mark, as
// ASCII with every other character as "?"; empty when the folder or the file is missing.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

std::string ReadLogFileAscii(const std::filesystem::path& folder);

} // namespace testsupport
