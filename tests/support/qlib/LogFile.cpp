#include "tests/support/qlib/LogFile.h"

#include <fstream>
#include <iterator>

namespace testsupport {

std::string ReadLogFileAscii(const std::filesystem::path& folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return "";
    for (const auto& e : std::filesystem::directory_iterator(folder, error)) {
        if (e.path().extension() != ".log")
            continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::string ascii;
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            ascii.push_back(bytes[i + 1] == 0 ? bytes[i] : '?');
        return ascii;
    }
    return "";
}

} // namespace testsupport
