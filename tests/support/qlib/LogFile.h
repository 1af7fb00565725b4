// The program's log file as a test reads it: the first ".log" file of a folder (ReadLogInFolder of LogCapture.h)
// as ASCII with every other character as "?"; empty when the folder or the file is missing.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

std::string ReadLogFileAscii(const std::filesystem::path& folder);

} // namespace testsupport
